// A patient with 500 tests spread over the six types: listing them all, and the information
// window's listing of its four types; a one-hour recording of both eyes (180 000 samples in
// each of four arrays): reading its trace, and saving it whole.

#include "examination/testfiles.h"
#include "examination/testlisting.h"

#include "scratchdir.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

namespace ex = zel::examination;

constexpr int kTests = 500;
constexpr std::uint32_t kHour = 50 * 3600;
constexpr std::uint32_t kBothEyes = ex::kLeftEye | ex::kRightEye | ex::kHorizontal | ex::kVertical;

struct Fixture {
    zel::bench::ScratchDir scratch;
    ex::TestLocation where{scratch.Path() + "/", "KQWMRTZBALXHPEN"};
    ex::TestLocation hour{scratch.Path() + "/", "HOURHOURHOURHOU"};
    std::vector<std::int16_t> samples = std::vector<std::int16_t>(kHour);

    Fixture() {
        ::setenv("TZ", "UTC0", 1);
        for (int i = 0; i < kTests; ++i) {
            const ex::TestType type = ex::kAllTestTypes[i % 6];
            auto d = ex::CreateTestDescriptor(type, where);
            d->header.sampleCount = 1500 + static_cast<std::uint32_t>(i);
            d->header.signalFlags = ex::kRightEye | ex::kHorizontal;
            d->header.SetSuffix(ex::kSuffixChars[(i / 6) % ex::kSuffixCount]);
            ex::AppendTestHeader(*d, 1700000000u + static_cast<std::uint32_t>(i));
        }
        for (std::uint32_t i = 0; i < kHour; ++i)
            samples[i] = static_cast<std::int16_t>(1500 + (i * 7) % 600);
        ex::CaloricTest d(hour);
        d.header.sampleCount = kHour;
        d.header.signalFlags = kBothEyes;
        const std::int16_t* s = samples.data();
        ex::SaveTest(d, {s, s, s, s, kHour}, {}, 1700000000u);
    }
};

Fixture& Data() {
    static Fixture f;
    return f;
}

void BM_ListFiveHundredTests(benchmark::State& state) {
    Fixture& f = Data();
    for (auto _ : state) {
        std::size_t n = 0;
        for (ex::TestType t : ex::kAllTestTypes) n += ex::ListTests(t, f.where).size();
        if (n != kTests) state.SkipWithError("not every test listed");
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * kTests);
}
BENCHMARK(BM_ListFiveHundredTests)->Unit(benchmark::kMillisecond);

// The information window's four types, with the descriptions and items of each test.
void BM_ListTestsForTheInformationWindow(benchmark::State& state) {
    Fixture& f = Data();
    for (auto _ : state) {
        std::size_t n = 0;
        for (ex::TestType t : {ex::TestType::Caloric, ex::TestType::Pendular,
                               ex::TestType::Spontaneous, ex::TestType::Saccade})
            n += ex::ListTestsForDisplay(t, f.where).size();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ListTestsForTheInformationWindow)->Unit(benchmark::kMillisecond);

void BM_ReadOneHourTwoEyeTrace(benchmark::State& state) {
    Fixture& f = Data();
    ex::CaloricTest d(f.hour);
    if (ex::FindTestBySuffix(d, '0') != ex::TestFileStatus::Ok) state.SkipWithError("no test");
    ex::TraceData trace;
    for (auto _ : state) {
        if (!ex::LoadTrace(d, trace) || trace.leftV[kHour - 1] != f.samples[kHour - 1])
            state.SkipWithError("trace not read back");
        benchmark::DoNotOptimize(trace.leftV.data());
    }
    state.SetBytesProcessed(state.iterations() * 8 * static_cast<std::int64_t>(kHour));
}
BENCHMARK(BM_ReadOneHourTwoEyeTrace)->Unit(benchmark::kMillisecond);

// Suffix, trace flushed to disk, header entry: one type's 36 saves, then it starts again.
void BM_SaveOneHourTwoEyeTrace(benchmark::State& state) {
    Fixture& f = Data();
    zel::bench::ScratchDir dir;
    ex::TestLocation where{dir.Path() + "/", "SAVESAVESAVESAV"};
    int saved = 0;
    for (auto _ : state) {
        if (saved++ % ex::kSuffixCount == 0) {
            state.PauseTiming();
            std::filesystem::remove_all(dir.Path());
            std::filesystem::create_directories(dir.Path());
            state.ResumeTiming();
        }
        ex::CaloricTest d(where);
        d.header.sampleCount = kHour;
        d.header.signalFlags = kBothEyes;
        const std::int16_t* s = f.samples.data();
        if (ex::SaveTest(d, {s, s, s, s, kHour}, {}, 1700000000u) != ex::TestFileStatus::Ok)
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(state.iterations() * 8 * static_cast<std::int64_t>(kHour));
}
BENCHMARK(BM_SaveOneHourTwoEyeTrace)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
