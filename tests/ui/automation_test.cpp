#include "ui/automation.h"
#include "ui/dialog.h"
#include "ui/errorpresenter.h"
#include "ui/msgbox.h"

#include "common/qtapp.h"
#include "common/tempdir.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMainWindow>
#include <QThread>

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

using namespace zel::ui;

namespace {

const DialogTemplate kForm{"DLGFORM",
                           "Formulaire",
                           300,
                           160,
                           {
                               {ControlKind::Edit, 1000, "", 10, 10, 200, 22},
                               {ControlKind::CheckBox, 1001, "Defaut", 10, 40, 100, 20},
                               {ControlKind::ComboBox, 1002, "", 10, 70, 150, 24},
                               {ControlKind::DefaultButton, IdOk, "OK", 10, 120, 80, 26},
                               {ControlKind::Button, IdCancel, "Annuler", 100, 120, 80, 26},
                           }};

// A main window whose commands open a form (1) or ask a question (2).
class AutomationFixture : public ::testing::Test {
protected:
    void SetUp() override {
        zel::testing::TestApp();
        m_main.setWindowTitle("Zelmora");
        m_main.resize(640, 480);
        m_main.show();
        m_host.mainWindow = [this] { return &m_main; };
        // Quitting unwinds the open dialogs, as leaving the workstation's loops does.
        m_host.quit = [this](int code) {
            m_quitCode = code;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
        };
        m_host.sendCommand = [this](std::uint32_t id) {
            if (id == 1) {
                Dialog d(kForm, &m_main);
                d.SetInitHandler([](Dialog& dd) {
                    dd.AddListString(1002, "Alpha");
                    dd.AddListString(1002, "Beta");
                    dd.AddListString(1002, "DUPONT, Jean  ");
                    dd.AddListString(1002, "DUPONT, Jean");
                });
                m_formResult = d.Exec();
                m_name = d.ItemText(1000);
                m_default = d.IsItemChecked(1001);
                m_choice = d.ItemText(1002);
            } else if (id == 2) {
                m_answer = MessageBox(&m_main, "Voulez-vous\rcontinuer ?", "Question",
                                      MbYesNo | MbIconQuestion);
            }
        };
    }
    bool Run(const std::vector<std::string>& script, int limitMs = 10000) {
        Automation a(m_host, m_log);
        a.SetTimeLimit(limitMs);
        a.SetScript(script);
        a.Start();
        a.RunUntilFinished();
        m_failure = a.Failure();
        return !a.Failed();
    }

