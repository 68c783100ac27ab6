// A database of 100 000 patients: listing it, filling the open dialog's sorted list, searching
// a prefix, and compacting it with 10 % of the records deleted (each with two files).

#include "patients/compaction.h"
#include "patients/database.h"

#include "randompatients.h"
#include "scratchdir.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace pat = zel::patients;
constexpr int kPatients = 100000;

struct Fixture {
    zel::bench::ScratchDir scratch;
    std::string dir = scratch.Path();
    pat::DatabaseLocation db;
    std::string image;  // the record file as built
    std::vector<std::string> deletedUniques;

    Fixture() {
        db = pat::SplitDatabasePath(dir + "/patients.bdm");
        image = zel::bench::RandomPatientImage(
            kPatients, 12345, [this](pat::PatientRecord& r, int i, const std::string& unique) {
                r.SetSex("-");
                r.state = i % 10 == 3 ? pat::kStateDeleted : pat::kStateNormal;
                r.created = r.modified = 1700000000u + static_cast<unsigned>(i);
                if (r.state == pat::kStateDeleted) deletedUniques.push_back(unique);
            });
        Restore(false);
    }
    void Restore(bool files) const {
        std::ofstream(db.path, std::ios::binary | std::ios::trunc) << image;
        if (!files) return;
        for (const std::string& u : deletedUniques) {
            std::ofstream(dir + "/" + u + ".CAL") << "c";
            std::ofstream(dir + "/" + u + ".cmt") << "c";
        }
    }
};

Fixture& Data() {
    static Fixture f;
    return f;
}

void BM_ListPatients(benchmark::State& state) {
    Fixture& f = Data();
    f.Restore(false);
    std::vector<pat::ListEntry> list;
    for (auto _ : state) {
        pat::ListPatients(f.db.path, list);
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["patients"] = static_cast<double>(list.size());
}
BENCHMARK(BM_ListPatients)->Unit(benchmark::kMillisecond);

void BM_SortedList(benchmark::State& state) {
    Fixture& f = Data();
    f.Restore(false);
    std::vector<pat::ListEntry> list;
    for (auto _ : state) {
        pat::ListPatients(f.db.path, list);
        pat::SortList(list);
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_SortedList)->Unit(benchmark::kMillisecond);

void BM_PrefixSearch(benchmark::State& state) {
    Fixture& f = Data();
    f.Restore(false);
    std::vector<pat::ListEntry> list;
    pat::ListPatients(f.db.path, list);
    pat::SortList(list);
    for (auto _ : state) benchmark::DoNotOptimize(pat::FindPrefix(list, "zzzzq"));
}
BENCHMARK(BM_PrefixSearch)->Unit(benchmark::kMillisecond);

void BM_Compaction10PercentDeleted(benchmark::State& state) {
    Fixture& f = Data();
    pat::CompactionObserver quiet;
    for (auto _ : state) {
        state.PauseTiming();
        f.Restore(true);
        state.ResumeTiming();
        pat::CompactionResult r = pat::CompactDatabase(f.db, quiet);
        if (r.removed != kPatients / 10) state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_Compaction10PercentDeleted)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
