// The console window: commands typed and run on their own thread, closing while one runs, the
// patient dialogs on the main thread; and in the workstation, a batch file driving the VIRTUAL
// lab through the automation.
#include "console/ui/consolewindow.h"

#include "../gui/workstation_fixture.h"
#include "common/configured.h"
#include "common/plugins.h"
#include "common/qtapp.h"
#include "core/commandids.h"
#include "core/commands.h"
#include "sim/control.h"
#include "sim/lab.h"
#include "ui/automation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using zel::testing::TestPluginMapped;

using zel::console::ui::ConsoleWindow;
using zel::console::ui::kIdExecute;
using zel::console::ui::kIdInput;
using zel::console::ui::kIdOutput;

// Runs the event loop until done() holds; false after 10 s.
template <class F>
bool Until(F done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class ConsoleWindowTest : public zel::testing::ConfiguredTest {
protected:
    void SetUp() override {
        zel::testing::TestApp();
        ConfiguredTest::SetUp();
        m_dir.Write("zelmora.cfg", "[DEVICEDLL]\ndir=" + zel::testing::BinaryDir() +
                                       "/plugins/testing\n[BATCH]\nDIR=" + m_dir.Path() + "\n");
        ::setenv("ZEL_RECORDER_LOG", m_dir.File("calls.log").c_str(), 1);
        m_main.resize(800, 600);
        m_main.show();
    }
    void TearDown() override {
        delete m_window.data();
        ::unsetenv("ZEL_RECORDER_LOG");
        ConfiguredTest::TearDown();
    }
    ConsoleWindow& Open(zel::console::ui::CommandSender send = {}) {
        m_window = zel::console::ui::OpenConsole(&m_main, std::move(send));
        return *m_window;
    }
    // Types the command and presses "Execute"; returns once the command has ended.
    std::string Execute(const std::string& command) {
        EXPECT_TRUE(m_window->UserSetText(kIdInput, command));
        EXPECT_TRUE(m_window->UserPress(kIdExecute));
        EXPECT_TRUE(Until([this] { return !m_window->CommandRunning(); }));
        QCoreApplication::processEvents();
        return m_window->ItemText(kIdOutput);
    }

    struct AppFirst {
        AppFirst() { zel::testing::TestApp(); }
    } m_app;
    QMainWindow m_main;
    QPointer<ConsoleWindow> m_window;
};

TEST_F(ConsoleWindowTest, OpensWithItsGreetingAndTheFocusInTheInput) {
    ConsoleWindow& w = Open();
    EXPECT_EQ(w.objectName(), "DLGDIAG");
    EXPECT_EQ(w.windowTitle(), "Command prompt");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.ItemText(kIdOutput), ">> Initialisation\n");
    EXPECT_EQ(w.ItemAs<QLineEdit>(kIdInput)->maxLength(), 199);
    EXPECT_TRUE(Until([&w] { return QApplication::focusWidget() == w.Item(kIdInput); }));
}

TEST_F(ConsoleWindowTest, ExecuteShowsTheLastFlushAndSelectsTheInput) {
    ConsoleWindow& w = Open();
    EXPECT_EQ(Execute("version"), "KESTOVA Zelmora Version 4.1\n");
    EXPECT_EQ(w.ItemAs<QLineEdit>(kIdInput)->selectedText(), "version");
    EXPECT_TRUE(w.IsItemEnabled(kIdExecute));
    // A second console has a state of its own.
    QPointer<ConsoleWindow> second = zel::console::ui::OpenConsole(&m_main, {});
    EXPECT_EQ(second->ItemText(kIdOutput), ">> Initialisation\n");
    delete second.data();
}

TEST_F(ConsoleWindowTest, PlusOrMinusTypedLastRunsTheLine) {
    ConsoleWindow& w = Open();
    ASSERT_TRUE(w.UserSetText(kIdInput, "version+"));
    ASSERT_TRUE(Until([&w] { return w.ItemText(kIdOutput).find("KESTOVA") != std::string::npos; }));
    EXPECT_EQ(w.ItemText(kIdInput), "version");
    ASSERT_TRUE(Until([&w] { return !w.CommandRunning(); }));
    ASSERT_TRUE(w.UserSetText(kIdInput, "help-"));
    ASSERT_TRUE(
        Until([&w] { return w.ItemText(kIdOutput).find("IRRIGATIONOFF") != std::string::npos; }));
}

