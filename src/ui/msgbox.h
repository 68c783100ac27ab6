#pragma once
// Message boxes: a caption, a text, an icon and a set of buttons; the answer is the identifier
// of the button pressed (IdOk, IdCancel, IdYes, IdNo of dialog.h).

#include <string>

class QWidget;

namespace zel::ui {

enum MessageBoxType : unsigned {
    MbOk = 0x0,
    MbOkCancel = 0x1,
    MbYesNoCancel = 0x3,
    MbYesNo = 0x4,
    MbIconStop = 0x10,
    MbIconQuestion = 0x20,
    MbIconExclamation = 0x30,
    MbIconInformation = 0x40,
    MbSetForeground = 0x10000,
};

// Modal box owned by owner (none: a box of its own on the screen). Texts are UTF-8; "\r" and
// "\r\n" break lines as "\n" does. Must run on the main thread.
int MessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned type);

// The box's object name, by which automation finds it.
inline constexpr const char* kMessageBoxName = "msgbox";

}  // namespace zel::ui
