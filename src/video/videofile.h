#pragma once
// The eye video of a recording: one grey frame per stored field (768 x 288), frame n being
// sample n, lossless FFV1 in Matroska. The writer encodes on its own thread from a bounded
// queue, so that the acquisition never waits for the disk: a field that finds the queue full
// is dropped from the video (never from the samples) and counted. A dropped frame leaves a gap
// in the frames' numbers, so that frame n stays sample n.
//
// The file's tags: ZELMORA_PRIOR, "x,y", the published eye position before sample 0, which
// the smoothing of sample 0 started from (re-tracking the video from it gives the same
// samples).

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zel::video {

inline constexpr int kVideoWidth = 768;
inline constexpr int kVideoLines = 288;

// What the acquisition hands over for every stored sample, on its own thread.
class FieldRecorder {
public:
    virtual ~FieldRecorder() = default;
    // field: 768 x 288, valid during the call only; priorX/Y: the published position before
    // this field.
    virtual void OnStoredField(std::int32_t sample, const std::uint8_t* field, std::int32_t priorX,
                               std::int32_t priorY) = 0;
};

class VideoWriter : public FieldRecorder {
public:
    static constexpr std::size_t kDefaultQueue = 100;  // 2 s of fields, 22 MB
    explicit VideoWriter(std::size_t queueFields = kDefaultQueue);
    ~VideoWriter() override;  // closes
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Creates the file and starts the encoding thread.
    bool Open(const std::string& path, std::string& why);
    // Not for a live acquisition: a full queue makes OnStoredField wait for room instead of
    // dropping the field (a fast recording made for its video, stored images).
    void SetWaitForRoom(bool wait) { m_waitForRoom = wait; }
    // Never waits (unless SetWaitForRoom): the field is queued, or dropped when the queue is
    // full.
    void OnStoredField(std::int32_t sample, const std::uint8_t* field, std::int32_t priorX,
                       std::int32_t priorY) override;
    // Encodes what is queued, finishes the file. True when every field given was written.
    bool Close();

    std::int64_t Written() const { return m_written.load(); }
    std::int64_t Dropped() const { return m_dropped.load(); }
    std::string Error() const;  // the first failure of the file, after Close

    // Tests and benchmarks: the encoding thread takes nothing from the queue until Release, as
    // a disk that does not keep up.
    void HoldBack();
    void Release();

private:
    struct Encoder;
    struct Slot {
        std::int32_t sample = 0;
        std::int32_t priorX = 0, priorY = 0;
        std::vector<std::uint8_t> pixels;
    };
    void Run();
    void Wake();

    std::vector<Slot> m_slots;
    // Single producer (the acquisition), single consumer (the encoder): counters of fields
    // queued and taken; the slot of count c is c % size.
    std::atomic<std::uint64_t> m_queued{0};
    std::atomic<std::uint64_t> m_taken{0};
    std::atomic<std::uint64_t> m_wake{0};  // moved by every change the encoder waits for
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_held{false};
    std::atomic<std::int64_t> m_written{0};
    std::atomic<std::int64_t> m_dropped{0};
    std::unique_ptr<Encoder> m_encoder;
    std::thread m_thread;
    bool m_open = false;
    bool m_waitForRoom = false;
};

// Reads an eye video frame by frame, in order or at any frame (every frame is a key frame).
class VideoReader {
public:
    static std::unique_ptr<VideoReader> Open(const std::string& path, std::string& why);
    ~VideoReader();
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The frames' count from the file's duration: the last frame's number + 1.
    std::int64_t Frames() const { return m_frames; }
    std::optional<std::pair<std::int32_t, std::int32_t>> Prior() const { return m_prior; }
    // The next frame in the file: its number into *frame, its pixels (width x height) into
    // dst. False at the end or on a damaged frame.
    bool Next(std::int64_t* frame, std::uint8_t* dst);
    // Frame n: false when the file has no frame n (a dropped one, or past the end).
    bool Read(std::int64_t n, std::uint8_t* dst);

private:
    struct Decoder;
    VideoReader();
    bool Seek(std::int64_t n);

    std::unique_ptr<Decoder> m_decoder;
    int m_width = 0, m_height = 0;
    std::int64_t m_frames = 0;
    std::int64_t m_nextFrame = -1;  // the frame Next reads, -1 unknown
    std::optional<std::pair<std::int32_t, std::int32_t>> m_prior;
};

}  // namespace zel::video

#include "video/grabber.h"

namespace zel::video {

// A stored eye video as a board's frame source ([GRABBER] board0 = replay:FILE.mkv): field n
// is frame n, a frame the video lacks (dropped when it was written) plays black and counts as
// lost; a frame is woven from two fields. Replay starts again at the first frame after the
// last.
class VideoFileSource : public FrameSource {
public:
    static std::unique_ptr<VideoFileSource> Open(const std::string& path, bool fast,
                                                 std::string& why);
    void Render(std::uint64_t n, int lines, std::uint8_t* dst) override;
    bool FastPacing() const override { return m_fast; }
    std::uint64_t TakeLost() override { return m_lost.exchange(0); }
    std::string Describe() const override { return "replay:" + m_path; }

private:
    VideoFileSource() = default;
    void Field(std::uint64_t n, std::uint8_t* dst);

    std::unique_ptr<VideoReader> m_reader;
    std::string m_path;
    bool m_fast = false;
    std::atomic<std::uint64_t> m_lost{0};
    std::vector<std::uint8_t> m_scratch;
};

}  // namespace zel::video
