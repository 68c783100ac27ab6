#pragma once
// The acquisition of the benchmarks: a host with the virtual camera's tracking box for every
// eye, whose stop command (the sample limit) is awaited with Wait(), and a recording with it.

#include "platform/sync.h"
#include "video/acquisition.h"
#include "video/grabber.h"
#include "video/sources.h"

#include <condition_variable>
#include <mutex>

namespace zel::bench {

class BenchHost : public video::AcquisitionHost {
public:
    bool LoadVideoSettings(video::VideoSettings& s) override {
        video::SetSimulatedEyeBox(s);
        return true;
    }
    void PostCommand(std::uint32_t) override {
        std::lock_guard lock(m_mutex);
        m_posted = true;
        m_cv.notify_all();
    }
    void Wait() {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_posted; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_posted = false;
};

// Records `samples` samples of the right eye with goggles on the configured boards, started
// and stopped around it; the status of board 0 at the end.
inline video::DominoBoardStatus RecordAtRealTime(int samples) {
    video::StartGrabberBoards();
    BenchHost host;
    video::StartAcquisition(host, video::kRightEyeBit, video::kGoggles, 1, samples, "");
    auto frame = platform::CreateNamedEvent("ONEMOREFRAME");
    while (video::Stream().frameCounter.load() < 1) frame->Wait(100);
    video::Stream().recording.store(1);
    host.Wait();
    const video::DominoBoardStatus st = video::DominoStatus(video::BoardHandle(0));
    video::StopAcquisition(video::kGoggles);
    video::StopGrabberBoards();
    return st;
}

}  // namespace zel::bench
