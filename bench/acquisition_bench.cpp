// The acquisition at real-time pacing (50 fields per second on the monotonic clock) with every
// core kept busy by other processes: fields lost and the delay from the end of a field's
// transfer to its "ONEMOREFRAME", with a recording session's thread waiting on it as in an
// examination. ZEL_BENCH_ACQ_SECONDS sets the length (default 30 s),
// ZEL_BENCH_BUSY_NICE the niceness of the busy processes (default 0, as the workstation's).
#include "core/appstate.h"
#include "core/config.h"
#include "core/errors.h"
#include "sim/lab.h"
#include "sim/simulatedsource.h"
#include "video/grabber.h"
#include "video/session.h"

#include "benchhost.h"
#include "busycores.h"
#include "scratchdir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

using namespace zel;

using bench::BusyCores;
using bench::EndAll;

void BM_AcquisitionRealTime(benchmark::State& state) {
    const char* env = std::getenv("ZEL_BENCH_ACQ_SECONDS");
    const double seconds = env ? std::atof(env) : 30.0;
    const int samples = static_cast<int>(seconds * 50);
    const zel::bench::ScratchDir scratch;
    const std::filesystem::path dir = scratch.Path();
    zel::bench::RealTimeLab(dir, samples + 10);
    for (auto _ : state) {
        const std::vector<pid_t> busy = BusyCores();
        const video::DominoBoardStatus st = zel::bench::RecordAtRealTime(samples);
        EndAll(busy);
        state.counters["seconds"] = seconds;
        state.counters["fields"] = static_cast<double>(st.delivered);
        state.counters["lost"] = static_cast<double>(st.lost);
        state.counters["delay_p50_ms"] = video::Timing().PercentileMs(50);
        state.counters["delay_p99_ms"] = video::Timing().PercentileMs(99);
        state.counters["delay_max_ms"] = video::Timing().PercentileMs(100);
    }
}
BENCHMARK(BM_AcquisitionRealTime)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
