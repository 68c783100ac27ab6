#include "video/videosettings.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/uniquename.h"
#include "platform/files.h"
#include "platform/lebytes.h"
#include "video/grabber.h"
#include "video/tracker.h"

#include <cmath>
#include <cstring>
#include <ctime>

namespace zel::video {

namespace {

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
    platform::LeWriter w(kVideoSettingsFileSize);
    w.I32(s.boxLeft).I32(s.boxTop).I32(s.boxRight).I32(s.boxBottom).I32(s.threshold);
    w.F32(s.gain).F32(s.offset).U32(s.reserved).U32(s.eye).U32(s.system).U32(s.saved);
    w.I32(s.diameter);
    std::array<std::uint8_t, kVideoSettingsFileSize> b{};
    std::memcpy(b.data(), w.Data().data(), b.size());
    return b;
}

void DecodeVideoSettings(const std::uint8_t* b, VideoSettings& s) {
    platform::LeReader r(b, kVideoSettingsFileSize);
    s.boxLeft = r.I32();
    s.boxTop = r.I32();
    s.boxRight = r.I32();
    s.boxBottom = r.I32();
    s.threshold = r.I32();
    s.gain = r.F32();
    s.offset = r.F32();
    s.reserved = r.U32();
    s.eye = r.U32();
    s.system = r.U32();
    s.saved = r.U32();
    s.diameter = r.I32();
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

BoxCheck CheckBox(int left, int top, int right, int bottom) {
    const std::int64_t width = std::int64_t{right} - left, height = std::int64_t{bottom} - top;
    if (width > kMaxBoxWidth || height > kMaxBoxHeight) return BoxCheck::TooLarge;
    if (width < kMinBoxSide || height < kMinBoxSide) return BoxCheck::TooSmall;
    if (!BoxInImage(left, top, right, bottom, kViewWidth, kViewHeight))
        return BoxCheck::OutsideView;
    return BoxCheck::Ok;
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
