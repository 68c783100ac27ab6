#pragma once
// A life-cycle host without windows for the recording tests.

#include "common/acquisitionrun.h"
#include "examination/lifecycle.h"
#include "video/acquisition.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace zel::examination::testing {

// Clean grabber, stream, tracker, lab and events, the virtual camera as the simulated source and
// the boards started; RecordingStateDown undoes it.
inline void RecordingStateUp() {
    core::ResetAppState();
    video::ResetDominoLibrary();
    video::ResetGrabber();
    video::ResetStream();
    video::ResetTrackerState();
    platform::ResetNamedEvents();
    sim::Lab().Reset();
    sim::Control().Reset();
    video::ResetFrameSources();
    sim::RegisterSimulatedSource();
    video::StartGrabberBoards();
}
inline void RecordingStateDown() {
    video::StopGrabberBoards();
    video::ResetFrameSources();
    video::ResetDominoLibrary();
    video::ResetGrabber();
    sim::Lab().Reset();
    sim::Control().Reset();
    core::ResetAppState();
}

// The virtual camera's box for every eye; what the cycle shows and posts is kept.
class HeadlessHost : public LifecycleHost, public zel::testing::SimulatedEyeHost {
public:
    video::AcquisitionHost& Acquisition() override { return *this; }
    bool LoadVideoSettings(video::VideoSettings& s) override {
        SimulatedEyeHost::LoadVideoSettings(s);
        s.saved = videoSaveTime;
        return true;
    }
    bool AskYesNo(const std::string&) override { return true; }
    void PostCommand(std::uint32_t c) override {
        std::lock_guard lock(m_mutex);
        commands.push_back(c);
        m_cv.notify_all();
    }
    void HideInfoWindow() override { calls.push_back("hide"); }
    void CreateToolBar(int bitmap, const std::vector<std::uint32_t>& b) override {
        calls.push_back("toolbar " + std::to_string(bitmap));
        buttons = b;
    }
    void DestroyToolBar() override { calls.push_back("destroy"); }
    bool WaitCommand() {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(120), [this] { return !commands.empty(); });
    }
    std::uint32_t videoSaveTime = 1234;
    std::vector<std::string> calls;
    std::vector<std::uint32_t> buttons;
    std::vector<std::uint32_t> commands;

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

}  // namespace zel::examination::testing
