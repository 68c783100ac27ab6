#pragma once
// The workstation: its start-up and shutdown, and the access other subsystems have to the
// main window, its menus, its client area and the information window.

#include "core/layout.h"
#include "platform/sysinfo.h"
#include "shell/infotree.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QMdiSubWindow;
class QWidget;

namespace zel::core {
class CommandEntries;
struct ErrorReport;
struct ShellHooks;
}  // namespace zel::core

namespace zel::ui {
class ClientArea;
class GuiErrorPresenter;
class MenuBar;
}  // namespace zel::ui

namespace zel::shell {

class MainWindow;

// The process-wide main window (null before it exists and after it is gone).
MainWindow* TheMainWindow();
QWidget* MainWindowWidget();
// Where child windows go (trace, result and live windows): ui::ClientArea::CreateChild.
ui::ClientArea* ChildWindowParent();
ui::MenuBar* MainMenu();
InfoTree* TheInfoTree();

// Sends a command word to the main window: at once on the main thread, queued from others.
void PostCommand(std::uint32_t word);

// The menu-state operations, for the subsystems that change what the menus show.
void ApplyPatientMenuState();
void GreyMenusForAcquisition();
void RestoreMenusAfterAcquisition();
int ResultCounter(char sign);  // '+', '-', '*'
void HideInfoWindow();
int ActivateChild(QMdiSubWindow* child);
// The information window's patient lines (patient management).
void ShowPatient(const PatientSummary& patient);
void ResetPatient();
void ShowDatabase(const std::string& directory, const std::string& name);

// Grabber boards and inputs by eye (0 left, 1 right) and mounting (0 goggles, 1 helmet,
// 2 free field), from [CARD] and [SIGNAL].
struct GrabberTables {
    int board[2][3] = {};
    int input[2][3] = {};
};
const GrabberTables& Grabbers();

struct StartOptions {
    bool showIntro = true;                         // DLGINTRO
    std::optional<platform::MemoryStatus> memory;  // tests give their own figures
    bool raisePriority = true;
    InfoTree::TestLister testLister;  // the recorded tests of the information window
};

// The one workstation of the process. The composition root owns the command entries and the
// hooks it calls (tests their own) and keeps them alive while the workstation lives.
class Workstation {
public:
    Workstation(const core::CommandEntries& entries, const core::ShellHooks& hooks);
    ~Workstation();
    Workstation(const Workstation&) = delete;
    Workstation& operator=(const Workstation&) = delete;

    // Registers the window classes, creates and shows the main window maximised. False when
    // that fails.
    bool CreateMainWindow();
    void InitApplication(const std::string& commandLine, const StartOptions& options = {});
    void ShutdownApplication();

    MainWindow* Window() const { return m_window.get(); }
    ui::GuiErrorPresenter& Presenter() const { return *m_presenter; }

private:
    const core::CommandEntries& m_entries;
    const core::ShellHooks& m_hooks;
    std::unique_ptr<ui::GuiErrorPresenter> m_presenter;
    std::unique_ptr<MainWindow> m_window;
    QMetaObject::Connection m_idle;
};

// The current database of this run is the patient database's (patients::CurrentDatabase()):
// start-up sets it from [DATABASE] current or the d option.

// What a critical report does to the workstation (core::SetCriticalErrorHandler): the process
// ends at once with exit code 0; the shutdown sequence does not run.
[[noreturn]] void EndAfterCriticalError(const core::ErrorReport& report);

// Resets the process-wide state of the shell that tests touch (state word, database, tables).
void ResetShellState();

}  // namespace zel::shell
