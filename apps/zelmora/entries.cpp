// The entry operation of each subsystem, one line per subsystem. A subsystem that is not
// built yet has no line: its commands do nothing.
#include "entries.h"

#include "shell/commands.h"

namespace zel::app {

using shell::CommandOwner;
using shell::SetCommandEntry;

void RegisterCommandEntries() {
    // SetCommandEntry(CommandOwner::Patient, &patients::PatientCommand);
}

}  // namespace zel::app
