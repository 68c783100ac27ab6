#pragma once

namespace zel::ui {
class Automation;
}

namespace zel::app {

// Registers the entry operation of every subsystem built into the workstation.
void RegisterCommandEntries();
// Adds the automation verbs of the subsystems (file-dialog, ...).
void RegisterAutomationVerbs(ui::Automation& automation);

}  // namespace zel::app
