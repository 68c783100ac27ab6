// The virtual patient must integrate a field (20 ms at its 1 ms step) far faster than the
// camera renders one; a missing entry point must cost no more than a test of a pointer.
#include "sim/control.h"
#include "sim/patient.h"
#include "stimulation/device.h"

#include <benchmark/benchmark.h>

namespace {

void BM_PatientFieldPursuit(benchmark::State& state) {
    zel::sim::LabControl lab;
    zel::sim::TargetMotion m;
    m.kind = zel::sim::TargetKind::Pursuit;
    m.amplitude = 30.0f;
    m.period = 2.5f;
    lab.SetTarget(m);
    zel::sim::VirtualPatient p(zel::sim::PatientParameters{}, lab);
    double t = 0.0;
    for (auto _ : state) {
        t += 0.020;
        benchmark::DoNotOptimize(p.EyeAt(t));
    }
}
BENCHMARK(BM_PatientFieldPursuit);

void BM_PatientFieldCaloric(benchmark::State& state) {
    zel::sim::LabControl lab;
    lab.StartIrrigation(0.0);
    zel::sim::VirtualPatient p(zel::sim::PatientParameters{}, lab);
    double t = 60.0;
    p.EyeAt(t);
    for (auto _ : state) {
        t += 0.020;
        benchmark::DoNotOptimize(p.EyeAt(t));
    }
}
BENCHMARK(BM_PatientFieldCaloric);

void BM_MissingEntryCall(benchmark::State& state) {
    zel::stimulation::StimulatorDevice device;  // nothing loaded: every entry is missing
    for (auto _ : state) benchmark::DoNotOptimize(device.Call(zel::stimulation::Entry::readval));
}
BENCHMARK(BM_MissingEntryCall);

}  // namespace

BENCHMARK_MAIN();
