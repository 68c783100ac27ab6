#pragma once
// Starting external programs without waiting for them; where the running program lives.

#include <string>
#include <vector>

namespace zel::platform {

// Starts argv[0] (looked up in PATH) with its arguments, detached: the caller does not wait
// and no zombie is left. No shell is involved, so no argument is ever interpreted.
bool StartDetached(const std::vector<std::string>& argv);

// The text editor command: the setting when not empty, else $VISUAL, $EDITOR, then xdg-open.
// The setting and the variables may carry arguments separated by blanks.
std::vector<std::string> EditorCommand(const std::string& setting);

// Opens path in the text editor without waiting.
bool StartTextEditor(const std::string& path, const std::string& setting);

// The directory of the running program's executable (symbolic links resolved), without a
// trailing '/'; empty when the system cannot tell.
std::string ProgramDirectory();

}  // namespace zel::platform
