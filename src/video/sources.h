#pragma once
// The frame sources behind our grabber boards, chosen per board in [GRABBER] of zelmora.cfg:
//
//   [GRABBER]
//   board0 = simulated | replay:<file or directory> | camera:<device> | none
//            (default simulated; a replay file ending in .mkv is an eye video, videofile.h)
//   board1 = ...                                               (default simulated)
//   pacing = realtime | fast                                   (default realtime)
//   fastsleep = <ms>   pause per field of a fast acquisition   (default 1)
//
// simulated renders the virtual camera (src/sim/simulatedsource.h, registered by the
// applications); replay plays a replay file or a directory of PGM images. A source that cannot
// start makes a missing board.
//
// Replay file (little-endian): 32-byte header, then the images, each width x lines bytes, top
// line first:
//   0  char[8] "ZELVID1\0"      16 u32 image count
//   8  u32 width (768)           20 u32 fields per second (50)
//   12 u32 lines (288 or 576)    24 u32[2] reserved, 0
// 288-line images are fields (even ones hold the even frame lines), 576-line images are
// interlaced frames. A PGM directory holds 768-wide images of 288 or 576 lines, played in
// the order of their names. Replay starts again at the first image after the last.

#include "video/grabber.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zel::video {

inline constexpr char kReplayMagic[8] = {'Z', 'E', 'L', 'V', 'I', 'D', '1', '\0'};
inline constexpr std::size_t kReplayHeaderSize = 32;

// What a board value asks of its source: "<kind>" or "<kind>:<argument>".
struct SourceRequest {
    int board = 0;
    std::string argument;       // after the first colon, as written
    std::string baseDirectory;  // where a relative path in the argument lies; empty: as given
    bool fast = false;
};
using SourceMaker = std::function<std::unique_ptr<FrameSource>(const SourceRequest&)>;

// The registry of source kinds, compared without regard to case. "replay" is built in; the
// applications register the others at start ("simulated", the virtual camera, lives beside it
// in src/sim). A kind nobody registered, "none" among them, makes a missing board. Any thread.
void RegisterFrameSource(const std::string& kind, SourceMaker maker);
void ResetFrameSources();  // tests: the built-in kinds only
// A replay path naming an eye video (.mkv, any case) rather than a replay file.
bool IsEyeVideoPath(const std::string& path);
// Null when the kind is unknown or its source cannot start.
std::unique_ptr<FrameSource> CreateFrameSource(const std::string& value, int board, bool fast,
                                               const std::string& baseDirectory = {});
// The source [GRABBER] board<board> names (default "simulated"); paths relative to the
// configuration directory.
std::unique_ptr<FrameSource> CreateConfiguredSource(int board);
bool ConfiguredFastPacing();
int ConfiguredFastSleepMs();

// Writes a replay file image by image.
class ReplayWriter {
public:
    ReplayWriter() = default;
    ~ReplayWriter();
    bool Open(const std::string& path, int lines);
    bool Append(const std::uint8_t* image);
    bool Close();  // writes the count into the header

private:
    std::FILE* m_file = nullptr;
    int m_lines = 0;
    std::uint32_t m_count = 0;
};

class ReplaySource : public FrameSource {
public:
    // Null when the file or directory cannot be played.
    static std::unique_ptr<ReplaySource> Open(const std::string& path, bool fast);
    ~ReplaySource() override;
    void Render(std::uint64_t n, int lines, std::uint8_t* dst) override;
    bool FastPacing() const override { return m_fast; }
    std::string Describe() const override { return "replay:" + m_path; }
    std::uint32_t Count() const { return m_count; }
    int Lines() const { return m_lines; }

private:
    ReplaySource() = default;
    const std::uint8_t* Image(std::uint64_t i);

    std::string m_path;
    bool m_fast = false;
    int m_lines = 0;
    std::uint32_t m_count = 0;
    std::FILE* m_file = nullptr;                      // replay file, read image by image
    std::vector<std::vector<std::uint8_t>> m_images;  // PGM directory, read at start
    std::vector<std::uint8_t> m_scratch;              // one image of the file
};

}  // namespace zel::video