// A command runs while its window stays responsive; "Execute" is off until it has ended.
TEST_F(ConsoleWindowTest, OkWaitsForTheRunningCommandAndReleasesTheDevice) {
    ConsoleWindow& w = Open();
    Execute("usedevice RECORDER");
    ASSERT_TRUE(TestPluginMapped("RECORDER"));
    ASSERT_TRUE(w.UserSetText(kIdInput, "readtop 1000 600000"));
    ASSERT_TRUE(w.UserPress(kIdExecute));
    EXPECT_TRUE(w.CommandRunning());
    EXPECT_FALSE(w.IsItemEnabled(kIdExecute));
    ASSERT_TRUE(Until([this] { return m_dir.Read("calls.log") == "info\nreadtop\n"; }));
    ASSERT_TRUE(w.UserPress(zel::ui::IdOk));
    // Not closed under the command: it stops at its next step, then the window goes.
    EXPECT_TRUE(m_window);
    EXPECT_TRUE(Until([this] { return m_window.isNull(); }));
    EXPECT_FALSE(TestPluginMapped("RECORDER"));
    EXPECT_EQ(m_dir.Read("calls.log"), "info\nreadtop\n");
}

TEST_F(ConsoleWindowTest, EndClosesTheWindow) {
    Open();
    ASSERT_TRUE(m_window->UserSetText(kIdInput, "end"));
    ASSERT_TRUE(m_window->UserPress(kIdExecute));
    EXPECT_TRUE(Until([this] { return m_window.isNull(); }));
}

TEST_F(ConsoleWindowTest, PatientDialogsOpenOnTheMainThread) {
    std::vector<std::uint32_t> words;
    bool onMain = true;
    Open([&](std::uint32_t word) {
        words.push_back(word);
        onMain = onMain && QThread::currentThread() == qApp->thread();
    });
    EXPECT_EQ(Execute("o"), ">> Open patient\no\n");
    EXPECT_EQ(Execute("n"), ">> New patient\nn\n");
    EXPECT_EQ(words, (std::vector<std::uint32_t>{zel::core::kCmdOpenPatient,
                                                 zel::core::kCmdCreatePatient}));
    EXPECT_TRUE(onMain);
}

class ConsoleWorkstation : public zel::testing::WorkstationTest {
protected:
    ConsoleWorkstation() {
        zel::sim::Control().Reset();
        // As the composition root registers it.
        m_entries.Set(zel::core::CommandOwner::Console, [this](std::uint32_t) {
            zel::console::ui::OpenConsole(zel::shell::MainWindowWidget(),
                                          [this](std::uint32_t w) { m_entries.Route(w); });
        });
    }
    ~ConsoleWorkstation() override { zel::sim::Control().Reset(); }
    bool RunConsole(const std::vector<std::string>& script) {
        zel::ui::Automation a(m_host, m_log);
        zel::console::ui::AddConsoleVerbs(a);
        a.SetScript(script);
        a.Start();
        a.RunUntilFinished();
        m_failure = a.Failure();
        return !a.Failed();
    }
};

TEST_F(ConsoleWorkstation, BatchFileInitialisesTheVirtualDeviceReadsItsTopAndMovesTheTarget) {
    m_dir.Write("lab.ZSC",
                "USEDEVICE VIRTUAL\nINITDEVICE\nREADTOP\nINITPURSUIT 250 3000 2 0\nFIXATIONON\n"
                "READTOP 2 20\n");
    Start("[DEVICEDLL]\ndir=" + zel::testing::BinaryDir() +
          "/plugins\n[BATCH]\nDIR=" + m_dir.Path() + "\n");
    const std::string shot = m_dir.File("console.png");
    ASSERT_TRUE(RunConsole(
        {"menu Console", "dialog DLGDIAG", "console-output >> Initialisation", "set 1000 exec lab",
         "press 1001", "console-output 0\\n0", "set 1000 usedevice VIRTUAL", "press 1001",
         "console-output >> New stimulator created", "screenshot Command prompt " + shot}))
        << m_failure << m_log.str();
    // The target waits at -15 degrees for the pursuit, with the fixation light on.
    const zel::sim::LabState lab = zel::sim::Control().Snapshot();
    EXPECT_EQ(lab.target.kind, zel::sim::TargetKind::Fixed);
    EXPECT_FLOAT_EQ(lab.target.position, -15.0f);
    EXPECT_TRUE(lab.fixationLight);
    EXPECT_EQ(QImage(QString::fromStdString(shot)).size(), QSize(470, 340));
    ASSERT_TRUE(RunConsole({"command Console", "dialog DLGDIAG", "press 1"})) << m_failure;
}

}  // namespace
