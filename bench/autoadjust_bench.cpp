// The automatic video adjustment on virtual-camera frames:
//  - one estimate of the box search, the threshold and diameter tool, the valley tool;
//  - a whole search (until 40 estimates agree) on a stored frame and on a live-like sequence;
//  - the search never delays the acquisition: the real-time acquisition of board 0 with
//    searches running back to back at the lowest priority, and the calibration's own live
//    picture while its search runs (frames taken against frames delivered).
// ZEL_BENCH_ACQ_SECONDS sets the length of the two real-time runs (default 10 s).
#include "core/appstate.h"
#include "core/config.h"
#include "core/errors.h"
#include "platform/sync.h"
#include "sim/camera.h"
#include "sim/lab.h"
#include "sim/simulatedsource.h"
#include "video/acquisition.h"
#include "video/autoadjust.h"
#include "video/calibration.h"
#include "video/grabber.h"
#include "video/sources.h"

#include "benchhost.h"
#include "scratchdir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

using namespace zel;

double RunSeconds() {
    const char* env = std::getenv("ZEL_BENCH_ACQ_SECONDS");
    return env ? std::atof(env) : 10.0;
}

// Calibration frames (bottom-up) of the virtual camera: frame n, straight-ahead gaze.
std::vector<std::vector<std::uint8_t>> Frames(int count) {
    sim::VirtualCamera camera(sim::CameraParams{}, [](double) { return sim::EyeState{}; });
    std::vector<std::vector<std::uint8_t>> out;
    std::vector<std::uint8_t> image(video::kCalibrationFrameSize);
    for (int n = 0; n < count; ++n) {
        camera.RenderFrame(static_cast<std::uint64_t>(n), image.data());
        out.push_back(video::CalibrationFrameFromImage(image.data(), 768, 576));
    }
    return out;
}

video::VideoSettings PupilBox() {
    video::VideoSettings s;
    s.boxLeft = 209, s.boxTop = 158, s.boxRight = 559, s.boxBottom = 418;
    return s;
}

void BM_OneEstimate(benchmark::State& state) {
    const auto frames = Frames(1);
    video::VideoSettings s;
    for (auto _ : state) benchmark::DoNotOptimize(video::EstimateBox(frames[0].data(), s));
}
BENCHMARK(BM_OneEstimate)->Unit(benchmark::kMicrosecond);

void BM_AutoThresholdDiameter(benchmark::State& state) {
    const auto frames = Frames(1);
    for (auto _ : state) {
        video::VideoSettings s = PupilBox();
        benchmark::DoNotOptimize(video::AutoThresholdDiameter(frames[0].data(), s));
    }
}
BENCHMARK(BM_AutoThresholdDiameter)->Unit(benchmark::kMicrosecond);

void BM_ValleyThreshold(benchmark::State& state) {
    const auto frames = Frames(1);
    for (auto _ : state) {
        video::VideoSettings s = PupilBox();
        benchmark::DoNotOptimize(video::ValleyThreshold(frames[0].data(), s));
    }
}
BENCHMARK(BM_ValleyThreshold)->Unit(benchmark::kMicrosecond);

