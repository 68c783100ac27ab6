#pragma once
// The video settings of one eye and camera system: tracking box, threshold, gain, offset and
// the chord-search diameter; stored as a 48-byte file per patient, eye and system.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zel::video {

enum EyeBit : std::uint32_t { kLeftEyeBit = 1, kRightEyeBit = 2 };
enum SystemTypeValue : std::uint32_t { kGoggles = 0, kHelmet = 1, kFreeField = 2 };

struct VideoSettings {
    std::int32_t board = 0;
    std::int32_t input = 0;
    char name[20] = "CALVIDEO";
    std::int32_t boxLeft = 0, boxTop = 0, boxRight = 0, boxBottom = 0;
    std::int32_t threshold = 100;
    float gain = 1.0f;
    float offset = 0.0f;
    std::uint32_t reserved = 0;
    std::uint32_t eye = kRightEyeBit;
    std::uint32_t system = kGoggles;
    std::uint32_t saved = 0;
    std::int32_t diameter = 0;
};

inline constexpr std::size_t kVideoSettingsFileSize = 48;

// The calibration view the box is drawn in, and the sizes a saved box may have.
inline constexpr int kViewWidth = 768;
inline constexpr int kViewHeight = 576;
inline constexpr int kMaxBoxWidth = 530;
inline constexpr int kMaxBoxHeight = 380;
inline constexpr int kMinBoxSide = 100;

// What is wrong with a box as the calibration saves it (width right - left, height bottom -
// top), in the order its save checks: wider than 530 or higher than 380, narrower or lower
// than 100, then not inside the 768 x 576 view (BoxInImage). The check of every place a box
// is saved (the calibration, the command line).
enum class BoxCheck { Ok, TooLarge, TooSmall, OutsideView };
BoxCheck CheckBox(int left, int top, int right, int bottom);
inline BoxCheck CheckBox(const VideoSettings& s) {
    return CheckBox(s.boxLeft, s.boxTop, s.boxRight, s.boxBottom);
}

// What the tracker can work with: a box inside the image (0 <= left < right <= width,
// 0 <= top < bottom <= frame lines), a grey-level threshold and a search length within a line.
inline constexpr int kMaxThreshold = 255;
inline constexpr int kMinDiameter = 1;
inline constexpr int kMaxDiameter = 768;
bool BoxInImage(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                int width = 768, int frameLines = 576);
bool TrackingSettingsUsable(const VideoSettings& s);

// The 48 bytes from box left to diameter, little-endian.
std::array<std::uint8_t, kVideoSettingsFileSize> EncodeVideoSettings(const VideoSettings& s);
void DecodeVideoSettings(const std::uint8_t* bytes, VideoSettings& s);

// <database directory>[/]<unique name>.<R|L><G|H|F>; empty for a name that is not a unique name.
std::string VideoSettingsPath(const std::string& databaseDir, const std::string& uniqueName,
                              std::uint32_t eye, std::uint32_t system);

// Board and input of an eye and system from [CARD] and [SIGNAL]; 0 for a system that
// [SYSTEM] does not declare present.
int BoardFor(std::uint32_t eye, std::uint32_t system);
int InputFor(std::uint32_t eye, std::uint32_t system);

// Reads the file into the record (board and input from the tables); when it cannot be read, or
// holds a box, threshold or diameter the tracker cannot use, or a gain or offset that is not a
// number: no box and the defaults of [SYSTEMVIDEO], and false.
bool LoadVideoSettingsFile(VideoSettings& s, const std::string& path);
bool SaveVideoSettingsFile(VideoSettings& s, const std::string& path);
void ResetVideoSettings(VideoSettings& s);
// Writes gain and offset to the record's board under the grabber lock and fills the column
// thresholds; a board other than 0 or 1 is reported and nothing is written to a board.
void ApplyVideoSettings(const VideoSettings& s);

// The two slots in use by the acquisition; the first drives the tracker.
std::array<VideoSettings, 2>& VideoSettingsSlots();

}  // namespace zel::video
