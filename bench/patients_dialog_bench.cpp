// The open dialog's list with 100 000 patients: reading, sorting and filling the list box.

#include "patients/database.h"
#include "patients/ui/patientdialogs.h"

#include "randompatients.h"
#include "scratchdir.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace pat = zel::patients;

// Made once for the program, removed at its end.
const zel::bench::ScratchDir& Database() {
    static const zel::bench::ScratchDir dir;
    static const bool written = [] {
        std::ofstream(dir.Path() + "/patients.bdm", std::ios::binary)
            << zel::bench::RandomPatientImage(100000, 54321,
                                              [](pat::PatientRecord& r, int, const std::string&) {
                                                  r.state = pat::kStateNormal;
                                              });
        return true;
    }();
    (void)written;
    return dir;
}

void BM_OpenDialogFilled(benchmark::State& state) {
    const std::string path = Database().Path() + "/patients.bdm";
    for (auto _ : state) {
        std::vector<pat::ListEntry> list;
        pat::ListPatients(path, list);
        pat::SortList(list);
        pat::ui::LoadPatientDialog dlg(nullptr, "patients", std::move(list));
        dlg.ShowModeless();
        dlg.EndDialog(2);
    }
}
BENCHMARK(BM_OpenDialogFilled)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qargc = 1;
    QApplication app(qargc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
