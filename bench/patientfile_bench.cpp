// A whole patient file to PDF: one test of each examination (four caloric irrigations of
// three minutes, two-minute pendular, spontaneous, saccade and pursuit tests) read, printed and
// written as one PDF with its title and bookmarks. Goal: under 3 s on one core.
//
// The examinations register their own print-outs; where one is not built into this tree the
// benchmark prints that type's stored trace as strips, the bulk of every print-out.
#include "scratchdir.h"

#include "examination/testfiles.h"
#include "printing/patientfile.h"
#include "printing/tracestrips.h"
#include "printing/ui/qtprinter.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

using namespace zel;
using examination::TestType;

constexpr const char* kUnique = "KQWMRTZBALXHPEN";
constexpr std::uint32_t kNoon = 984398400;

QGuiApplication& App() {
    static int argc = 1;
    static char name[] = "bench_patientfile";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

void SaveTest(const examination::TestLocation& where, TestType type, int seconds,
              std::uint32_t irrigation, std::uint32_t when) {
    auto d = examination::CreateTestDescriptor(type, where);
    if (auto* c = dynamic_cast<examination::CaloricTest*>(d.get()))
        c->block.irrigation = irrigation;
    const std::size_t n = static_cast<std::size_t>(seconds) * 50;
    std::vector<std::int16_t> h(n), v(n);
    for (std::size_t i = 0; i < n; ++i) {
        // A nystagmus-like saw tooth over a slow drift, in tracker units.
        h[i] = static_cast<std::int16_t>(3000 + 400 * std::sin(i / 400.0) + 8 * double(i % 60));
        v[i] = static_cast<std::int16_t>(2500 + 100 * std::sin(i / 90.0));
    }
    d->header.sampleCount = static_cast<std::uint32_t>(n);
    d->header.signalFlags = examination::kRightEye | examination::kHorizontal;
    d->header.factorRightH = 0.05f;
    examination::SaveTest(*d, {h.data(), v.data(), nullptr, nullptr, n}, {}, when);
}

std::string StripsOfTheTrace(printing::PrintPage& page, const printing::ChosenTests& c) {
    for (const auto& t : c.tests) {
        examination::TraceData trace;
        if (!examination::LoadTrace(*t, trace)) return "trace illisible";
        const auto& s = trace.rightH;
        printing::PrintTraceStrips(
            page, s, static_cast<int>(s.size()), examination::Info(c.type).signalRange,
            printing::PatientFileTypeName(c.type), "", "", t->header.factorRightH);
    }
    return {};
}

void BM_PatientFileToPdf(benchmark::State& state) {
    App();
    bench::ScratchDir dir;
    const examination::TestLocation where{dir.Path() + "/", kUnique};
    for (std::uint32_t irr : {examination::kRightWarm, examination::kLeftWarm,
                              examination::kRightCold, examination::kLeftCold})
        SaveTest(where, TestType::Caloric, 180, irr, kNoon + irr * 600);
    for (TestType t :
         {TestType::Pendular, TestType::Spontaneous, TestType::Saccade, TestType::Pursuit})
        SaveTest(where, t, 120, 0, kNoon);

    printing::PatientFilePrinters printers;
    for (TestType t : printing::kPatientFileOrder) printers.Register(t, StripsOfTheTrace);
    printing::QtPrintSystem system;
    const std::string pdf = dir.Path() + "/file.pdf";
    system.SetForcedPdfPath(pdf);
    system.SetNotifier([](const std::string&, int) {});
    printing::PrintAllHost host;
    host.services = {&system, [] { return printing::PatientIdentity{"Dupont", "Jean", "", ""}; }};
    host.printers = &printers;
    int pages = 0;
    for (auto _ : state) {
        const printing::PatientFileResult r = printing::RunPrintAll(host, where, {});
        if (r.Failures() || !r.outlineError.empty()) state.SkipWithError("not printed");
        pages = r.pages;
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_PatientFileToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
