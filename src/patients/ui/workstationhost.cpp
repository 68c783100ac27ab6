#include "patients/ui/workstationhost.h"

#include "core/config.h"
#include "shell/shelldialogs.h"
#include "shell/workstation.h"

#include <QWidget>

namespace zel::patients::ui {

void ResultClosers::Add(std::function<void()> closer) {
    m_closers.push_back(std::move(closer));
}

void ResultClosers::CloseAll() const {
    for (const auto& close : m_closers) close();
}

PatientUiHost WorkstationPatientHost(const ResultClosers& closers) {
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
    host.closeResults = [&closers] { closers.CloseAll(); };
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

}  // namespace zel::patients::ui
