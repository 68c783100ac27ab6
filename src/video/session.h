#pragma once
// One recording through the acquisition, headless or in an examination: configure, start,
// wait for the samples with a deadline, stop, write. The session owns the recording thread: it
// wakes on "ONEMOREFRAME" and, once per field, switches storing on at the configured field and
// runs the caller's per-field step (an examination's event step, a stimulator's calls) on
// that thread. At fast pacing the session is the acquisition's frame follower: the next field
// waits for the step of this one, so that the samples and the step's calls are those of every
// field whatever the load of the machine. At real-time pacing the step runs on the latest
// field when it wakes.
//
//   video::RecordingSession session(host, {.samples = 500, .stopCommand = kCmdCalibStop});
//   session.SetStep([&](const video::SessionFrame& f) { driver.OnFrame(f.frame, f.samples); });
//   if (session.Start() && session.WaitSamples(deadline)) ...
//   session.Stop();
//   session.WriteCsv(path);

#include "video/acquisition.h"
#include "video/grabber.h"
#include "video/samplecsv.h"
#include "video/videofile.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zel::video {

struct SessionConfig {
    std::uint32_t eyes = kRightEyeBit;
    std::uint32_t system = kGoggles;
    // The acquisition's maximum: 0 (or beyond the buffer) takes the whole buffer less one.
    std::int32_t samples = 0;
    std::uint32_t stopCommand = 0;  // posted by the acquisition at its sample limit
    std::string titleSuffix;
    // Storing starts on the field after this frame count; 0 leaves it to StartStoring (an
    // examination's record command).
    std::int32_t storeAfterFrame = 1;
    // The eye video of the stored fields, written beside the samples; empty: none.
    std::string videoPath;
    // Fields the video writer may hold while the disk is slow (VideoWriter's queue).
    std::size_t videoQueue = VideoWriter::kDefaultQueue;
    // At fast pacing, a full queue holds the acquisition back instead of dropping frames: a
    // recording made for its video (the real-time pace never waits).
    bool videoWaitsAtFastPacing = false;
};

// What became of a session's eye video.
struct SessionVideo {
    bool asked = false;
    bool complete = false;  // every stored field is a frame of the file
    std::int64_t written = 0;
    std::int64_t dropped = 0;
    std::string error;
};

struct SessionFrame {
    std::int32_t frame = 0;    // fields processed, the stream's frame counter
    std::int32_t samples = 0;  // samples stored so far, the stream's sample index
};

class RecordingSession {
public:
    using Step = std::function<void(const SessionFrame&)>;

    RecordingSession(AcquisitionHost& host, SessionConfig config);
    ~RecordingSession();  // stops a running session
    RecordingSession(const RecordingSession&) = delete;
    RecordingSession& operator=(const RecordingSession&) = delete;

    // Before Start: the per-field work of the recording thread.
    void SetStep(Step step) { m_step = std::move(step); }
    // The acquisition on the started board 0 and the recording thread; false without board 0.
    bool Start();
    void StartStoring();
    // True once the stream holds its samples (the sample limit); false at the deadline.
    bool WaitSamples(std::chrono::steady_clock::time_point deadline);
    // The recording thread ends, then the acquisition; the samples and the board's counts are
    // kept. The stream's arrays stay until FreeSampleArrays.
    void Stop();

    bool Running() const { return m_running; }
    const std::vector<std::int16_t>& Horizontal() const { return m_horizontal; }
    const std::vector<std::int16_t>& Vertical() const { return m_vertical; }
    std::int32_t Stored() const { return static_cast<std::int32_t>(m_horizontal.size()); }
    // Board 0 as the session ended: fields delivered and lost.
    const DominoBoardStatus& BoardAtStop() const { return m_board; }
    // Why board 0 ended the recording before its samples (a camera unplugged), else empty.
    const std::string& SourceFailure() const { return m_board.failure; }
    // After Stop.
    const SessionVideo& Video() const { return m_videoResult; }
    // Tests and benchmarks: the video writer of a running session (null without a video).
    VideoWriter* Writer() { return m_video.get(); }
    // The samples as sample CSV with the given further columns, written atomically.
    bool WriteCsv(const std::string& path, const std::vector<SampleColumn>& more = {}) const;

private:
    void Run(const std::stop_token& stop);

    AcquisitionHost& m_host;
    SessionConfig m_config;
    Step m_step;
    bool m_running = false;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_full = false;
    bool m_failed = false;
    std::unique_ptr<VideoWriter> m_video;
    SessionVideo m_videoResult;
    std::vector<std::int16_t> m_horizontal;
    std::vector<std::int16_t> m_vertical;
    DominoBoardStatus m_board;
    std::jthread m_thread;
};

// [GRABBER] eyevideo (on, the default, or off): whether tests keep their eye video.
bool EyeVideoConfigured();
// Free space below which the operator is warned before a recording with eye video: 30
// minutes of video at the size FFV1 gives a textured eye picture (README).
inline constexpr std::uint64_t kEyeVideoDiskMargin = 8ull << 30;
// Whether the file system of directory has less than the margin free (false when unknown).
bool EyeVideoSpaceShort(const std::string& directory);
// Before a recording: the session's videoPath for a video at path, empty when eye video is
// off. The operator is warned (SYS.VID.DSK.000) when the disk holding it is short of space;
// the recording goes on, its samples first.
std::string PrepareEyeVideo(const std::string& path);

// A host without windows: fixed video settings (the eye, system, board and input asked for
// are kept), the spot lamp given by the caller, the posted commands counted.
class HeadlessHost : public AcquisitionHost {
public:
    explicit HeadlessHost(VideoSettings settings, std::function<void(bool)> spotLamp = {})
        : m_settings(settings), m_spotLamp(std::move(spotLamp)) {}
    bool LoadVideoSettings(VideoSettings& s) override;
    void PostCommand(std::uint32_t command) override;
    void SwitchSpotLamp(bool on) override {
        if (m_spotLamp) m_spotLamp(on);
    }
    int Posted() const { return m_posted.load(); }
    VideoSettings& Settings() { return m_settings; }

private:
    VideoSettings m_settings;
    std::function<void(bool)> m_spotLamp;
    std::atomic<int> m_posted{0};
};

}  // namespace zel::video
