// A database of 100 000 patients: listing it, filling the open dialog's sorted list, searching
// a prefix, and compacting it with 10 % of the records deleted (each with two files).

#include "patients/compaction.h"
#include "patients/database.h"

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
    std::string dir;
    pat::DatabaseLocation db;
    std::string image;  // the record file as built
    std::vector<std::string> deletedUniques;

    Fixture() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zelbench.XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
        db = pat::SplitDatabasePath(dir + "/patients.bdm");
        std::mt19937 gen(12345);
        std::uniform_int_distribution<int> letter(0, 25);
        image.resize(static_cast<std::size_t>(kPatients) * pat::kRecordSize);
        for (int i = 0; i < kPatients; ++i) {
            pat::PatientRecord r;
            std::string name, first, unique;
            for (int k = 0; k < 8; ++k) name += static_cast<char>('A' + letter(gen));
            for (int k = 0; k < 6; ++k) first += static_cast<char>('a' + letter(gen));
            for (int k = 0; k < 15; ++k) unique += static_cast<char>('A' + letter(gen));
            r.SetName(name);
            r.SetFirstName(first);
            r.SetUnique(unique);
            r.SetSex("-");
            r.state = i % 10 == 3 ? pat::kStateDeleted : pat::kStateNormal;
            r.created = r.modified = 1700000000u + static_cast<unsigned>(i);
            if (r.state == pat::kStateDeleted) deletedUniques.push_back(unique);
            std::memcpy(image.data() + static_cast<std::size_t>(i) * pat::kRecordSize, &r,
                        pat::kRecordSize);
        }
        Restore(false);
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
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
