#pragma once
// An optional capability of a device shown in a dialog control.

#include <string>
#include <string_view>

namespace zel::ui {

class Dialog;

// Reads the key as text (at most 39 characters, default "0"): a value other than "0" is shown
// in the control, which is enabled; "0" or an absent key disables the control.
void ShowKeyInControl(std::string_view section, std::string_view key, const std::string& path,
                      Dialog& dialog, int controlId);

}  // namespace zel::ui