    struct AppFirst {
        AppFirst() { zel::testing::TestApp(); }
    } m_app;
    QMainWindow m_main;
    AutomationHost m_host;
    std::ostringstream m_log;
    int m_quitCode = -1, m_formResult = 0, m_answer = 0;
    std::string m_name, m_choice, m_failure;
    bool m_default = false;
};

TEST_F(AutomationFixture, FillsAModalDialog) {
    ASSERT_TRUE(Run({"command 1", "dialog DLGFORM", "set 1000 Dupont Jean", "check 1001 1",
                     "select 1002 Beta", "press 1", "sleep 1"}))
        << m_failure;
    EXPECT_EQ(m_formResult, IdOk);
    EXPECT_EQ(m_name, "Dupont Jean");
    EXPECT_TRUE(m_default);
    EXPECT_EQ(m_choice, "Beta");
    EXPECT_NE(m_log.str().find("dialog DLGFORM \"Formulaire\""), std::string::npos) << m_log.str();
}

// The line chosen is the one that reads exactly the text, its trailing blanks included.
class AutomationSelect : public AutomationFixture,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(AutomationSelect, MatchesTheLineExactly) {
    ASSERT_TRUE(Run({"command 1", "dialog DLGFORM", std::string("select 1002 ") + GetParam(),
                     "press 1", "sleep 1"}))
        << m_failure;
    EXPECT_EQ(m_choice, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Lines, AutomationSelect,
                         ::testing::Values("DUPONT, Jean  ", "DUPONT, Jean", "Beta"));

TEST_F(AutomationFixture, SelectOfALineThatIsNotThereFails) {
    EXPECT_FALSE(Run({"command 1", "dialog DLGFORM", "select 1002 DUPONT, Jean ", "press 2"}));
    EXPECT_NE(m_failure.find("refused"), std::string::npos) << m_failure;
}

TEST_F(AutomationFixture, AnswersAMessageBoxAndLogsIt) {
    ASSERT_TRUE(Run({"command 2", "msgbox NO", "sleep 1"})) << m_failure;
    EXPECT_EQ(m_answer, IdNo);
    EXPECT_NE(m_log.str().find("msgbox \"Question\" \"Voulez-vous\\ncontinuer ?\""),
              std::string::npos)
        << m_log.str();
    EXPECT_NE(m_log.str().find("msgbox-closed \"Question\" 7"), std::string::npos);
}

TEST_F(AutomationFixture, StandingAnswerForACaption) {
    Automation a(m_host, m_log);
    a.AddVerb("answered", [this](const QStringList&, std::string*) { return m_answer != 0; });
    a.SetScript({"auto-msgbox Question NO", "command 2", "answered"});
    a.Start();
    a.RunUntilFinished();
    ASSERT_FALSE(a.Failed()) << a.Failure();
    EXPECT_EQ(m_answer, IdNo);
}

TEST_F(AutomationFixture, QuitEndsWithCodeZero) {
    ASSERT_TRUE(Run({"# nothing else", "", "quit"}));
    QApplication::processEvents();
    EXPECT_EQ(m_quitCode, 0);
}

TEST_F(AutomationFixture, FailureClosesTheModalDialogItLeftOpen) {
    m_host.quit = nullptr;  // nothing else unwinds the dialog
    EXPECT_FALSE(Run({"command 1", "dialog DLGFORM", "check 4242 1"}));
    for (int i = 0; i < 200 && m_formResult == 0; ++i) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_EQ(m_formResult, IdCancel);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

struct BadScript {
    const char* name;
    std::vector<std::string> lines;
    const char* failure;
};

class BadScripts : public AutomationFixture, public ::testing::WithParamInterface<BadScript> {};

TEST_P(BadScripts, FailAndQuitWithCodeOne) {
    EXPECT_FALSE(Run(GetParam().lines, 50));
    EXPECT_NE(m_failure.find(GetParam().failure), std::string::npos) << m_failure;
    EXPECT_EQ(m_quitCode, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadScripts,
    ::testing::Values(BadScript{"UnknownVerb", {"jump 3"}, "line 1: unknown verb"},
                      BadScript{"NoDialogOpen", {"set 1000 x"}, "no open dialog"},
                      BadScript{"DialogNeverOpens", {"dialog DLGNOPE"}, "timed out"},
                      BadScript{"ControlAbsent",
                                {"command 1", "dialog DLGFORM", "check 4242 1"},
                                "has no control 4242"},
                      BadScript{"MissingButton", {"command 2", "msgbox OK"}, "no button OK"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutomationFixture, ScreenshotShowsTheOpenDialog) {
    zel::testing::TempDir dir;
    const std::string file = dir.File("shot.png");
    ASSERT_TRUE(Run({"command 1", "dialog DLGFORM", "screenshot " + file,
                     "screenshot Formulaire " + dir.File("form.png"), "press 2", "sleep 1"}))
        << m_failure;
    QImage shot(QString::fromStdString(file));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), m_main.size());
    QImage form(QString::fromStdString(dir.File("form.png")));
    EXPECT_EQ(form.size(), QSize(300, 160));
}

// A report from a worker thread shows on the main thread while the worker waits.
TEST_F(AutomationFixture, ReportFromAWorkerThread) {
    GuiErrorPresenter presenter;
    presenter.SetOwner(&m_main);
    bool returned = false;
    std::thread worker([&] {
        presenter.Present(zel::core::BuildReport(4, 76, "SYS.TST.REA.000"));
        returned = true;
    });
    ASSERT_TRUE(Run({"msgbox OK", "sleep 1"})) << m_failure;
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_NE(m_log.str().find(
                  "msgbox \"Error\" \"La fonction ReadFile a échoué.\\n\\nSYS.TST.REA.000\""),
              std::string::npos)
        << m_log.str();
}

}  // namespace
