#pragma once
// The real-time recording of the benchmarks: the right eye with goggles on the configured
// boards, with the virtual camera's tracking box.

#include "sim/simulatedsource.h"
#include "video/grabber.h"
#include "video/session.h"

#include "core/config.h"
#include "core/errors.h"
#include "sim/lab.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

namespace zel::bench {

// The configuration of a real-time recording in dir (the buffer of `bufferSize` samples, the
// virtual camera on board 0 at real-time pacing, no spot lamp), the eye looking straight
// ahead, the simulated source registered.
inline void RealTimeLab(const std::filesystem::path& dir, int bufferSize) {
    std::ofstream(dir / "zelmora.cfg")
        << "[SYSTEM]\nsizebufferinpoint=" << bufferSize
        << "\nglasses=on\n[GRABBER]\nboard0=simulated\npacing=realtime\n"
           "[SPOT]\nglasses=off\n";
    core::SetConfigDirectory(dir.string());
    core::ContinueSwitch() = 1;
    sim::EyeState e;
    sim::Lab().SetGazeSource(std::make_shared<sim::FixedGaze>(e));
    sim::RegisterSimulatedSource();
}

// Records `samples` samples, the boards started and stopped around it; the status of board 0
// at the end.
inline video::DominoBoardStatus RecordAtRealTime(int samples) {
    video::VideoSettings settings;
    sim::SetSimulatedEyeBox(settings);
    video::StartGrabberBoards();
    video::HeadlessHost host(settings);
    video::SessionConfig config;
    config.samples = samples;
    config.stopCommand = 1;
    video::RecordingSession session(host, config);
    session.Start();
    session.WaitSamples(std::chrono::steady_clock::now() +
                        std::chrono::seconds(static_cast<long>(samples / 50) * 2 + 30));
    session.Stop();
    const video::DominoBoardStatus st = session.BoardAtStop();
    video::StopGrabberBoards();
    video::FreeSampleArrays();
    return st;
}

}  // namespace zel::bench
