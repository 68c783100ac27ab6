#include "video/videosettings.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/uniquename.h"
#include "platform/files.h"
#include "video/grabber.h"
#include "video/tracker.h"

#include <cmath>
#include <cstring>
#include <ctime>

namespace zel::video {

namespace {

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

std::uint32_t FloatBits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

float BitsFloat(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// [CARD]/[SIGNAL] key of an eye and system, and whether [SYSTEM] declares the system.
int TableValue(const char* section, std::uint32_t eye, std::uint32_t system) {
    static const char* const kPresence[3] = {"glasses", "helmet", "freefield"};
    static const char kLetter[3] = {'g', 'h', 'f'};
    if (system > 2) return 0;
    const std::string cfg = core::ConfigPath(core::kMainConfigFile);
    if (!core::EqualsNoCase(core::ReadStringKey("SYSTEM", kPresence[system], "off", 39, cfg), "on"))
        return 0;
    const std::string key = std::string(1, kLetter[system]) + (eye == kLeftEyeBit ? "l" : "r");
    return core::ReadIntKey(section, key, 0, cfg);
}

}  // namespace

std::array<std::uint8_t, kVideoSettingsFileSize> EncodeVideoSettings(const VideoSettings& s) {
    std::array<std::uint8_t, kVideoSettingsFileSize> b{};
    Put32(&b[0], static_cast<std::uint32_t>(s.boxLeft));
    Put32(&b[4], static_cast<std::uint32_t>(s.boxTop));
    Put32(&b[8], static_cast<std::uint32_t>(s.boxRight));
    Put32(&b[12], static_cast<std::uint32_t>(s.boxBottom));
    Put32(&b[16], static_cast<std::uint32_t>(s.threshold));
    Put32(&b[20], FloatBits(s.gain));
    Put32(&b[24], FloatBits(s.offset));
    Put32(&b[28], s.reserved);
    Put32(&b[32], s.eye);
    Put32(&b[36], s.system);
    Put32(&b[40], s.saved);
    Put32(&b[44], static_cast<std::uint32_t>(s.diameter));
    return b;
}

void DecodeVideoSettings(const std::uint8_t* b, VideoSettings& s) {
    s.boxLeft = static_cast<std::int32_t>(Get32(b + 0));
    s.boxTop = static_cast<std::int32_t>(Get32(b + 4));
    s.boxRight = static_cast<std::int32_t>(Get32(b + 8));
    s.boxBottom = static_cast<std::int32_t>(Get32(b + 12));
    s.threshold = static_cast<std::int32_t>(Get32(b + 16));
    s.gain = BitsFloat(Get32(b + 20));
    s.offset = BitsFloat(Get32(b + 24));
    s.reserved = Get32(b + 28);
    s.eye = Get32(b + 32);
    s.system = Get32(b + 36);
    s.saved = Get32(b + 40);
    s.diameter = static_cast<std::int32_t>(Get32(b + 44));
}

std::string VideoSettingsPath(const std::string& databaseDir, const std::string& uniqueName,
                              std::uint32_t eye, std::uint32_t system) {
    if (!core::IsValidUniqueName(uniqueName)) return {};
    std::string path = databaseDir;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += uniqueName;
    path += eye == kRightEyeBit ? ".R" : ".L";
    path += system == kGoggles ? "G" : (system == kHelmet ? "H" : "F");
    return path;
}

int BoardFor(std::uint32_t eye, std::uint32_t system) {
    return TableValue("CARD", eye, system);
}
int InputFor(std::uint32_t eye, std::uint32_t system) {
    return TableValue("SIGNAL", eye, system);
}

void ResetVideoSettings(VideoSettings& s) {
    const std::string cfg = core::ConfigPath(core::kMainConfigFile);
    float v = 0.0f;
    s.gain =
        core::ScanFloat(core::ReadStringKey("SYSTEMVIDEO", "gain", "1.0", 39, cfg), v) ? v : 0.0f;
    s.offset =
        core::ScanFloat(core::ReadStringKey("SYSTEMVIDEO", "offset", "0.0", 39, cfg), v) ? v : 0.0f;
    s.threshold = core::ReadIntKey("SYSTEMVIDEO", "threshold", 100, cfg);
}

bool BoxInImage(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                int width, int frameLines) {
    return 0 <= left && left < right && right <= width && 0 <= top && top < bottom &&
           bottom <= frameLines;
}

bool TrackingSettingsUsable(const VideoSettings& s) {
    return BoxInImage(s.boxLeft, s.boxTop, s.boxRight, s.boxBottom) && s.threshold >= 0 &&
           s.threshold <= kMaxThreshold && s.diameter >= kMinDiameter && s.diameter <= kMaxDiameter;
}

bool LoadVideoSettingsFile(VideoSettings& s, const std::string& path) {
    s.board = BoardFor(s.eye, s.system);
    s.input = InputFor(s.eye, s.system);
    std::optional<std::string> bytes = platform::ReadWholeFile(path);
    VideoSettings read = s;
    if (bytes && bytes->size() >= kVideoSettingsFileSize)
        DecodeVideoSettings(reinterpret_cast<const std::uint8_t*>(bytes->data()), read);
    // A damaged or foreign file counts as none: its box would make the tracker read outside
    // the field, and the operator calibrates again.
    if (!bytes || bytes->size() < kVideoSettingsFileSize || !TrackingSettingsUsable(read) ||
        !std::isfinite(read.gain) || !std::isfinite(read.offset)) {
        s.boxLeft = s.boxRight = 0;
        ResetVideoSettings(s);
        return false;
    }
    s = read;
    return true;
}

bool SaveVideoSettingsFile(VideoSettings& s, const std::string& path) {
    s.saved = static_cast<std::uint32_t>(std::time(nullptr));
    const auto b = EncodeVideoSettings(s);
    return platform::WriteFileAtomic(
        path, std::string(reinterpret_cast<const char*>(b.data()), b.size()));
}

void ApplyVideoSettings(const VideoSettings& s) {
    if (s.board != 0 && s.board != 1)
        core::ReportError(core::kCritical, 56, "SYS.CVI.APP.000");
    else
        WriteGainOffset(s.board, s.gain, s.offset);
    FillColumnThresholds(s.threshold);
}

std::array<VideoSettings, 2>& VideoSettingsSlots() {
    static std::array<VideoSettings, 2> slots;
    return slots;
}

}  // namespace zel::video
