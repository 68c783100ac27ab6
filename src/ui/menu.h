#pragma once
// Menu resources (a named tree of popups and items with command identifiers) and the menu
// bar built from one, reached by command identifier or by popup position as a Win32 menu is.

#include <QKeySequence>
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace zel::ui {

using CommandSink = std::function<void(std::uint32_t command)>;

struct MenuItemTemplate {
    std::string text;  // UTF-8; '&' marks the mnemonic, "\t" starts the accelerator hint
    int id = 0;        // 0 for a separator or a popup
    std::vector<MenuItemTemplate> items;  // a popup's items
    bool separator = false;
    bool popup = false;
};

inline MenuItemTemplate MenuItem(std::string text, int id) {
    return {std::move(text), id, {}, false, false};
}
inline MenuItemTemplate MenuSeparator() {
    return {{}, 0, {}, true, false};
}
inline MenuItemTemplate MenuPopup(std::string text, std::vector<MenuItemTemplate> items) {
    return {std::move(text), 0, std::move(items), false, true};
}

struct MenuTemplate {
    std::string name;
    std::vector<MenuItemTemplate> popups;  // the bar's positions 0, 1, ...
};

// An accelerator table: key combinations sending commands.
struct Accelerator {
    QKeySequence key;
    int id = 0;
};

class MenuBar : public QObject {
    Q_OBJECT
public:
    // Fills bar from the template; picking an enabled item sends its identifier to sink.
    MenuBar(const MenuTemplate& tmpl, QMenuBar* bar, CommandSink sink);

    const std::string& Name() const { return m_name; }
    QMenuBar* Bar() const { return m_bar; }

    bool HasItem(int id) const;
    bool EnableItem(int id, bool enabled);  // false when there is no such item
    bool IsItemEnabled(int id) const;
    bool CheckItem(int id, bool checked);
    bool IsItemChecked(int id) const;
    bool SetItemText(int id, const std::string& text);
    std::string ItemText(int id) const;
    bool RemoveItem(int id);

    int PositionCount() const;
    void EnablePosition(int position, bool enabled);
    bool IsPositionEnabled(int position) const;
    std::string PositionText(int position) const;
    QMenu* PositionMenu(int position) const;
    // Items of the popup at a position, in order (separators as id 0).
    std::vector<int> PositionItems(int position) const;
    // Appends an item to a popup (the result slots of the examinations).
    bool AppendItem(int position, const std::string& text, int id);

    // Menus repaint by themselves; kept for the callers that redraw after a change.
    void Redraw();
    // As if the user picked the item: false when it is absent, grey or under a grey popup.
    bool Trigger(int id);
    // The item exists, is enabled and every popup above it is too.
    bool IsReachable(int id) const;

private:
    QAction* Action(int id) const;
    QAction* MakeAction(QMenu* menu, const MenuItemTemplate& item);
    void Fill(QMenu* menu, const std::vector<MenuItemTemplate>& items);
    bool Reachable(QAction* action) const;

    std::string m_name;
    QMenuBar* m_bar = nullptr;
    CommandSink m_sink;
    std::vector<QMenu*> m_positions;
    std::map<int, QAction*> m_actions;
};

// Installs the table's keys on window (active while that window or one of its children has
// the focus; modal dialogs are windows of their own and never see them).
void InstallAccelerators(QWidget* window, const std::vector<Accelerator>& table, CommandSink sink);

}  // namespace zel::ui
