// An examination recorded through the life cycle at real-time pacing (50 fields per second on
// the monotonic clock) with every core kept busy by other processes: the recording thread at
// time-critical priority runs the event list's step on every field, the stop comes from the
// acquisition's sample limit, and the test is saved. Counters: fields delivered and lost by
// the board, samples stored and saved, saved samples without a pupil. ZEL_BENCH_REC_SECONDS
// sets the length (default 30 s; 120 for the two-minute figure).
#include "core/config.h"
#include "core/errors.h"
#include "examination/lifecycle.h"
#include "examination/testfiles.h"
#include "sim/lab.h"
#include "sim/simulatedsource.h"
#include "video/grabber.h"
#include "video/session.h"

#include "benchhost.h"
#include "busycores.h"
#include "scratchdir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace zel;

// The virtual camera's box for the patient's video settings; nothing asks, nothing shows.
class BenchHost : public examination::LifecycleHost, public video::HeadlessHost {
public:
    BenchHost() : video::HeadlessHost(Settings()) {}
    video::AcquisitionHost& Acquisition() override { return *this; }
    bool AskYesNo(const std::string&) override { return false; }
    void PostCommand(std::uint32_t c) override { video::HeadlessHost::PostCommand(c); }

private:
    static video::VideoSettings Settings() {
        video::VideoSettings s;
        sim::SetSimulatedEyeBox(s);
        return s;
    }
};

void BM_ExaminationRecordingRealTime(benchmark::State& state) {
    const char* env = std::getenv("ZEL_BENCH_REC_SECONDS");
    const double seconds = env ? std::atof(env) : 30.0;
    const int samples = static_cast<int>(seconds * 50);
    const zel::bench::ScratchDir scratch;
    const std::filesystem::path dir = scratch.Path();
    // The whole buffer less one: the acquisition's limit is the recording's length.
    zel::bench::RealTimeLab(dir, samples + 1);
    const examination::TestLocation where{dir.string() + "/", "KQWMRTZBALXHPEN"};
    examination::CommonHooks hooks(examination::TestType::Spontaneous);
    for (auto _ : state) {
        const std::vector<pid_t> busy = zel::bench::BusyCores();
        video::StartGrabberBoards();
        BenchHost host;
        auto d = hooks.CreateDescriptor(where);
        d->header.signalFlags = examination::kRightEye | examination::kHorizontal;
        d->header.systemType = examination::kGoggles;
        examination::ExaminationRun run(hooks, std::move(d));
        run.Start(host);
        run.Record();
        run.TheRecording().WaitSamples(std::chrono::steady_clock::now() +
                                       std::chrono::seconds(static_cast<long>(seconds) * 2 + 30));
        const examination::TestFileStatus st = run.StopAndSave(host);
        const std::uint64_t delivered = run.TheRecording().FieldsDelivered();
        const std::uint64_t lost = run.TheRecording().FieldsLost();
        video::StopGrabberBoards();
        zel::bench::EndAll(busy);

        auto saved = examination::ListTests(examination::TestType::Spontaneous, where);
        examination::TraceData trace;
        std::size_t noPupil = 0, savedSamples = 0;
        if (st == examination::TestFileStatus::Ok && !saved.empty() &&
            examination::LoadTrace(*saved.back(), trace)) {
            const auto& h = examination::SamplesOf(trace, examination::Signal::RightH);
            savedSamples = h.size();
            noPupil = static_cast<std::size_t>(std::count(h.begin(), h.end(), 0));
        }
        state.counters["seconds"] = seconds;
        state.counters["fields"] = static_cast<double>(delivered);
        state.counters["lost"] = static_cast<double>(lost);
        state.counters["expected"] = samples;
        state.counters["saved"] = static_cast<double>(savedSamples);
        state.counters["no_pupil"] = static_cast<double>(noPupil);
        state.counters["delay_p99_ms"] = video::Timing().PercentileMs(99);
        state.counters["delay_max_ms"] = video::Timing().PercentileMs(100);
    }
}
BENCHMARK(BM_ExaminationRecordingRealTime)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
