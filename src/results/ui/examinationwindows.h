#pragma once
// What opening and closing a result set does in the workstation, for one examination: the
// open-result counter, the slot's item in the examination's popup of the main menu, the
// window classes (registered with the first open result set, unregistered with the last),
// the result windows as child windows of the main window, and the tiling after an opening.

#include "results/resultset.h"

#include <QPointer>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class QMdiSubWindow;
class QWidget;

namespace zel::results::ui {

struct ExaminationSpec {
    int menuPosition = 0;                         // the examination's popup in the main menu
    std::uint32_t slotCommands[kSlotCount] = {};  // the slot items' commands
    std::vector<std::string> classes;             // trace windows first
};

enum class WindowKind { Trace, Report, Plot };

class ExaminationWindows {
public:
    explicit ExaminationWindows(ExaminationSpec examination);

    // Steps 1, 2 and 4 of an opening: counter, menu item (not print-only), the classes when
    // this is the examination's only open result set with windows.
    void Opened(const ResultSet& set);
    // Steps 1 to 3 of a closing; the caller closes the windows and saves the zones.
    void Closed(const ResultSet& set);
    // Result sets with windows now open.
    int OpenCount() const { return m_open; }
    bool ClassesRegistered() const;

    // A visible child window of the main window at (0, 0): trace windows 800 × 600, the
    // others 600 × 400, titled with the slot prefix and the window's title, on top.
    QMdiSubWindow* CreateWindow(const ResultSet& set, const std::string& className,
                                const std::string& title, WindowKind kind, QWidget* content) const;
    // "Mosaïque" after the default windows of an opening.
    static void TileWindows();

    // The slot whose item a command is, or -1.
    int SlotOfCommand(std::uint32_t word) const;

private:
    ExaminationSpec m_examination;
    int m_open = 0;
};

// Closes a child window holding content, if it is still there.
void CloseChildOf(QWidget* content);

// The end of a closing, after Closed: the windows of the result set go, whole child windows
// included, before the record they refer to; then its zones are saved. Nothing for a result
// set opened for printing only.
void CloseResultWindows(ResultSet& set, std::initializer_list<QWidget*> windows);

}  // namespace zel::results::ui
