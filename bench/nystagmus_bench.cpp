// Nystagmus detection on a one-hour recording (180 000 samples at 50 per second).
#include "core/config.h"
#include "core/errors.h"
#include "nystagmus/detect.h"
#include "sim/control.h"
#include "sim/patient.h"
#include "video/acquisition.h"

#include "scratchdir.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace zel::nystagmus;

// A vestibular nystagmus in tracker units: slow phases of 12 to 30 samples at 1.5 to 4 units a
// sample, quick returns of 3 to 6 samples, a slow drift of the mean position, and tracker noise
// of about one unit.
std::vector<std::int16_t> Recording(std::size_t n, double beatsPerSecond) {
    std::mt19937 rng(20261218);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, 0.7);
    std::vector<std::int16_t> x;
    x.reserve(n);
    double pos = 0.0;
    const double period = 50.0 / beatsPerSecond;
    while (x.size() < n) {
        const int slow = static_cast<int>(period * (0.6 + 0.8 * u(rng)));
        const int fast = 3 + static_cast<int>(4 * u(rng));
        const double speed = 1.5 + 2.5 * u(rng);
        const double drift = 200.0 * std::sin(static_cast<double>(x.size()) / 9000.0);
        for (int k = 0; k < slow && x.size() < n; ++k, pos += speed)
            x.push_back(static_cast<std::int16_t>(std::lround(pos + drift + noise(rng))));
        const double back = speed * slow / fast;
        for (int k = 0; k < fast && x.size() < n; ++k, pos -= back)
            x.push_back(static_cast<std::int16_t>(std::lround(pos + drift + noise(rng))));
    }
    return x;
}

// The virtual patient's spontaneous nystagmus in darkness, sampled at 50 per second as the
// virtual camera films it (8 ms exposure, 6 pixels a degree, eighths of a pixel, straight ahead
// 2120 units from the tracking box's edge) and smoothed as the acquisition smooths it; a blink
// is no measurement, held by the smoothing.
std::vector<std::int16_t> VirtualPatientRecording(std::size_t n, double spv) {
    zel::sim::PatientParameters p;
    p.spontaneousSpv = spv;
    zel::sim::LabControl control;
    zel::sim::VirtualPatient patient(p, control);
    std::vector<std::int16_t> x(n);
    std::int32_t published = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The camera's 8 ms exposure before the field's time.
        double h = 0.0;
        bool blink = false;
        for (int k = 8; k >= 0; --k) {
            const zel::sim::EyeState e = patient.EyeAt(static_cast<double>(i) * 0.020 - k * 0.001);
            h += e.horizontalDeg / 9.0;
            blink = blink || e.blink;
        }
        const auto raw = blink ? 0 : static_cast<std::int32_t>(std::lround(2120.0 + 48.0 * h));
        published = zel::video::SmoothAxis(published, raw);
        x[i] = static_cast<std::int16_t>(published);
    }
    return x;
}

class Silent : public zel::core::ErrorPresenter {
public:
    void Present(const zel::core::ErrorReport&) override { ++reports; }
    long reports = 0;
};

// Reports (the list overflow of a long recording) go to a counter; their code is written to a
// scratch configuration directory.
struct Quiet {
    Quiet() {
        zel::core::SetConfigDirectory(dir.Path().empty() ? "/tmp" : dir.Path());
        zel::core::SetErrorPresenter(&presenter);
        zel::core::ContinueSwitch() = 1;
    }
    zel::bench::ScratchDir dir;
    Silent presenter;
};

void Run(benchmark::State& state, const std::vector<std::int16_t>& x, std::uint32_t fusion) {
    static Quiet quiet;
    ToleranceSettings s;
    s.fusion = fusion;
    NystagmusList list;
    for (auto _ : state) {
        DetectNystagmus(x.data(), static_cast<std::int32_t>(x.size()), list, s);
        benchmark::DoNotOptimize(list.count);
    }
    state.counters["beats"] = list.count;
    state.counters["samples/s"] = benchmark::Counter(static_cast<double>(x.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

void Detect(benchmark::State& state, double beatsPerSecond, std::uint32_t fusion) {
    Run(state, Recording(180000, beatsPerSecond), fusion);
}

void DetectVirtualPatient(benchmark::State& state, double spv) {
    Run(state, VirtualPatientRecording(180000, spv), 1);
}

// 0.25 beat a second stays within the list's 1024 beats over the hour; 2.5 a second (a strong
// caloric response) fills it, and the call then includes the one overflow report.
BENCHMARK_CAPTURE(Detect, Hour_0_25Hz, 0.25, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Detect, Hour_2_5Hz, 2.5, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Detect, Hour_2_5Hz_FusionOff, 2.5, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DetectVirtualPatient, Hour_5DegPerSecond, 5.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DetectVirtualPatient, Hour_30DegPerSecond, 30.0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
