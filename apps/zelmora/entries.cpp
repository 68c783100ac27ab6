// The entry operation of each subsystem, one line per subsystem. A subsystem that is not
// built yet has no line: its commands do nothing.
#include "entries.h"

#include "caloric/patientfileprint.h"
#include "caloric/ui/caloricui.h"
#include "console/ui/consolewindow.h"
#include "core/appstate.h"
#include "core/config.h"
#include "display/graph.h"
#include "examination/testdescriptor.h"
#include "examination/ui/infolister.h"
#include "nystagmus/tolerance.h"
#include "patients/database.h"
#include "patients/ui/filedialog.h"
#include "printing/ui/printalldialog.h"
#include "pursuit/ui/pursuit.h"
#include "results/ui/automationverbs.h"
#include "saccade/ui/saccade.h"
#include "shell/menuresource.h"
#include "shell/workstation.h"
#include "sim/control.h"
#include "sim/simulatedsource.h"
#include "spontaneous/ui/spontaneous.h"
#include "stimulation/digitalline.h"
#include "stimulation/ui/chaircalibdialog.h"
#include "stimulation/ui/virtuallabdock.h"
#include "ui/automation.h"
#include "ui/menu.h"

namespace zel::app {

using core::CommandOwner;

void RegisterCommandEntries(Services& s) {
    patients::ui::PatientManagement& management = s.patientManagement;
    s.entries.Set(CommandOwner::Patient,
                  [&management](std::uint32_t w) { management.PatientCommand(w); });
    s.hooks.closePatient = [&management] { management.ClosePatient(); };
    s.hooks.createSharedPens = &display::CreateSharedPens;
    s.entries.Set(CommandOwner::ChairCalibration, [](std::uint32_t) {
        stimulation::ChairCalibrationCommand(shell::MainWindowWidget());
    });
    // The console's O and N open the patient dialogs as the menu does.
    core::CommandEntries& entries = s.entries;
    s.entries.Set(CommandOwner::Console, [&entries](std::uint32_t) {
        console::ui::OpenConsole(shell::MainWindowWidget(),
                                 [&entries](std::uint32_t word) { entries.Route(word); });
    });
    RegisterExamination(s, CommandOwner::Spontaneous,
                        std::make_unique<spontaneous::ui::SpontaneousUi>());
    s.resultClosers.Add(&spontaneous::ui::CloseAllSpontaneous);
    spontaneous::ui::SetPrintServices(&s.printing);
    RegisterExamination(s, CommandOwner::Saccade, std::make_unique<saccade::ui::SaccadeUi>());
    s.resultClosers.Add(&saccade::ui::CloseAllSaccades);
    saccade::ui::SetPrintServices(&s.printing);
    RegisterExamination(s, CommandOwner::Pursuit, std::make_unique<pursuit::ui::PursuitUi>());
    s.resultClosers.Add(&pursuit::ui::CloseAllPursuit);
    pursuit::ui::SetPrintServices(&s.printing);
    stimulation::InstallVirtualLabDock(
        [] { return shell::MainWindowWidget(); },
        [] {
            return shell::MainMenu() ? shell::MainMenu()->PositionMenu(shell::kMenuFenetre)
                                     : nullptr;
        });
    // The boards' sources and the camera's spot lamp, before the start-up starts the boards.
    sim::RegisterSimulatedSource();
    const auto spotLamp = [](bool on) {
        stimulation::WriteSpotLamp(core::ConfigPath(core::kMainConfigFile), on);
    };
    s.acquisition.SetSpotLamp(spotLamp);
    s.videoCalibration.SetSpotLamp(spotLamp);
    video::ui::InstallGrabberHooks(s.hooks);

    auto caloric = std::make_unique<caloric::ui::CaloricUi>(s.prompts.get(), &s.printing);
    // The VIRTUAL irrigator irrigates the ear of the test, at its temperature.
    caloric->CaloricRecordingHooks().prepareIrrigator = [](const examination::CaloricBlock& b) {
        const bool left =
            b.irrigation == examination::kLeftWarm || b.irrigation == examination::kLeftCold;
        sim::Control().SetIrrigator(left ? sim::Ear::Left : sim::Ear::Right,
                                    static_cast<float>(b.temperature));
    };
    RegisterExamination(s, CommandOwner::Caloric, std::move(caloric));
    // Closing the patient closes its open caloric days.
    s.resultClosers.Add([] {
        for (int slot = 0; slot < examination::kResultSlotCount; ++slot)
            caloric::ui::CloseCaloricAnalysis(slot);
    });
    video::ui::InstallVideoCalibration(s.videoCalibration, s.entries, s.hooks);
    examination::ui::EyeCalibrationEntry& calibration = s.eyeCalibration;
    s.entries.Set(CommandOwner::EyeCalibration,
                  [&calibration](std::uint32_t w) { calibration.Command(w); });
    RegisterCommonExaminations(s);
}

void RegisterCommonExaminations(Services& s) {
    static const std::pair<CommandOwner, examination::TestType> kExaminations[] = {
        {CommandOwner::Caloric, examination::TestType::Caloric},
        {CommandOwner::Spontaneous, examination::TestType::Spontaneous},
        {CommandOwner::Pendular, examination::TestType::Pendular},
        {CommandOwner::Saccade, examination::TestType::Saccade},
        {CommandOwner::Pursuit, examination::TestType::Pursuit}};
    for (const auto& [owner, type] : kExaminations)
        if (!s.entries.Has(owner))
            RegisterExamination(s, owner, std::make_unique<examination::ui::CommonUi>(type));
}

examination::ui::ExaminationEntry& RegisterExamination(
    Services& s, CommandOwner owner, std::unique_ptr<examination::ui::ExaminationUi> ui) {
    auto& entry = *s.examinations.emplace_back(
        std::make_unique<examination::ui::ExaminationEntry>(std::move(ui), s.acquisition));
    s.entries.Set(owner, [&entry](std::uint32_t w) { entry.Command(w); });
    return entry;
}

void InstallWorkstationServices(Services& s, QWidget* mainWindow) {
    s.printSystem.InstallMessageBoxNotifier(mainWindow);
    s.printing.system = &s.printSystem;
    // Without an open patient the record left behind by the last one is not printed.
    s.printing.patient = [] {
        if (!core::TestFlag(core::PatientOpen)) return printing::PatientIdentity{};
        const patients::PatientRecord& r = patients::CurrentPatient().record;
        return printing::PatientIdentity{r.Name(), r.FirstName(), r.Birth(), r.Sex()};
    };
    InstallPatientFilePrinting(s, mainWindow);
    nystagmus::LoadToleranceSettings(nystagmus::CurrentToleranceSettings());
}

void InstallPatientFilePrinting(Services& s, QWidget* mainWindow) {
    caloric::RegisterPatientFilePrint(s.filePrinters);
    printing::PrintAllHost host;
    host.services = s.printing;
    host.printers = &s.filePrinters;
    host.resultCounter = [](char sign) { shell::ResultCounter(sign); };
    printing::PrintSystem* system = &s.printSystem;
    host.okBeep = [system] { system->Beep(); };
    host.finished = printing::ui::PrintAllFailureBox(mainWindow);
    s.printAll.SetHost(std::move(host));
    printing::PrintAllRunner& runner = s.printAll;
    s.patientManagement.SetPrintCommands(
        [&runner] {
            const std::string cfg = core::ConfigPath(core::kMainConfigFile);
            // The command is greyed while a job runs; a second one would wait for nothing.
            if (runner.Running() || !core::TestFlag(core::PatientOpen)) return;
            if (!printing::ui::ShowPrintAllDialog(shell::MainWindowWidget(), cfg)) return;
            runner.Start(examination::CurrentTestLocation(), printing::ReadPrintAllKeys(cfg));
        },
        [] {
            printing::ui::ShowPrintConfigDialog(shell::MainWindowWidget(),
                                                core::ConfigPath(core::kMainConfigFile));
        });
}

shell::InfoTree::TestLister RecordedTestLister() {
    return examination::ui::InfoTestLister();
}

void RegisterAutomationVerbs(ui::Automation& automation) {
    patients::ui::AddFileDialogVerb(automation);
    console::ui::AddConsoleVerbs(automation);
    results::ui::AddDataMouseVerbs(automation);
    stimulation::AddVirtualLabVerbs(automation);
}

}  // namespace zel::app
