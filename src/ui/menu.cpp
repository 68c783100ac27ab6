#include "ui/menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QWidget>

namespace zel::ui {

MenuBar::MenuBar(const MenuTemplate& tmpl, QMenuBar* bar, CommandSink sink)
    : QObject(bar), m_name(tmpl.name), m_bar(bar), m_sink(std::move(sink)) {
    for (const MenuItemTemplate& p : tmpl.popups) {
        QMenu* m = bar->addMenu(QString::fromStdString(p.text));
        m_positions.push_back(m);
        Fill(m, p.items);
    }
}

QAction* MenuBar::MakeAction(QMenu* menu, const MenuItemTemplate& item) {
    QAction* a = menu->addAction(QString::fromStdString(item.text));
    const int id = item.id;
    a->setData(id);
    a->setProperty("zelChecked", false);
    connect(a, &QAction::triggered, this, [this, a, id] {
        // A Win32 item does not toggle itself: its check mark follows the state only.
        if (a->isCheckable()) a->setChecked(a->property("zelChecked").toBool());
        if (m_sink) m_sink(static_cast<std::uint32_t>(id));
    });
    m_actions[id] = a;
    return a;
}

void MenuBar::Fill(QMenu* menu, const std::vector<MenuItemTemplate>& items) {
    for (const MenuItemTemplate& it : items) {
        if (it.separator)
            menu->addSeparator();
        else if (it.popup)
            Fill(menu->addMenu(QString::fromStdString(it.text)), it.items);
        else
            MakeAction(menu, it);
    }
}

QAction* MenuBar::Action(int id) const {
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

bool MenuBar::HasItem(int id) const {
    return Action(id) != nullptr;
}

bool MenuBar::EnableItem(int id, bool enabled) {
    QAction* a = Action(id);
    if (!a) return false;
    a->setEnabled(enabled);
    return true;
}

bool MenuBar::IsItemEnabled(int id) const {
    QAction* a = Action(id);
    return a && a->isEnabled();
}

bool MenuBar::CheckItem(int id, bool checked) {
    QAction* a = Action(id);
    if (!a) return false;
    a->setCheckable(true);
    a->setProperty("zelChecked", checked);
    a->setChecked(checked);
    return true;
}

bool MenuBar::IsItemChecked(int id) const {
    QAction* a = Action(id);
    return a && a->isCheckable() && a->isChecked();
}

bool MenuBar::SetItemText(int id, const std::string& text) {
    QAction* a = Action(id);
    if (!a) return false;
    a->setText(QString::fromStdString(text));
    return true;
}

std::string MenuBar::ItemText(int id) const {
    QAction* a = Action(id);
    return a ? a->text().toStdString() : std::string();
}

bool MenuBar::RemoveItem(int id) {
    QAction* a = Action(id);
    if (!a) return false;
    m_actions.erase(id);
    if (auto* m = qobject_cast<QMenu*>(a->parent())) m->removeAction(a);
    delete a;
    return true;
}

int MenuBar::PositionCount() const {
    return static_cast<int>(m_positions.size());
}

void MenuBar::EnablePosition(int position, bool enabled) {
    if (QMenu* m = PositionMenu(position)) m->menuAction()->setEnabled(enabled);
}

bool MenuBar::IsPositionEnabled(int position) const {
    QMenu* m = PositionMenu(position);
    return m && m->menuAction()->isEnabled();
}

std::string MenuBar::PositionText(int position) const {
    QMenu* m = PositionMenu(position);
    return m ? m->title().toStdString() : std::string();
}

QMenu* MenuBar::PositionMenu(int position) const {
    if (position < 0 || position >= PositionCount()) return nullptr;
    return m_positions[static_cast<std::size_t>(position)];
}

std::vector<int> MenuBar::PositionItems(int position) const {
    std::vector<int> out;
    if (QMenu* m = PositionMenu(position))
        for (QAction* a : m->actions()) out.push_back(a->isSeparator() ? 0 : a->data().toInt());
    return out;
}

bool MenuBar::AppendItem(int position, const std::string& text, int id) {
    QMenu* m = PositionMenu(position);
    if (!m) return false;
    MakeAction(m, MenuItem(text, id));
    return true;
}

void MenuBar::Redraw() {
    m_bar->update();
}

bool MenuBar::Reachable(QAction* a) const {
    if (!a->isEnabled()) return false;
    for (QObject* p = a->parent(); p; p = p->parent()) {
        auto* m = qobject_cast<QMenu*>(p);
        if (m && !m->menuAction()->isEnabled()) return false;
    }
    return true;
}

bool MenuBar::IsReachable(int id) const {
    QAction* a = Action(id);
    return a && Reachable(a);
}

bool MenuBar::Trigger(int id) {
    QAction* a = Action(id);
    if (!a || !Reachable(a)) return false;
    a->trigger();
    return true;
}

void InstallAccelerators(QWidget* window, const std::vector<Accelerator>& table, CommandSink sink) {
    for (const Accelerator& acc : table) {
        auto* s = new QShortcut(acc.key, window);
        s->setContext(Qt::WindowShortcut);
        const int id = acc.id;
        QObject::connect(s, &QShortcut::activated, window, [sink, id] {
            if (sink) sink(static_cast<std::uint32_t>(id));
        });
    }
}

}  // namespace zel::ui
