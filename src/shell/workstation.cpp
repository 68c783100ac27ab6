#include "shell/workstation.h"

#include "core/appstate.h"
#include "core/commands.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/startupcheck.h"
#include "patients/database.h"
#include "platform/sync.h"
#include "platform/sysinfo.h"
#include "shell/mainwindow.h"
#include "shell/menuresource.h"
#include "shell/shelldialogs.h"
#include "ui/childwindow.h"
#include "ui/errorpresenter.h"
#include "ui/menu.h"
#include "ui/msgbox.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QScreen>
#include <QThread>

#include <atomic>
#include <cstdio>

#include <unistd.h>

namespace zel::shell {
namespace {

// Read by worker threads (ResultCounter, PostCommand); set before they exist.
std::atomic<MainWindow*> g_window{nullptr};
GrabberTables g_grabbers;

}  // namespace

MainWindow* TheMainWindow() {
    return g_window;
}
QWidget* MainWindowWidget() {
    return g_window;
}
ui::ClientArea* ChildWindowParent() {
    MainWindow* w = g_window;
    return w ? w->Client() : nullptr;
}
ui::MenuBar* MainMenu() {
    MainWindow* w = g_window;
    return w ? w->Menu() : nullptr;
}
InfoTree* TheInfoTree() {
    MainWindow* w = g_window;
    return w ? w->Info() : nullptr;
}

void PostCommand(std::uint32_t word) {
    MainWindow* w = g_window;
    if (!w) return;
    if (QThread::currentThread() == w->thread())
        w->OnCommand(word);
    else
        QMetaObject::invokeMethod(
            w, [w, word] { w->OnCommand(word); }, Qt::QueuedConnection);
}

void ApplyPatientMenuState() {
    if (MainWindow* w = g_window) w->ApplyPatientMenuState();
}
void GreyMenusForAcquisition() {
    if (MainWindow* w = g_window) w->GreyMenusForAcquisition();
}
void RestoreMenusAfterAcquisition() {
    if (MainWindow* w = g_window) w->RestoreMenusAfterAcquisition();
}
int ResultCounter(char sign) {
    MainWindow* w = g_window;
    return w ? w->ResultCounter(sign) : 0;
}
void HideInfoWindow() {
    if (MainWindow* w = g_window) w->HideInfoWindow();
}
int ActivateChild(QMdiSubWindow* child) {
    MainWindow* w = g_window;
    return w ? w->ActivateChild(child) : 1;
}
void ShowPatient(const PatientSummary& patient) {
    if (InfoTree* t = TheInfoTree()) t->ShowPatient(patient);
}
void ResetPatient() {
    if (InfoTree* t = TheInfoTree()) t->ResetPatient();
}
void ShowDatabase(const std::string& directory, const std::string& name) {
    if (InfoTree* t = TheInfoTree()) t->ShowDatabase(directory, name);
}

const GrabberTables& Grabbers() {
    return g_grabbers;
}
void EndAfterCriticalError(const core::ErrorReport&) {
    std::fflush(nullptr);
    ::_exit(0);
}

void ResetShellState() {
    core::ResetAppState();
    g_grabbers = {};
    patients::SetCurrentDatabase("");
    ui::WindowClasses().Clear();
}

Workstation::Workstation(const core::CommandEntries& entries, const core::ShellHooks& hooks)
    : m_entries(entries), m_hooks(hooks), m_presenter(std::make_unique<ui::GuiErrorPresenter>()) {
    core::SetErrorPresenter(m_presenter.get());
}

Workstation::~Workstation() {
    QObject::disconnect(m_idle);
    m_presenter->Detach();
    core::SetErrorPresenter(nullptr);
    if (g_window.load() == m_window.get()) g_window = nullptr;
    m_window.reset();
    ui::WindowClasses().Unregister("orv205");
    ui::WindowClasses().Unregister("View");
}

bool Workstation::CreateMainWindow() {
    if (!ui::WindowClasses().Register("orv205")) return false;
    if (!ui::WindowClasses().Register("View")) return false;
    m_window = std::make_unique<MainWindow>(m_entries, m_hooks);
    g_window = m_window.get();
    m_presenter->SetOwner(m_window.get());
    // Without a window manager a maximise request is not honoured: take the screen first.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_window->setGeometry(screen->availableGeometry());
    m_window->showMaximized();
    // The idle update runs whenever the loop has nothing left to do.
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) {
        MainWindow* w = m_window.get();
        m_idle = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, w,
                                  [w] { w->IdleMenuUpdate(); });
    }
    return true;
}

