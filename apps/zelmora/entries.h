#pragma once
// The workstation's composition root: the services it owns and the entry operations it
// registers, one line per subsystem.

#include "core/commands.h"
#include "examination/ui/examinationentry.h"
#include "examination/ui/eyecalibrationentry.h"
#include "patients/ui/patientmanagement.h"
#include "patients/ui/workstationhost.h"
#include "platform/audio.h"
#include "printing/patientfile.h"
#include "printing/printpage.h"
#include "printing/ui/qtprinter.h"
#include "shell/infotree.h"
#include "ui/audioplayer.h"
#include "video/ui/calibrationwindow.h"
#include "video/ui/workstationhost.h"

#include <memory>
#include <vector>

class QWidget;

namespace zel::ui {
class Automation;
}

namespace zel::app {

// Made in main before the workstation and destroyed after it; the subsystems get what they
// need of it as they are registered.
struct Services {
    core::CommandEntries entries;
    core::ShellHooks hooks;
    patients::ui::ResultClosers resultClosers;  // each examination adds its own
    patients::ui::PatientManagement patientManagement{
        patients::ui::WorkstationPatientHost(resultClosers)};
    video::ui::WorkstationHost acquisition;  // the host the examinations start it with
    video::ui::VideoCalibrationEntry videoCalibration;
    printing::QtPrintSystem printSystem;
    printing::PrintServices printing;  // what print jobs are given
    // Each examination registers its print-out of a patient file here.
    printing::PatientFilePrinters filePrinters;
    // "Imprimer Dossier...": its thread, joined before the print system goes.
    printing::PrintAllRunner printAll;
    // The caloric sequence's prompts, for the examinations that play them.
    std::unique_ptr<platform::AudioPlayer> prompts = ui::CreateAudioPlayer();
    // The entry of each examination registered with RegisterExamination.
    std::vector<std::unique_ptr<examination::ui::ExaminationEntry>> examinations;
    // The Calibrage menu, its recording and its resolution window.
    examination::ui::EyeCalibrationEntry eyeCalibration{acquisition};
};

// The entry of an examination: its life cycle with its windows, recording through the
// workstation's acquisition, for the commands of owner.
examination::ui::ExaminationEntry& RegisterExamination(
    Services& services, core::CommandOwner owner,
    std::unique_ptr<examination::ui::ExaminationUi> ui);

// Registers the entry operation and the hooks of every subsystem built into the workstation.
void RegisterCommandEntries(Services& services);
// Each examination registered by no line of its own records, saves and opens with the life
// cycle's common behaviour. Runs last in RegisterCommandEntries.
void RegisterCommonExaminations(Services& services);
// Adds the automation verbs of the subsystems (file-dialog, ...).
void RegisterAutomationVerbs(ui::Automation& automation);
// Once the main window exists and before the start-up: the print system with its message
// box over mainWindow, the patient of the page headers, the nystagmus tolerances.
void InstallWorkstationServices(Services& services, QWidget* mainWindow);
// "Imprimer Dossier..." and "Configurer l'impression...": the dialogs and the print-all job
// with the print-outs the examinations registered in services.filePrinters.
void InstallPatientFilePrinting(Services& services, QWidget* mainWindow);
// Who lists the open patient's recorded tests in the information window.
shell::InfoTree::TestLister RecordedTestLister();

}  // namespace zel::app
