// The resampling of a one-hour recording for the trace windows, and its strip print-out.

#include "display/trace.h"
#include "printing/recordingprinter.h"
#include "printing/tracestrips.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

std::vector<std::int16_t> OneHour() {
    std::vector<std::int16_t> s(180000);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(1500 + 700 * std::sin(static_cast<double>(i) / 37.0));
    return s;
}

void BM_BuildDisplayTrace(benchmark::State& state) {
    auto source = OneHour();
    const int tz = static_cast<int>(state.range(0));
    std::vector<std::int16_t> dest(
        static_cast<std::size_t>(zel::display::DisplayLength(180000, tz)));
    for (auto _ : state) {
        zel::display::BuildDisplayTrace(dest, source, tz, 1000);
        benchmark::DoNotOptimize(dest.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(dest.size()));
}
BENCHMARK(BM_BuildDisplayTrace)->Arg(250)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_PrintTraceStripsOneHour(benchmark::State& state) {
    auto signal = OneHour();
    for (auto _ : state) {
        zel::printing::RecordingPrintSystem system;
        zel::printing::PrintPage page(&system);
        zel::printing::StartPrintJob(page);
        zel::printing::PrintTraceStrips(page, signal, 180000, 3000, "T", "a", "b");
        zel::printing::EndPrintJob(page);
        benchmark::DoNotOptimize(system.Jobs().back()->surface.Primitives().size());
    }
}
BENCHMARK(BM_PrintTraceStripsOneHour)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
