#pragma once
// Recording through the acquisition path without a window: a configured test with clean
// grabber, stream, tracker and lab state and the virtual camera registered as the "simulated"
// source; a host with the virtual camera's tracking box; a recording session of n samples.

#include "common/configured.h"
#include "core/appstate.h"
#include "core/commandids.h"
#include "core/config.h"
#include "core/errors.h"
#include "platform/ports.h"
#include "platform/sync.h"
#include "sim/control.h"
#include "sim/lab.h"
#include "sim/simulatedsource.h"
#include "stimulation/digitalline.h"
#include "video/acquisition.h"
#include "video/grabber.h"
#include "video/session.h"
#include "video/sources.h"
#include "video/tracker.h"

#include <gtest/gtest.h>

#include <chrono>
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
        video::ResetFrameSources();
        sim::RegisterSimulatedSource();
    }
    void TearDown() override {
        video::ResetFrameSources();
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

inline video::VideoSettings SimulatedEyeSettings() {
    video::VideoSettings s;
    sim::SetSimulatedEyeBox(s);
    return s;
}

// The virtual camera's box for every eye, the spot lamp on its configured line; the stop the
// limit posts is counted.
class SimulatedEyeHost : public video::HeadlessHost {
public:
    SimulatedEyeHost()
        : HeadlessHost(SimulatedEyeSettings(), [](bool on) {
              stimulation::WriteSpotLamp(core::ConfigPath(core::kMainConfigFile), on);
          }) {}
};

// The frame counter moves once per field; "ONEMOREFRAME" wakes us once per field.
inline void WaitFrames(int n) {
    auto ev = platform::CreateNamedEvent("ONEMOREFRAME");
    while (video::Stream().frameCounter.load() < n) ev->Wait(50);
}

// A recording session of n samples on the running boards: storing from the third field, and
// `perFrame` run on the recording thread with the frame count once a field (in lock-step at
// fast pacing). Returns the stored horizontal samples; the deadline only ends a stalled stream.
inline std::vector<std::int16_t> RecordSamples(
    SimulatedEyeHost& host, int n, const std::function<void(int frame)>& perFrame = {}) {
    video::SessionConfig config;
    config.samples = n;
    config.stopCommand = core::kCmdCalibStop;
    config.storeAfterFrame = 2;
    video::RecordingSession session(host, config);
    if (perFrame) session.SetStep([&](const video::SessionFrame& f) { perFrame(f.frame); });
    EXPECT_TRUE(session.Start());
    EXPECT_TRUE(session.WaitSamples(std::chrono::steady_clock::now() + std::chrono::minutes(5)));
    session.Stop();
    return session.Horizontal();
}

}  // namespace zel::testing
