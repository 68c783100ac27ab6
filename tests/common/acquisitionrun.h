#pragma once
// Recording through the acquisition path without a window: a configured test with clean
// grabber, stream, tracker and lab state; a
// host with the virtual camera's tracking box; a recording of n samples field by field.

#include "common/configured.h"
#include "core/appstate.h"
#include "core/commandids.h"
#include "core/config.h"
#include "core/errors.h"
#include "platform/ports.h"
#include "platform/sync.h"
#include "sim/control.h"
#include "sim/lab.h"
#include "video/acquisition.h"
#include "video/grabber.h"
#include "video/sources.h"
#include "video/tracker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zel::testing {

class AcquisitionTest : public ConfiguredTest {
protected:
    void SetUp() override {
        ConfiguredTest::SetUp();
        core::ResetAppState();
        video::ResetDominoLibrary();
        video::ResetGrabber();
        video::ResetStream();
        video::ResetTrackerState();
        platform::ResetPorts();
        platform::ResetNamedEvents();
        sim::Lab().Reset();
        sim::Control().Reset();
    }
    void TearDown() override {
        video::ResetDominoLibrary();
        video::ResetGrabber();
        sim::Lab().Reset();
        sim::Control().Reset();
        ConfiguredTest::TearDown();
        core::ResetAppState();
    }
    void Config(const std::string& text) { m_dir.Write("zelmora.cfg", text); }
    std::vector<std::string> Codes() const {
        std::vector<std::string> codes;
        for (const auto& r : m_reports.Reports()) codes.push_back(r.code.empty() ? r.text : r.code);
        return codes;
    }
};

// The virtual camera's box for every eye; the stop the limit posts is kept.
class SimulatedEyeHost : public video::AcquisitionHost {
public:
    bool LoadVideoSettings(video::VideoSettings& s) override {
        video::SetSimulatedEyeBox(s);
        return true;
    }
    void PostCommand(std::uint32_t) override { posted = true; }
    std::atomic<bool> posted{false};
};

// The frame counter moves once per field; "ONEMOREFRAME" wakes us once per field.
inline void WaitFrames(int n) {
    auto ev = platform::CreateNamedEvent("ONEMOREFRAME");
    while (video::Stream().frameCounter.load() < n) ev->Wait(50);
}

// Starts an acquisition of n samples on the running boards, switches recording on once the
// thread runs (it clears the flag as it starts), calls `perFrame` with the frame count once a
// new field, stops at the posted limit and returns the stored horizontal samples. Bounded by
// `maxFrames` too, so that a stalled stream fails instead of hanging.
inline std::vector<std::int16_t> RecordSamples(
    SimulatedEyeHost& host, int n, int maxFrames,
    const std::function<void(int frame)>& perFrame = {}) {
    auto frameEvent = platform::CreateNamedEvent("ONEMOREFRAME");
    video::RecordingStream& s = video::Stream();
    video::StartAcquisition(host, video::kRightEyeBit, video::kGoggles, core::kCmdCalibStop, n, "");
    while (s.frameCounter.load() < 2) frameEvent->Wait(50);
    s.recording.store(1);
    int lastFrame = -1;
    while (!host.posted.load() && s.sampleIndex.load() < n && s.frameCounter.load() < maxFrames) {
        frameEvent->Wait(50);
        const int frame = s.frameCounter.load();
        if (frame == lastFrame) continue;
        lastFrame = frame;
        if (perFrame) perFrame(frame);
    }
    video::StopAcquisition(video::kGoggles);
    return std::vector<std::int16_t>(s.horizontal.begin(),
                                     s.horizontal.begin() + s.sampleIndex.load());
}

}  // namespace zel::testing
