#include "ui/keyincontrol.h"

#include "core/config.h"
#include "ui/dialog.h"

namespace zel::ui {

void ShowKeyInControl(std::string_view section, std::string_view key, const std::string& path,
                      Dialog& dialog, int controlId) {
    std::string value = core::ReadStringKey(section, key, "0", 39, path);
    if (value != "0") {
        dialog.SetItemText(controlId, value);
        dialog.EnableItem(controlId, true);
    } else {
        dialog.EnableItem(controlId, false);
    }
}

}  // namespace zel::ui
