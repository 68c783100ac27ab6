#pragma once
// The frame grabber: the Domino library's calls, served by our own driver whose boards are
// frame sources (the virtual camera, replayed recordings), and the system's board, timing and
// buffer operations on top of them.

#include "core/commandids.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zel::video {

// What a board delivers: 8-bit images, 768 pixels a line, pitch 768.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Image n with the given number of lines: 288 is field n (drawn at n * 20 ms); 576 is
    // frame n, the interlace of fields 2n (even lines) and 2n + 1 (odd lines).
    virtual void Render(std::uint64_t n, int lines, std::uint8_t* dst) = 0;
    // The analog gain and offset of its board, each time DominoWriteGain or DominoWriteOffset
    // writes one (the video calibration's sliders): a source that renders applies them to its
    // grey levels. Any thread.
    virtual void SetGainOffset(float gain, float offset) {
        (void)gain;
        (void)offset;
    }
    // As fast as the acquisition takes them, instead of 50 fields per second.
    virtual bool FastPacing() const { return false; }
    // A source with its own clock (a camera): the board takes each image when Render has it
    // instead of on its own deadlines.
    virtual bool SelfPaced() const { return false; }
    // Fields the source could not deliver since the last call (repeated or skipped).
    virtual std::uint64_t TakeLost() { return 0; }
    // Why the source can deliver no more images (a camera unplugged), else empty. Once set,
    // the board ends its acquisition.
    virtual std::string Failure() const { return {}; }
    // The board starts or stops acquiring (any thread, under the driver's lock): a Render
    // waiting for an image returns soon once it stops.
    virtual void SetAcquiring(bool on) { (void)on; }
    virtual std::string Describe() const = 0;
};

// Chooses the source of a board; null means the board is missing. The default reads
// [GRABBER] of zelmora.cfg (see sources.h).
using FrameSourceFactory = std::function<std::unique_ptr<FrameSource>(int board)>;
void SetFrameSourceFactory(FrameSourceFactory factory);  // empty: back to the default

// ---- The library calls (0 is success unless said) ----
std::int32_t DominoStart(int board);  // handle, negative on failure
std::int32_t DominoSetInputTiming(std::int32_t handle, const char* timingFile);
std::int32_t DominoActivateInputTiming(std::int32_t handle, std::int32_t timing, int flag);
std::int32_t DominoSelectVideoInput(std::int32_t handle, int input);
std::int32_t DominoSelectSyncInput(std::int32_t handle, int input);
std::int32_t DominoGetImageBufferSize(std::int32_t handle, std::uint32_t* size);
std::int32_t DominoSetImageBuffer(std::int32_t handle, void* block, std::uint32_t size, int format,
                                  std::uint8_t** image);
std::int32_t DominoSetBufferList(std::int32_t handle, const std::int32_t* ids, int count);
std::int32_t DominoAcquire(std::int32_t handle, int mode, int flag);
std::int32_t DominoWaitTransferEnd(std::int32_t handle);
std::int32_t DominoGetCurrentBuffer(std::int32_t handle, std::int32_t* index);
std::int32_t DominoCheckTransferStatus(std::int32_t handle);
std::int32_t DominoWriteGain(std::int32_t handle, float gain);
std::int32_t DominoWriteOffset(std::int32_t handle, float offset);
std::int32_t DominoReleaseImageBuffer(std::int32_t handle, std::int32_t id);
std::int32_t DominoReleaseInputTiming(std::int32_t handle, std::int32_t timing);
std::int32_t DominoStop(std::int32_t handle);

// ---- Our driver's own diagnostics and test hooks ----
struct DominoBoardStatus {
    bool exists = false;
    int registeredBuffers = 0;
    int listedBuffers = 0;
    bool acquiring = false;
    std::uint64_t delivered = 0;  // transfers handed to WaitTransferEnd
    std::uint64_t lost = 0;       // transfers that ended while nobody took them
    float gain = 1.0f;
    float offset = 0.0f;
    bool fastPacing = false;
    std::string failure;  // the source's, once it can deliver no more
};
DominoBoardStatus DominoStatus(std::int32_t handle);
// Steady-clock time (ns) at which the last transfer handed out ended.
std::int64_t DominoLastTransferEnd(std::int32_t handle);
// The next call of that name fails (tests of the error paths).
void FailNextDominoCall(const std::string& call);
// Forgets every board, timing and injected failure (tests).
void ResetDominoLibrary();

// ---- The system's grabber state and operations ----
inline constexpr const char* kFieldTimingFile = "CCIRsyncSlave768_Field.TDF";
inline constexpr const char* kFrameTimingFile = "CCIRsyncSlave768.TDF";
inline constexpr int kFieldTimingSelector = 7;

struct GrabberBuffer {
    std::unique_ptr<std::uint8_t[]> block;
    std::uint32_t size = 0;
    std::int32_t id = -1;
    std::uint8_t* image = nullptr;
};

struct GrabberState {
    std::array<std::int32_t, 2> boards{-1, -1};
    std::array<bool, 2> started{false, false};
    bool binocular = false;
    std::int32_t fieldTiming = -1;
    std::int32_t frameTiming = -1;
    std::array<GrabberBuffer, 2> buffers;
};

// Process-wide, like the boards themselves; written on the user-interface thread while no
// acquisition runs.
GrabberState& Grabber();
void ResetGrabber();  // tests: forgets the state (not the library)

// A board the system needs could not be started: board 0, or board 1 on a binocular system.
bool VideoBoardMissing();

// The commands that need video, greyed when a board is missing.
inline constexpr std::array<unsigned, 10> kCommandsNeedingVideo{
    core::kCmdVideoNew,    core::kCmdCalibNew,   core::kCmdSaccadeNew,
    core::kCmdPursuitNew,  core::kCmdOptoNew,    core::kCmdSpontaneousNew,
    core::kCmdPendularNew, core::kCmdCaloricNew, core::kCmdVideoCalibration,
    core::kCmdCalibStart};

// Start-up: board 0, its two timings, board 1 on a binocular system ([SYSTEM] type "bi").
void StartGrabberBoards();
// Shutdown: the timings, then the started boards.
void StopGrabberBoards();
// Selector 7: field timing; otherwise frame timing. True when every step succeeded.
bool SetupGrabberBuffers(int timingSelector, int bufferCount, int board, int input, int format);
void ReleaseGrabberBuffers(int bufferCount, int board);
// Gain, then offset, under the machine-wide "DOMINO0" mutex (waiting at most 10 ms).
void WriteGainOffset(int board, float gain, float offset);
// Board handle of board 0 or 1, or -1.
std::int32_t BoardHandle(int board);

}  // namespace zel::video