void Workstation::InitApplication(const std::string& commandLine, const StartOptions& options) {
    MainWindow* w = m_window.get();
    ui::MenuBar* menu = w->Menu();
    const std::string cfg = core::ConfigPath(core::kMainConfigFile);

    core::ContinueSwitch() = core::ReadIntKey("ERROR", "onerrorcontinue", 0, cfg);

    w->CreateInfoTree();
    w->Info()->SetTestLister(options.testLister);
    const patients::DatabaseLocation& database = patients::CurrentDatabase();
    w->Info()->FillInitialTree(database.directory, database.name);

    const platform::MemoryStatus mem =
        options.memory ? *options.memory : platform::QueryMemoryStatus();
    for (const core::MemoryWarning& m : core::MemoryWarnings(mem))
        ui::MessageBox(nullptr, m.text, "Warning", ui::MbOk | ui::MbIconInformation);

    if (m_hooks.createSharedPens) m_hooks.createSharedPens();

    core::ClearFlags(core::PatientOpen);
    core::SetFlags(core::MenuRefresh);
    w->ApplyPatientMenuState();

    if (core::EqualsNoCase(core::ReadStringKey("SYSTEM", "type", "mono", 39, cfg), "bi"))
        core::SetFlags(core::Binocular);
    else
        core::ClearFlags(core::Binocular);

    struct Mounting {
        const char* key;
        std::uint64_t present;
        int videoItem, calibItem;
    };
    static const Mounting kMountings[] = {
        {"glasses", core::GogglesPresent, core::kCmdVideoGoggles, core::kCmdCalibGoggles},
        {"freefield", core::FreeFieldPresent, core::kCmdVideoFreeField, core::kCmdCalibFreeField},
        {"helmet", core::HelmetPresent, core::kCmdVideoHelmet, core::kCmdCalibHelmet}};
    for (const Mounting& m : kMountings) {
        if (core::EqualsNoCase(core::ReadStringKey("SYSTEM", m.key, "off", 39, cfg), "on")) {
            core::SetFlags(m.present);
        } else {
            menu->RemoveItem(m.videoItem);
            menu->RemoveItem(m.calibItem);
        }
    }

    std::string db = core::ReadStringKey("DATABASE", "current", "", 99, cfg);
    std::string forRun = core::GetCommandOption(commandLine, 'd');
    if (!forRun.empty()) db = forRun;
    patients::SetCurrentDatabase(db);
    if (options.showIntro) {
        bool makeDefault = RunIntroDialog(w, database.name, database.directory);
        w->Info()->ShowDatabase(database.directory, database.name);
        if (makeDefault) core::WriteStringKey("DATABASE", "current", database.path, cfg);
    }

    static const int kDeviceItems[4] = {core::kCmdDevice0, core::kCmdDevice1, core::kCmdDevice2,
                                        core::kCmdDevice3};
    for (int i = 0; i < 4; ++i) {
        std::string title =
            core::ReadStringKey("CALIBRATION", "device_title_" + std::to_string(i), "off", 39, cfg);
        if (core::EqualsNoCase(title, "off")) {
            for (int j = i; j < 4; ++j) menu->RemoveItem(kDeviceItems[j]);
            break;
        }
        menu->SetItemText(kDeviceItems[i], title);
    }

    // Goggles, helmet, free field: the table order; keys g, h, f.
    static const std::pair<std::uint64_t, char> kTables[] = {
        {core::GogglesPresent, 'g'}, {core::HelmetPresent, 'h'}, {core::FreeFieldPresent, 'f'}};
    for (int m = 0; m < 3; ++m) {
        if (!core::TestFlag(kTables[m].first)) continue;
        for (int eye = 0; eye < 2; ++eye) {
            std::string key = std::string(1, kTables[m].second) + (eye == 0 ? "l" : "r");
            g_grabbers.board[eye][m] = core::ReadIntKey("CARD", key, 0, cfg);
            g_grabbers.input[eye][m] = core::ReadIntKey("SIGNAL", key, 0, cfg);
        }
    }

    if (core::TestFlag(core::GogglesPresent))
        core::SetMenuFlags(core::GogglesSelected);
    else if (core::TestFlag(core::FreeFieldPresent))
        core::SetMenuFlags(core::FreeFieldSelected);
    else if (core::TestFlag(core::HelmetPresent))
        core::SetMenuFlags(core::HelmetSelected);
    core::SetMenuFlags(core::RightEyeSelected | core::HorizontalSelected |
                       core::CalibDevice0Selected);

    if (m_hooks.startGrabbers) m_hooks.startGrabbers();

    // A higher priority needs rights the operator may not have; the start goes on without,
    // and says so once. The acquisition's time-critical thread would be refused as well.
    if (options.raisePriority) {
        if (!platform::RaiseProcessPriority())
            platform::NotePriorityRefused("the high priority of the workstation");
        if (!platform::PriorityAllowed(platform::ThreadPriority::TimeCritical))
            platform::NotePriorityRefused("the time-critical priority of the acquisition thread");
        if (platform::PriorityRefused()) w->Info()->RefreshSystem();
    }
}

void Workstation::ShutdownApplication() {
    if (m_hooks.stopGrabbers) m_hooks.stopGrabbers();
}

}  // namespace zel::shell
