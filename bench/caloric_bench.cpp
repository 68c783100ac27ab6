// Opening the caloric results of one day: four 3-minute irrigations (9000 samples each, the
// synthetic caloric saw tooth of the tests) read, detected, classified and measured, as
// "Ouvrir" and the print-outs open them.

#include "caloric/day.h"
#include "caloric/recording.h"
#include "core/config.h"
#include "examination/eventlist.h"

#include "caloric/testing/synthetic.h"
#include "scratchdir.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

namespace ex = zel::examination;
namespace cal = zel::caloric;

constexpr std::int32_t kSamples = 9000;
constexpr std::uint32_t kDay = 1797600000;

struct Day {
    zel::bench::ScratchDir scratch;
    ex::TestLocation where{scratch.Path() + "/", "KQWMRTZBALXHPEN"};
    Day() {
        ::setenv("TZ", "UTC0", 1);
        std::ofstream(scratch.Path() + "/zelcaloric.cfg")
            << "[LIST]\n0=Std\n[StdCOMPUTE]\n0=NOCOMPUTE,20\n1=COMPUTE,160\n";
        std::ofstream(scratch.Path() + "/zelmora.cfg") << "[CALORIC]\nfrequencyunit=30\n";
        zel::core::SetConfigDirectory(scratch.Path());
        const std::uint32_t irrigations[] = {ex::kRightWarm, ex::kLeftWarm, ex::kRightCold,
                                             ex::kLeftCold};
        const double peaks[] = {5.0, -3.0, -4.0, 6.0};  // units per sample
        for (int i = 0; i < 4; ++i) {
            std::vector<std::int16_t> h = cal::testing::Sawtooth(kSamples, {.peak = peaks[i]}),
                                      v(kSamples, 1500);
            ex::EventList list;
            list.AddEvent(0, 101, 0);
            list.AddEvent(0, 100, 0);
            list.AddEvent(1500, 102, 0);
            list.AddEvent(5000, 103, 0);
            list.AddEvent(5500, 102, 0);
            ex::CaloricTest t(where);
            t.header.signalFlags = ex::kRightEye | ex::kHorizontal;
            t.header.factorRightH = 0.05f;
            t.block.irrigation = irrigations[i];
            ex::SetFieldText(t.block.sequence, sizeof t.block.sequence, "Std");
            cal::SaveCaloricRecording(t, list, "Std", h, v, kSamples, std::nullopt,
                                      kDay + 600u * static_cast<std::uint32_t>(i));
        }
    }
};

void BM_OpenCaloricDay(benchmark::State& state) {
    static Day day;
    int found = 0, beats = 0;
    for (auto _ : state) {
        cal::CaloricAnalysis a;
        const bool opened = cal::OpenCaloricDay(a, day.where, std::nullopt);
        benchmark::DoNotOptimize(opened);
        found = beats = 0;
        for (int i = 0; i < cal::kIrrigations; ++i) {
            found += a.culminationFound[static_cast<std::size_t>(i)];
            beats += a.beats[static_cast<std::size_t>(i)].count;
        }
    }
    // What was opened: culminations found and beats detected over the four irrigations.
    state.counters["culminations"] = found;
    state.counters["beats"] = beats;
}
BENCHMARK(BM_OpenCaloricDay)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
