#pragma once
// Button bars of 48 x 48 pictures: a strip image holds one picture per button, in button
// order; separators take no picture. Check buttons stay pressed until their state clears.

#include "ui/menu.h"

#include <QToolBar>

#include <map>
#include <string>
#include <vector>

class QToolButton;

namespace zel::ui {

inline constexpr int kToolButtonSize = 48;

struct ToolButtonTemplate {
    int id = 0;  // 0: separator
    bool check = false;
    std::string tip;  // UTF-8 tool tip, also the text shown when the picture is missing
};

struct ToolBarTemplate {
    std::string bitmap;  // strip file under resources/images, e.g. "bitmap103.png"
    std::vector<ToolButtonTemplate> buttons;
};

class ButtonBar : public QToolBar {
    Q_OBJECT
public:
    ButtonBar(const ToolBarTemplate& tmpl, CommandSink sink, QWidget* parent = nullptr);

    QToolButton* Button(int id) const;
    // Shows a check button pressed or released (no command is sent).
    void SetChecked(int id, bool pressed);
    bool IsChecked(int id) const;
    void EnableButton(int id, bool enabled);
    bool IsButtonEnabled(int id) const;
    // As if clicked: false when absent or grey.
    bool Click(int id);

private:
    std::map<int, QToolButton*> m_buttons;
    CommandSink m_sink;
};

}  // namespace zel::ui
