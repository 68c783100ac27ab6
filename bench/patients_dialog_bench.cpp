// The open dialog's list with 100 000 patients: reading, sorting and filling the list box.

#include "patients/database.h"
#include "patients/ui/patientdialogs.h"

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

std::string MakeDatabase() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zelbench.XXXXXX").string();
    std::string dir = ::mkdtemp(tmpl.data());
    std::mt19937 gen(54321);
    std::uniform_int_distribution<int> letter(0, 25);
    std::string image(100000 * pat::kRecordSize, '\0');
    for (int i = 0; i < 100000; ++i) {
        pat::PatientRecord r;
        std::string name, first, unique;
        for (int k = 0; k < 8; ++k) name += static_cast<char>('A' + letter(gen));
        for (int k = 0; k < 6; ++k) first += static_cast<char>('a' + letter(gen));
        for (int k = 0; k < 15; ++k) unique += static_cast<char>('A' + letter(gen));
        r.SetName(name);
        r.SetFirstName(first);
        r.SetUnique(unique);
        r.state = pat::kStateNormal;
        std::memcpy(image.data() + static_cast<std::size_t>(i) * pat::kRecordSize, &r,
                    pat::kRecordSize);
    }
    std::ofstream(dir + "/patients.bdm", std::ios::binary) << image;
    return dir;
}

void BM_OpenDialogFilled(benchmark::State& state) {
    static const std::string dir = MakeDatabase();
    const std::string path = dir + "/patients.bdm";
    for (auto _ : state) {
        std::vector<pat::ListEntry> list;
        pat::ListPatients(path, list);
        pat::SortList(list);
        pat::ui::LoadPatientDialog dlg(nullptr, "patients", std::move(list));
        dlg.ShowModeless();
        dlg.EndDialog(2);
    }
    std::filesystem::remove_all(dir);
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
