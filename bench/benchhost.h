#pragma once
// The real-time recording of the benchmarks: the right eye with goggles on the configured
// boards, with the virtual camera's tracking box.

#include "sim/simulatedsource.h"
#include "video/grabber.h"
#include "video/session.h"

#include <chrono>

namespace zel::bench {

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
