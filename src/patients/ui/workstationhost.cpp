#include "patients/ui/workstationhost.h"

#include "core/config.h"
#include "shell/shelldialogs.h"
#include "shell/workstation.h"

#include <QWidget>

#include <vector>

namespace zel::patients::ui {
namespace {

std::vector<std::function<void()>>& Closers() {
    static std::vector<std::function<void()>> closers;
    return closers;
}

}  // namespace

void AddResultCloser(std::function<void()> closer) {
    Closers().push_back(std::move(closer));
}

PatientUiHost WorkstationPatientHost() {
    PatientUiHost host;
    host.mainWindow = [] { return shell::MainWindowWidget(); };
    host.showPatient = [](const Patient& p) {
        std::string created = TimeText(p.record.created);
        if (!created.empty() && created.back() == '\n') created.pop_back();
        shell::ShowPatient({p.record.Name(), p.record.FirstName(), p.record.Sex(), p.record.Birth(),
                            p.record.Unique(), created});
    };
    host.resetPatient = [] { shell::ResetPatient(); };
    host.applyPatientMenuState = [] { shell::ApplyPatientMenuState(); };
    host.closeResults = [] {
        for (const auto& close : Closers()) close();
    };
    host.databaseSelected = [](const std::string&) {
        const DatabaseLocation& db = CurrentDatabase();
        const bool makeDefault =
            shell::RunIntroDialog(shell::MainWindowWidget(), db.name, db.directory);
        shell::ShowDatabase(db.directory, db.name);
        if (makeDefault)
            core::WriteStringKey("DATABASE", "current", db.path,
                                 core::ConfigPath(core::kMainConfigFile));
    };
    return host;
}

PatientManagement& WorkstationPatients() {
    static PatientManagement management(WorkstationPatientHost());
    return management;
}

void PatientCommand(std::uint32_t word) {
    WorkstationPatients().PatientCommand(word);
}

void ClosePatient() {
    WorkstationPatients().ClosePatient();
}

}  // namespace zel::patients::ui
