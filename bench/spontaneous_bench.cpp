// The spontaneous result windows on a 10-minute recording (30 000 samples): opening its results
// (test found, trace and zones read, beats detected, figures, both windows made and the trace
// painted once), and what one zone drag costs (zones applied, figures, one paint of the trace
// window). Single thread.
#include "examination/testfiles.h"
#include "examination/zonefile.h"
#include "results/editing.h"
#include "spontaneous/positions.h"
#include "spontaneous/ui/spontaneous.h"
#include "spontaneous/ui/windows.h"

#include "scratchdir.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

namespace ex = zel::examination;
namespace spo = zel::spontaneous;

constexpr std::size_t kSamples = 30000;

// A right-beating nystagmus of about 8 degrees a second at 48 units a degree, 1.3 beats a
// second (some 780 beats: the beat list holds 1024): slow phases of 30 to 45 samples, quick
// returns of 2 to 3, tracker noise of about one unit.
std::vector<std::int16_t> Nystagmus() {
    std::mt19937 rng(16);
    std::uniform_int_distribution<int> slow(30, 45), fast(2, 3);
    std::normal_distribution<double> noise(0.0, 0.8);
    std::vector<std::int16_t> x;
    double pos = 2000.0;
    while (x.size() < kSamples) {
        const int s = slow(rng), f = fast(rng);
        for (int k = 0; k < s && x.size() < kSamples; ++k, pos += 7.7)
            x.push_back(static_cast<std::int16_t>(std::lround(pos + noise(rng))));
        for (int k = 0; k < f && x.size() < kSamples; ++k, pos -= 7.7 * s / f)
            x.push_back(static_cast<std::int16_t>(std::lround(pos + noise(rng))));
    }
    return x;
}

struct Stored {
    Stored() {
        where = {dir.Path() + "/", "KQWMRTZBALXHPEN"};
        ex::SpontaneousTest t(where);
        t.header.sampleCount = kSamples;
        t.header.signalFlags = ex::kRightEye | ex::kHorizontal;
        t.header.factorRightH = 1.0f / 48.0f;
        spo::SetPosition(t.block, "Spontané *");
        const std::vector<std::int16_t> s = Nystagmus();
        const std::vector<std::int16_t> v(kSamples, 1500);
        ex::SaveTest(
            t, {s.data(), v.data(), nullptr, nullptr, kSamples},
            [](const ex::TestDescriptor& d) {
                ex::ZoneList z;
                ex::AddZone(z, 1000, 25000);
                return ex::WriteZoneFile(z, d.location, ".NZ", d.header.SuffixChar());
            },
            984398400);
        suffix = t.header.SuffixChar();
    }
    zel::bench::ScratchDir dir;
    ex::TestLocation where;
    char suffix = '0';
};

std::unique_ptr<spo::ui::SpontaneousResultSet> Open(const Stored& stored) {
    auto r = std::make_unique<spo::ui::SpontaneousResultSet>();
    auto t = std::make_unique<ex::SpontaneousTest>(stored.where);
    ex::FindTestBySuffix(*t, stored.suffix);
    r->slot = 0;
    r->signalFlags = ex::kRightEye | ex::kHorizontal;
    r->SetTest(std::move(t));
    zel::results::LoadResultSet(*r);
    spo::AnalyseSpontaneous(*r, zel::nystagmus::ToleranceSettings{});
    return r;
}

void BM_OpenResultsOfTenMinutes(benchmark::State& state) {
    const Stored stored;
    for (auto _ : state) {
        auto r = Open(stored);
        spo::ui::NystSpontWindow trace(*r);
        spo::ui::ReportSpontWindow report(*r);
        trace.resize(800, 600);
        report.resize(600, 400);
        benchmark::DoNotOptimize(trace.Picture().constBits());
        state.counters["beats"] = r->beats.count;
    }
}
BENCHMARK(BM_OpenResultsOfTenMinutes)->Unit(benchmark::kMillisecond);

void BM_RepaintAfterZoneDrag(benchmark::State& state) {
    const Stored stored;
    auto r = Open(stored);
    spo::ui::NystSpontWindow trace(*r);
    trace.resize(800, 600);
    trace.Picture();
    int k = 0;
    for (auto _ : state) {
        // What the window does when the button is released: the zone, the beats in it, the
        // figures, and the repaint of the trace.
        zel::results::DropZone(r->zones, 100 + (k++ % 50), 600);
        zel::results::ApplyZones(r->beats, r->zones);
        spo::ComputeSpontaneousResults(*r);
        benchmark::DoNotOptimize(trace.Picture().constBits());
    }
}
BENCHMARK(BM_RepaintAfterZoneDrag)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
