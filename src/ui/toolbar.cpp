#include "ui/toolbar.h"

#include "ui/dialog.h"

#include <QAction>
#include <QToolButton>

namespace zel::ui {

ButtonBar::ButtonBar(const ToolBarTemplate& tmpl, CommandSink sink, QWidget* parent)
    : QToolBar(parent), m_sink(std::move(sink)) {
    setObjectName(QString::fromStdString(tmpl.bitmap));
    setMovable(false);
    setIconSize(QSize(kToolButtonSize, kToolButtonSize));
    QPixmap strip;
    std::string file = FindImage(tmpl.bitmap);
    if (!file.empty()) strip.load(QString::fromStdString(file));
    int picture = 0;
    for (const ToolButtonTemplate& b : tmpl.buttons) {
        if (b.id == 0) {
            addSeparator();
            continue;
        }
        auto* button = new QToolButton(this);
        button->setObjectName(QString::number(b.id));
        button->setToolTip(QString::fromStdString(b.tip));
        button->setFixedSize(kToolButtonSize + 6, kToolButtonSize + 6);
        button->setIconSize(QSize(kToolButtonSize, kToolButtonSize));
        QRect cell(picture * kToolButtonSize, 0, kToolButtonSize, kToolButtonSize);
        ++picture;
        if (!strip.isNull() && strip.width() >= cell.right() + 1) {
            button->setIcon(QIcon(strip.copy(cell)));
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        } else {
            button->setText(QString::fromStdString(b.tip));
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        }
        button->setCheckable(b.check);
        const int id = b.id;
        const bool check = b.check;
        connect(button, &QToolButton::clicked, this, [this, button, id, check] {
            // The state, not the click, decides how a check button shows (idle update).
            if (check) button->setChecked(button->property("zelPressed").toBool());
            if (m_sink) m_sink(static_cast<std::uint32_t>(id));
        });
        addWidget(button);
        m_buttons[id] = button;
    }
}

QToolButton* ButtonBar::Button(int id) const {
    auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

void ButtonBar::SetChecked(int id, bool pressed) {
    if (QToolButton* b = Button(id)) {
        b->setProperty("zelPressed", pressed);
        b->setChecked(pressed);
    }
}

bool ButtonBar::IsChecked(int id) const {
    QToolButton* b = Button(id);
    return b && b->isChecked();
}

void ButtonBar::EnableButton(int id, bool enabled) {
    if (QToolButton* b = Button(id)) b->setEnabled(enabled);
}

bool ButtonBar::IsButtonEnabled(int id) const {
    QToolButton* b = Button(id);
    return b && b->isEnabled();
}

bool ButtonBar::Click(int id) {
    QToolButton* b = Button(id);
    if (!b || !b->isEnabled()) return false;
    b->click();
    return true;
}

}  // namespace zel::ui
