#include "workstation_fixture.h"

#include "common/qtapp.h"
#include "core/appstate.h"
#include "core/config.h"
#include "core/errors.h"
#include "platform/profile.h"
#include "shell/mainwindow.h"
#include "ui/menu.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QTreeWidget>

namespace zel::testing {

WorkstationTest::WorkstationTest() {
    TestApp();
    // A quit of an earlier test leaves every later event loop returning at once; a turn of
    // the application's own loop clears that.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    shell::ResetShellState();
    core::SetConfigDirectory(m_dir.Path(), "test");
    m_host.mainWindow = [this]() -> QWidget* { return m_station ? m_station->Window() : nullptr; };
    m_host.sendCommand = [](std::uint32_t word) { shell::PostCommand(word); };
    m_host.pickMenu = [](int id) { return shell::MainMenu() && shell::MainMenu()->Trigger(id); };
    m_host.quit = [this](int code) {
        m_quitCode = code;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    };
}

WorkstationTest::~WorkstationTest() {
    m_station.reset();
    shell::ResetShellState();
    core::SetConfigDirectory("/etc/zelmora");
}

void WorkstationTest::Start(const std::string& config, const std::string& commandLine,
                            std::vector<std::string> script, bool intro) {
    m_dir.Write("zelmora.cfg", config);
    m_station = std::make_unique<shell::Workstation>(m_entries, m_hooks);
    ASSERT_TRUE(m_station->CreateMainWindow());
    if (intro && script.empty()) script = {"dialog DLGINTRO", "press 1"};
    ui::Automation a(m_host, m_log);
    a.SetScript(script);
    a.Start();
    shell::StartOptions options;
    options.showIntro = intro;
    options.memory = platform::MemoryStatus{10, 8ULL << 30};
    options.raisePriority = false;
    m_station->InitApplication(commandLine, options);
    a.RunUntilFinished();
    ASSERT_FALSE(a.Failed()) << a.Failure();
    shell::TheMainWindow()->IdleMenuUpdate();
}

bool WorkstationTest::Run(const std::vector<std::string>& script) {
    ui::Automation a(m_host, m_log);
    a.SetScript(script);
    a.Start();
    a.RunUntilFinished();
    m_failure = a.Failure();
    return !a.Failed();
}

shell::MainWindow& WorkstationTest::Window() const {
    return *m_station->Window();
}

std::string WorkstationTest::Cfg(const std::string& section, const std::string& key) const {
    return platform::GetPrivateProfileString(section, key, "<absent>", 199,
                                             m_dir.File("zelmora.cfg"));
}

QStringList WorkstationTest::Children(QTreeWidgetItem* item) {
    QStringList out;
    if (!item) return out;
    for (int i = 0; i < item->childCount(); ++i) out << item->child(i)->text(0);
    return out;
}

QTreeWidgetItem* WorkstationTest::TreeRoot() const {
    return shell::TheInfoTree()->Tree()->invisibleRootItem();
}

QTreeWidgetItem* WorkstationTest::Find(QTreeWidgetItem* under, const QString& text) const {
    for (int i = 0; i < under->childCount(); ++i)
        if (under->child(i)->text(0) == text) return under->child(i);
    return nullptr;
}

}  // namespace zel::testing