// range 0: one stored frame; 1: 25 frames in turn, as the live picture changes.
void BM_WholeSearch(benchmark::State& state) {
    const auto frames = Frames(state.range(0) ? 25 : 1);
    int estimates = 0;
    for (auto _ : state) {
        video::BoxSearch search;
        video::VideoSettings s;
        int k = 0;
        while (search.NeedsMore() && k < 1000)
            search.Step(frames[static_cast<std::size_t>(k++) % frames.size()].data(), s);
        search.Finish(s);
        estimates = search.Count() + 101 * search.Restarts();
        benchmark::DoNotOptimize(s);
    }
    state.counters["estimates"] = estimates;
}
BENCHMARK(BM_WholeSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Configure(const std::filesystem::path& dir, int samples) {
    std::ofstream(dir / "zelmora.cfg")
        << "[SYSTEM]\nsizebufferinpoint=" << samples + 10
        << "\nglasses=on\n[GRABBER]\nboard0=simulated\npacing=realtime\n[SPOT]\nglasses=off\n";
    core::SetConfigDirectory(dir.string());
    core::ContinueSwitch() = 1;
    sim::Lab().SetGazeSource(std::make_shared<sim::FixedGaze>(sim::EyeState{}));
    sim::RegisterSimulatedSource();
}

// Searches back to back at the lowest priority on one thread per core beside the acquisition.
void BM_AcquisitionWhileSearching(benchmark::State& state) {
    const double seconds = RunSeconds();
    const int samples = static_cast<int>(seconds * 50);
    const zel::bench::ScratchDir scratch;
    Configure(scratch.Path(), samples);
    const auto frames = Frames(25);
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::atomic<int> searches{0};
        std::vector<std::thread> searchers;
        const unsigned n = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned t = 0; t < n; ++t)
            searchers.emplace_back([&] {
                platform::SetCurrentThreadPriority(platform::ThreadPriority::Lowest);
                int k = 0;
                while (!stop.load()) {
                    video::VideoSettings s;
                    video::BoxSearch search;
                    while (search.NeedsMore() && !stop.load())
                        search.Step(frames[static_cast<std::size_t>(k++) % frames.size()].data(),
                                    s);
                    searches.fetch_add(1);
                }
            });
        const video::DominoBoardStatus st = zel::bench::RecordAtRealTime(samples);
        stop.store(true);
        for (auto& t : searchers) t.join();
        state.counters["seconds"] = seconds;
        state.counters["fields"] = static_cast<double>(st.delivered);
        state.counters["lost"] = static_cast<double>(st.lost);
        state.counters["delay_p99_ms"] = video::Timing().PercentileMs(99);
        state.counters["delay_max_ms"] = video::Timing().PercentileMs(100);
        state.counters["searches"] = searches.load();
        state.counters["search_threads"] = n;
    }
}
BENCHMARK(BM_AcquisitionWhileSearching)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

class CalibrationBenchHost : public video::CalibrationHost {
public:
    bool LoadSettings(video::VideoSettings&) override { return false; }
    bool SaveSettings(video::VideoSettings&) override { return true; }
    void SwitchSpotLamp(bool) override {}
};

// The calibration window's threads without the window: the board delivers 25 frames a second
// while the search runs again and again; the polling thread must take every one.
void BM_CalibrationLiveWhileSearching(benchmark::State& state) {
    const double seconds = RunSeconds();
    const zel::bench::ScratchDir scratch;
    Configure(scratch.Path(), 10);
    for (auto _ : state) {
        core::ResetAppState();
        video::StartGrabberBoards();
        CalibrationBenchHost host;
        video::VideoCalibration cal(host);
        cal.Start(video::kRightEyeBit, video::kGoggles);
        const auto t0 = std::chrono::steady_clock::now();
        const std::uint64_t polled0 = cal.FramesPolled();
        int searches = 0;
        while (std::chrono::steady_clock::now() - t0 < std::chrono::duration<double>(seconds)) {
            if (!cal.SearchRunning()) {
                cal.ToggleSearch();
                ++searches;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double polled = static_cast<double>(cal.FramesPolled() - polled0);
        cal.Stop();
        cal.Release();
        video::StopGrabberBoards();
        // One frame may straddle each end of the measured time.
        const double delivered = std::floor(elapsed * 25.0);
        state.counters["seconds"] = elapsed;
        state.counters["frames_delivered"] = delivered;
        state.counters["frames_polled"] = polled;
        state.counters["frames_missed"] = std::max(0.0, delivered - polled - 1.0);
        state.counters["searches"] = searches;
        state.counters["estimates"] = cal.Estimates();
    }
}
BENCHMARK(BM_CalibrationLiveWhileSearching)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
