#pragma once
// Starting external programs without waiting for them; where the running program lives.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zel::platform {

// Starts argv[0] (looked up in PATH) with its arguments, detached: the caller does not wait
// and no zombie is left. No shell is involved, so no argument is ever interpreted.
bool StartDetached(const std::vector<std::string>& argv);

// Runs argv (looked up in PATH, no shell) and returns what it writes on its standard output,
// at most maxBytes; nothing when it cannot be started or does not end with status 0.
std::optional<std::string> RunForOutput(const std::vector<std::string>& argv,
                                        std::size_t maxBytes = 4096);

// The text editor commands to try, in order: the setting when not empty; on a desktop, its
// text editor (xdg-open, when the desktop names a default for text/plain); then $VISUAL and
// $EDITOR, in a terminal window (x-terminal-emulator) when a desktop has one. The setting and
// the variables may carry arguments separated by blanks. Empty: no editor at all.
std::vector<std::vector<std::string>> EditorCommands(const std::string& setting);

// Opens path in the first editor that starts, without waiting; false when none did.
bool StartTextEditor(const std::string& path, const std::string& setting);

// The directory of the running program's executable (symbolic links resolved), without a
// trailing '/'; empty when the system cannot tell.
std::string ProgramDirectory();

}  // namespace zel::platform
