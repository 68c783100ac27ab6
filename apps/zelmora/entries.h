#pragma once

#include "shell/infotree.h"

class QWidget;

namespace zel::ui {
class Automation;
}

namespace zel::app {

// Registers the entry operation of every subsystem built into the workstation.
void RegisterCommandEntries();
// Adds the automation verbs of the subsystems (file-dialog, ...).
void RegisterAutomationVerbs(ui::Automation& automation);
// Once the main window exists and before the start-up: the print system with its message
// box over mainWindow, the patient of the page headers, the nystagmus tolerances.
void InstallWorkstationServices(QWidget* mainWindow);
// Who lists the open patient's recorded tests in the information window.
shell::InfoTree::TestLister RecordedTestLister();

}  // namespace zel::app
