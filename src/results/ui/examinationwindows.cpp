#include "results/ui/examinationwindows.h"

#include "core/commandids.h"
#include "core/commands.h"
#include "display/testinfo.h"
#include "shell/workstation.h"
#include "ui/childwindow.h"
#include "ui/dialog.h"
#include "ui/menu.h"

#include <QIcon>
#include <QMdiSubWindow>

namespace zel::results::ui {

ExaminationWindows::ExaminationWindows(ExaminationSpec examination)
    : m_examination(std::move(examination)) {}

void ExaminationWindows::Opened(const ResultSet& set) {
    shell::ResultCounter('+');
    if (set.printOnly) return;
    if (zel::ui::MenuBar* menu = shell::MainMenu();
        menu && set.FirstTest() && set.slot >= 0 && set.slot < kSlotCount)
        menu->AppendItem(m_examination.menuPosition,
                         SlotPrefix(set.slot) + display::DescribeTest(set.FirstTest()->header),
                         static_cast<int>(m_examination.slotCommands[set.slot]));
    if (++m_open == 1)
        for (const std::string& c : m_examination.classes) zel::ui::WindowClasses().Register(c);
}

void ExaminationWindows::Closed(const ResultSet& set) {
    shell::ResultCounter('-');
    if (set.printOnly) return;
    if (zel::ui::MenuBar* menu = shell::MainMenu(); menu && set.slot >= 0 && set.slot < kSlotCount)
        menu->RemoveItem(static_cast<int>(m_examination.slotCommands[set.slot]));
    if (m_open > 0 && --m_open == 0)
        for (const std::string& c : m_examination.classes) zel::ui::WindowClasses().Unregister(c);
}

bool ExaminationWindows::ClassesRegistered() const {
    for (const std::string& c : m_examination.classes)
        if (!zel::ui::WindowClasses().Exists(c)) return false;
    return !m_examination.classes.empty();
}

QMdiSubWindow* ExaminationWindows::CreateWindow(const ResultSet& set, const std::string& className,
                                                const std::string& title, WindowKind kind,
                                                QWidget* content) const {
    zel::ui::ClientArea* area = shell::ChildWindowParent();
    if (!area) {
        // No workstation (a test of the window alone): a window of its own.
        content->setObjectName(QString::fromStdString(className));
        content->setWindowTitle(QString::fromStdString(set.slotPrefix + title));
        content->show();
        return nullptr;
    }
    zel::ui::ChildWindowSpec child;
    child.className = className;
    child.title = set.slotPrefix + title;
    child.width = kind == WindowKind::Trace ? 800 : 600;
    child.height = kind == WindowKind::Trace ? 600 : 400;
    QMdiSubWindow* sub = area->CreateChild(child, content);
    const std::string icon =
        zel::ui::FindImage(kind == WindowKind::Trace ? "icon135.png" : "icon138.png");
    if (!icon.empty()) sub->setWindowIcon(QIcon(QString::fromStdString(icon)));
    shell::ActivateChild(sub);
    return sub;
}

void ExaminationWindows::TileWindows() {
    shell::PostCommand(core::kCmdTile);
}

int ExaminationWindows::SlotOfCommand(std::uint32_t word) const {
    for (int k = 0; k < kSlotCount; ++k)
        if (m_examination.slotCommands[k] == core::CommandId(word)) return k;
    return -1;
}

void CloseChildOf(QWidget* content) {
    if (!content) return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(content->parentWidget())) {
        sub->close();
        return;
    }
    content->close();
    content->deleteLater();
}

void CloseResultWindows(ResultSet& set, std::initializer_list<QWidget*> windows) {
    if (set.printOnly) return;
    for (QWidget* w : windows) {
        if (!w) continue;
        QWidget* frame = w->parentWidget() ? w->parentWidget() : w;
        delete frame;
    }
    SaveResultZones(set);
}

}  // namespace zel::results::ui
