#pragma once

namespace zel::app {

// Registers the entry operation of every subsystem built into the workstation.
void RegisterCommandEntries();

}  // namespace zel::app
