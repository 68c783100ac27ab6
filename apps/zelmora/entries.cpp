// The entry operation of each subsystem, one line per subsystem. A subsystem that is not
// built yet has no line: its commands do nothing.
#include "entries.h"

#include "patients/ui/filedialog.h"
#include "patients/ui/workstationhost.h"
#include "shell/commands.h"
#include "shell/workstation.h"
#include "stimulation/chaircalibdialog.h"
#include "stimulation/virtuallabdock.h"
#include "ui/automation.h"
#include "video/ui/workstationhost.h"

namespace zel::app {

using shell::CommandOwner;
using shell::SetCommandEntry;

void RegisterCommandEntries() {
    SetCommandEntry(CommandOwner::Patient, &patients::ui::PatientCommand);
    shell::Hooks().closePatient = &patients::ui::ClosePatient;
    SetCommandEntry(CommandOwner::ChairCalibration, [](std::uint32_t) {
        stimulation::ChairCalibrationCommand(shell::MainWindowWidget());
    });
    stimulation::InstallVirtualLabDock([] { return shell::MainWindowWidget(); });
    video::ui::InstallGrabberHooks();
}

void RegisterAutomationVerbs(ui::Automation& automation) {
    patients::ui::AddFileDialogVerb(automation);
}

}  // namespace zel::app
