#pragma once
// The platform's open-file and save-file dialogs as the patient commands use them.

#include <optional>
#include <string>

class QWidget;

namespace zel::ui {
class Automation;
}

namespace zel::patients::ui {

struct FileRequest {
    bool save = false;
    std::string title;
    std::string filterName;  // "Base de données Zelmora"
    std::string pattern;     // "*.bdm"
    std::string initialName;
    std::string initialDirectory;
    std::string defaultExtension;  // without the dot
};

// The chosen path, or nothing when cancelled. The directory must exist; a file that does not
// exist yet is created only after the user agrees.
std::optional<std::string> RunFileDialog(QWidget* owner, const FileRequest& request);

// The dialog's object name, by which automation finds it.
inline constexpr const char* kFileDialogName = "filedialog";

// Adds the verb "file-dialog PATH|CANCEL": waits for a file dialog and chooses PATH in it, or
// cancels it.
void AddFileDialogVerb(zel::ui::Automation& automation);

}  // namespace zel::patients::ui
