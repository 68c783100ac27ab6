// The entry operation of each subsystem, one line per subsystem. A subsystem that is not
// built yet has no line: its commands do nothing.
#include "entries.h"

#include "core/appstate.h"
#include "core/commands.h"
#include "display/graph.h"
#include "nystagmus/tolerance.h"
#include "patients/database.h"
#include "patients/ui/filedialog.h"
#include "patients/ui/workstationhost.h"
#include "printing/printpage.h"
#include "printing/ui/qtprinter.h"
#include "shell/workstation.h"
#include "stimulation/ui/chaircalibdialog.h"
#include "stimulation/ui/virtuallabdock.h"
#include "ui/automation.h"
#include "video/ui/calibrationwindow.h"
#include "video/ui/workstationhost.h"

namespace zel::app {

using core::CommandOwner;
using core::SetCommandEntry;

void RegisterCommandEntries() {
    SetCommandEntry(CommandOwner::Patient, &patients::ui::PatientCommand);
    core::Hooks().closePatient = &patients::ui::ClosePatient;
    core::Hooks().createSharedPens = &display::CreateSharedPens;
    SetCommandEntry(CommandOwner::ChairCalibration, [](std::uint32_t) {
        stimulation::ChairCalibrationCommand(shell::MainWindowWidget());
    });
    stimulation::InstallVirtualLabDock([] { return shell::MainWindowWidget(); });
    video::ui::InstallGrabberHooks();
    SetCommandEntry(CommandOwner::VideoCalibration, &video::ui::VideoCalibrationCommand);
    video::ui::InstallVideoCalibration();
}

void InstallWorkstationServices(QWidget* mainWindow) {
    static printing::QtPrintSystem printSystem;
    printSystem.InstallMessageBoxNotifier(mainWindow);
    printing::SetPrintSystem(&printSystem);
    // Without an open patient the record left behind by the last one is not printed.
    printing::SetPatientSource([] {
        if (!core::TestFlag(core::PatientOpen)) return printing::PatientIdentity{};
        const patients::PatientRecord& r = patients::CurrentPatient().record;
        return printing::PatientIdentity{r.Name(), r.FirstName(), r.Birth(), r.Sex()};
    });
    nystagmus::LoadToleranceSettings(nystagmus::CurrentToleranceSettings());
}

void RegisterAutomationVerbs(ui::Automation& automation) {
    patients::ui::AddFileDialogVerb(automation);
}

}  // namespace zel::app
