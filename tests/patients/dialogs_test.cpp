// The "Patient" menu driven through automation scripts, as an operator would.

#include "common/qtapp.h"
#include "common/tempdir.h"
#include "core/appstate.h"
#include "core/config.h"
#include "core/errors.h"
#include "patients/comments.h"
#include "patients/database.h"
#include "patients/tags.h"
#include "patients/ui/commenteditor.h"
#include "patients/ui/filedialog.h"
#include "patients/ui/patientmanagement.h"
#include "ui/application.h"
#include "ui/automation.h"
#include "ui/dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTreeView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

using namespace zel::patients;
using namespace zel::patients::ui;
using ::testing::HasSubstr;
using zel::testing::TempDir;

namespace {

class PatientDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        zel::testing::TestApp();
        zel::core::ResetAppState();
        ResetPatientState();
        zel::core::SetConfigDirectory(m_cfg.Path());
        zel::core::SetErrorPresenter(&m_reports);
        zel::core::ContinueSwitch() = 1;
        SetCurrentDatabase(m_dir.File("patients.bdm"));
        m_main.setWindowTitle("Zelmora");
        m_main.resize(800, 600);
        m_main.show();

        PatientUiHost host;
        host.mainWindow = [this] { return &m_main; };
        host.showPatient = [this](const Patient& p) { m_shown.push_back(p.record.Unique()); };
        host.resetPatient = [this] { ++m_resets; };
        host.applyPatientMenuState = [this] { ++m_menuStates; };
        host.databaseSelected = [this](const std::string& path) {
            ++m_intros;
            m_selected = path;
        };
        host.startEditor = [this](const std::string& path) {
            m_editorPaths.push_back(path);
            return m_editorStarts;
        };
        m_mgr = std::make_unique<PatientManagement>(host);
    }
    void TearDown() override {
        LockWaitMs() = kDefaultLockWaitMs;
        zel::core::SetErrorPresenter(nullptr);
        zel::core::ContinueSwitch() = 0;
        zel::core::SetConfigDirectory("/etc/zelmora");
        zel::core::ResetAppState();
        ResetPatientState();
    }

    // Runs the script; grab-list NAME ID and grab-text NAME ID keep what a dialog shows.
    bool Run(const std::vector<std::string>& script) {
        zel::ui::AutomationHost ah;
        ah.mainWindow = [this] { return &m_main; };
        ah.sendCommand = [this](std::uint32_t word) { m_mgr->PatientCommand(word); };
        // A failed script leaves no modal dialog behind to block the test.
        ah.quit = [](int) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                    QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
        };
        zel::ui::Automation a(ah, m_log);
        AddFileDialogVerb(a);
        a.AddVerb("grab-list", [this](const QStringList& w, std::string*) {
            zel::ui::Dialog* d = zel::ui::Automation::FindDialog(w.value(0));
            if (!d) return false;
            int id = w.value(1).toInt();
            m_grabbed.clear();
            for (int i = 0; i < d->ListCount(id); ++i) m_grabbed.push_back(d->ListText(id, i));
            return true;
        });
        a.AddVerb("grab-text", [this](const QStringList& w, std::string*) {
            zel::ui::Dialog* d = zel::ui::Automation::FindDialog(w.value(0));
            if (!d) return false;
            m_grabbed = {d->ItemText(w.value(1).toInt())};
            return true;
        });
        a.AddVerb("selected", [this](const QStringList& w, std::string*) {
            zel::ui::Dialog* d = zel::ui::Automation::FindDialog(w.value(0));
            if (!d) return false;
            m_grabbed.clear();
            for (int i : d->ListSelections(w.value(1).toInt()))
                m_grabbed.push_back(std::to_string(i));
            return true;
        });
        // grab-path NAME ID: the tip of a read-only field, and whether its caret (which the
        // field keeps in view) stands at the end.
        a.AddVerb("grab-path", [this](const QStringList& w, std::string*) {
            zel::ui::Dialog* d = zel::ui::Automation::FindDialog(w.value(0));
            auto* e = d ? d->ItemAs<QLineEdit>(w.value(1).toInt()) : nullptr;
            if (!e) return false;
            m_grabbed = {e->toolTip().toStdString(),
                         e->cursorPosition() == e->text().size() ? "end shown" : "end hidden"};
            return true;
        });
        a.AddVerb("grab-also", [this](const QStringList& w, std::string*) {
            zel::ui::Dialog* d = zel::ui::Automation::FindDialog(w.value(0));
            if (!d) return false;
            m_grabbed.push_back(d->ItemText(w.value(1).toInt()));
            return true;
        });
        // set-lines NAME ID a|b: types a text of several lines.
        a.AddVerb("set-lines", [](const QStringList& w, std::string*) {
            zel::ui::Dialog* d = zel::ui::Automation::FindDialog(w.value(0));
            if (!d) return false;
            QString text = w.mid(2).join(' ').replace('|', '\n');
            return d->UserSetText(w.value(1).toInt(), text.toStdString());
        });
        // key NAME ID [Shift+]Down|Up|End|Home: the key pressed in a control, as a user does.
        a.AddVerb("key", [](const QStringList& w, std::string* error) {
            zel::ui::Dialog* d = zel::ui::Automation::FindDialog(w.value(0));
            if (!d) return false;
            QWidget* c = d->Item(w.value(1).toInt());
            QString name = w.value(2);
            Qt::KeyboardModifiers mods = Qt::NoModifier;
            if (name.startsWith("Shift+")) {
                mods = Qt::ShiftModifier;
                name = name.mid(6);
            }
            static const std::map<QString, int> kKeys = {{"Down", Qt::Key_Down},
                                                         {"Up", Qt::Key_Up},
                                                         {"End", Qt::Key_End},
                                                         {"Home", Qt::Key_Home}};
            auto k = kKeys.find(name);
            if (!c || k == kKeys.end()) {
                *error = "no such control or key";
                return false;
            }
            c->setFocus();
            QKeyEvent press(QEvent::KeyPress, k->second, mods);
            QKeyEvent release(QEvent::KeyRelease, k->second, mods);
            QApplication::sendEvent(c, &press);
            QApplication::sendEvent(c, &release);
            return true;
        });
        // pick NAME ID TEXT: selects the list line that reads TEXT once its trailing blanks
        // are cut (the lines end with two blanks the script cannot carry).
        a.AddVerb("pick", [](const QStringList& w, std::string* error) {
            zel::ui::Dialog* d = zel::ui::Automation::FindDialog(w.value(0));
            if (!d) return false;
            const int id = w.value(1).toInt();
            const QString want = w.mid(2).join(' ');
            for (int i = 0; i < d->ListCount(id); ++i) {
                const std::string line = d->ListText(id, i);
                if (QString::fromStdString(line).simplified() == want.simplified())
                    return d->UserSelect(id, line);
            }
            *error = "no line " + want.toStdString();
            return false;
        });
        a.SetTimeLimit(5000);
        a.SetScript(script);
        a.Start();
        a.RunUntilFinished();
        m_failure = a.Failure();
        return !a.Failed();
    }

    Patient Make(const std::string& name, const std::string& first, const std::string& unique) {
        Patient p;
        p.record.SetName(name);
        p.record.SetFirstName(first);
        p.record.SetSex("-");
        EXPECT_EQ(AppendNewRecord(CurrentDatabase(), p, 1000, [unique] { return unique; }),
                  FileStatus::Ok);
        return p;
    }
    std::vector<std::string> Codes() const {
        std::vector<std::string> out;
        for (const auto& r : m_reports.Reports()) out.push_back(r.code);
        return out;
    }
    std::vector<Patient> Records() const {
        std::vector<Patient> all;
        EXPECT_EQ(ReadAllRecords(CurrentDatabase().path, all), FileStatus::Ok);
        return all;
    }
    std::string Log() const { return m_log.str(); }

    struct AppFirst {
        AppFirst() { zel::testing::TestApp(); }
    } m_app;
    TempDir m_dir, m_cfg;
    QMainWindow m_main;
    std::unique_ptr<PatientManagement> m_mgr;
    zel::core::RecordingPresenter m_reports;
    std::ostringstream m_log;
    std::string m_failure, m_selected;
    std::vector<std::string> m_shown, m_editorPaths, m_grabbed;
    int m_resets = 0, m_menuStates = 0, m_intros = 0;
    bool m_editorStarts = true;
};

std::vector<std::string> NewPatient(const std::string& name, const std::string& first) {
    return {"command CreatePatient", "dialog DLGNEWPAT",    "set 1000 " + name, "set 1001 " + first,
            "select 1002 Masculin",  "set 1003 01/02/1950", "press 1"};
}

TEST_F(PatientDialogs, CreatingThreePatientsOpensEachInCapitals) {
    std::vector<std::string> script;
    for (auto [n, f] : {std::pair{"dupont", "Jean"}, {"Martin", "Paul"}, {"émile", "Zoé"}}) {
        auto s = NewPatient(n, f);
        script.insert(script.end(), s.begin(), s.end());
    }
    script.push_back("wait-title Zelmora - ÉMILE Zoé");
    ASSERT_TRUE(Run(script)) << m_failure << "\n" << Log();
    EXPECT_EQ(m_dir.Read("patients.bdm").size(), 768u);
    const std::string log = m_dir.Read("patients.bdt");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\r'), 3);
    std::vector<Patient> all = Records();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].record.Name(), "DUPONT");
    EXPECT_EQ(all[1].record.Name(), "MARTIN");
    EXPECT_EQ(all[2].record.Name(), "ÉMILE");
    EXPECT_EQ(all[2].record.Sex(), "Masculin");
    EXPECT_EQ(all[2].record.Birth(), "01/02/1950");
    EXPECT_EQ(m_main.windowTitle().toStdString(), "Zelmora - ÉMILE Zoé");
    EXPECT_TRUE(zel::core::TestFlag(zel::core::PatientOpen | zel::core::MenuRefresh));
    EXPECT_EQ(CurrentPatient().position, 512u);
    EXPECT_EQ(m_shown.size(), 3u);
    EXPECT_EQ(m_menuStates, 3);
}

TEST_F(PatientDialogs, AbandonCreatesNothing) {
    ASSERT_TRUE(Run({"command CreatePatient", "dialog DLGNEWPAT", "set 1000 x", "press 2"}))
        << m_failure;
    EXPECT_EQ(m_dir.Read("patients.bdm"), "");
    EXPECT_FALSE(zel::core::TestFlag(zel::core::PatientOpen));
}

TEST_F(PatientDialogs, DeletedPatientIsListedAndCanBeOpened) {
    Make("DUPONT", "Jean", "AAAAAAAAAAAAAAA");
    Patient m = Make("MARTIN", "Paul", "MMMMMMMMMMMMMMM");
    ASSERT_EQ(MarkDeleted(CurrentDatabase().path, m.record.Unique()), FileStatus::Ok);
    ASSERT_TRUE(Run({"command OpenPatient", "dialog DLGLOADPAT", "grab-list DLGLOADPAT 1011",
                     "set 1012 mar", "press 1", "wait-title Zelmora - MARTIN Paul"}))
        << m_failure << "\n"
        << Log();
    EXPECT_THAT(m_grabbed, ::testing::ElementsAre("DUPONT, Jean  ", "MARTIN, Paul  [D] "));
    EXPECT_EQ(CurrentPatient().record.Unique(), "MMMMMMMMMMMMMMM");
}

TEST_F(PatientDialogs, OpenShowsTheDatabaseNameInCapitalsAndSearchesAPrefix) {
    Make("MARTIN", "Paul", "MMMMMMMMMMMMMMM");
    Make("DURAND", "Luc", "LLLLLLLLLLLLLLL");
    Make("DUPONT", "Jean", "AAAAAAAAAAAAAAA");
    ASSERT_TRUE(Run({"command OpenPatient", "dialog DLGLOADPAT", "grab-text DLGLOADPAT 1010",
                     "set 1012 dur", "press 1", "wait-title Zelmora - DURAND Luc"}))
        << m_failure;
    EXPECT_THAT(m_grabbed, ::testing::ElementsAre("PATIENTS"));
}

TEST_F(PatientDialogs, EmptyDatabaseSaysSoAndOpensNoDialog) {
    for (const char* cmd : {"command OpenPatient", "command DeletePatient"})
        ASSERT_TRUE(Run({cmd, "msgbox OK"})) << m_failure;
    EXPECT_THAT(Log(), HasSubstr("msgbox \"Error 000\" \"Fichier vide ! Le système ne connaît "
                                 "aucun patient !\""));
    EXPECT_THAT(Log(), ::testing::Not(HasSubstr("dialog DLGLOADPAT")));
}

// The database path of the delete and compact dialogs: its end in view, the whole as a tip.
class PatientDialogPaths : public PatientDialogs,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(PatientDialogPaths, ShowTheFileNameAndTheWholePathAsATip) {
    SetCurrentDatabase(m_dir.File("un/chemin/assez/long/pour/ne/pas/tenir/dans/le/champ.bdm"));
    std::filesystem::create_directories(CurrentDatabase().directory);
    Make("DUPONT", "Jean", "AAAAAAAAAAAAAAA");
    const std::string name = GetParam();
    ASSERT_TRUE(
        Run({"command " + std::string(name == "DLGDELPAT" ? "DeletePatient" : "CompactDatabase"),
             "dialog " + name, "grab-path " + name + " 1010", "press 2"}))
        << m_failure;
    EXPECT_THAT(m_grabbed, ::testing::ElementsAre(CurrentDatabase().path, "end shown"));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, PatientDialogPaths,
                         ::testing::Values("DLGDELPAT", "DLGDBCOMPACT"));

// Shift with an arrow or End extends the selection from the line chosen, in both lists.
class PatientListRanges : public PatientDialogs,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(PatientListRanges, ShiftEndSelectsToTheLastLine) {
    Make("DUPONT", "Jean", "AAAAAAAAAAAAAAA");
    Make("MARTIN", "Paul", "MMMMMMMMMMMMMMM");
    Make("DURAND", "Luc", "LLLLLLLLLLLLLLL");
    const std::string name = GetParam();
    ASSERT_TRUE(Run({"command " + std::string(name == "DLGDELPAT" ? "DeletePatient" : "Export"),
                     "dialog " + name, "select 1011 DURAND, Luc  ",
                     "key " + name + " 1011 Shift+End", "selected " + name + " 1011", "press 2"}))
        << m_failure;
    EXPECT_THAT(m_grabbed, ::testing::ElementsAre("1", "2"));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, PatientListRanges, ::testing::Values("DLGDELPAT", "DLGEXPORT"));

TEST_F(PatientDialogs, DeleteAsksAndMarksOnlyAfterYes) {
    Make("DUPONT", "Jean", "AAAAAAAAAAAAAAA");
    Make("MARTIN", "Paul", "MMMMMMMMMMMMMMM");
    Make("DURAND", "Luc", "LLLLLLLLLLLLLLL");
    ASSERT_TRUE(Run({"command DeletePatient", "dialog DLGDELPAT",
                     "pick DLGDELPAT 1011 MARTIN, Paul", "pick DLGDELPAT 1011 DUPONT, Jean",
                     "press 1013", "msgbox NO", "dialog DLGDELPAT", "press 1013", "msgbox YES"}))
        << m_failure << "\n"
        << Log();
    EXPECT_THAT(Log(), HasSubstr("msgbox \"Question\" \"\\n Etes-vous sûr ? \""));
    std::vector<Patient> all = Records();
    EXPECT_EQ(all[0].record.state, 2u);
    EXPECT_EQ(all[1].record.state, 2u);
    EXPECT_EQ(all[2].record.state, 1u);
}

TEST_F(PatientDialogs, ModifyKeepsCapitalsAndRetitles) {
    Patient p = Make("DUPONT", "Jean", "AAAAAAAAAAAAAAA");
    m_mgr->OpenPatient(p.position);
    ASSERT_TRUE(Run({"command ModifyPatient", "dialog DLGMODPAT", "grab-text DLGMODPAT 1002",
                     "set 1000 durand", "press 1", "wait-title Zelmora - DURAND Jean"}))
        << m_failure;
    EXPECT_THAT(m_grabbed, ::testing::ElementsAre("-"));
    EXPECT_EQ(Records()[0].record.Name(), "DURAND");
    EXPECT_EQ(CurrentPatient().record.Name(), "DURAND");
    EXPECT_EQ(Records()[0].record.Unique(), "AAAAAAAAAAAAAAA");
}

class PatientDialogSex : public PatientDialogs,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(PatientDialogSex, OkWithNothingTouchedKeepsTheStoredText) {
    Patient p = Make("DUPONT", "Jean", "AAAAAAAAAAAAAAA");
    p.record.SetSex(GetParam());
    ASSERT_EQ(RewriteRecord(CurrentDatabase().path, p, 1000), FileStatus::Ok);
    m_mgr->OpenPatient(p.position);
    ASSERT_TRUE(Run({"command ModifyPatient", "dialog DLGMODPAT", "grab-text DLGMODPAT 1002",
                     "press 1", "wait-title Zelmora - DUPONT Jean"}))
        << m_failure;
    EXPECT_THAT(m_grabbed, ::testing::ElementsAre(GetParam()));
    EXPECT_EQ(Records()[0].record.Sex(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Stored, PatientDialogSex,
                         ::testing::Values("", "-", "Féminin", "Inconnu"));

TEST_F(PatientDialogs, NewPatientOffersTheDash) {
    ASSERT_TRUE(Run({"command CreatePatient", "dialog DLGNEWPAT", "grab-text DLGNEWPAT 1002",
                     "set 1000 x", "press 1"}))
        << m_failure;
    EXPECT_THAT(m_grabbed, ::testing::ElementsAre("-"));
    EXPECT_EQ(Records()[0].record.Sex(), "-");
}

TEST_F(PatientDialogs, CloseResetsTitleAndFlag) {
    Patient p = Make("DUPONT", "Jean", "AAAAAAAAAAAAAAA");
    m_mgr->OpenPatient(p.position);
    zel::core::ClearFlags(zel::core::MenuRefresh);
    ASSERT_TRUE(Run({"command ClosePatient", "wait-window Zelmora"})) << m_failure;
    EXPECT_FALSE(zel::core::TestFlag(zel::core::PatientOpen));
    EXPECT_TRUE(zel::core::TestFlag(zel::core::MenuRefresh));
    EXPECT_EQ(m_resets, 1);
}

struct CompactCase {
    const char* label;
    std::vector<bool> deleted;
    const char* message;
    std::size_t left;
};
class PatientDialogCompaction : public PatientDialogs,
                                public ::testing::WithParamInterface<CompactCase> {};

TEST_P(PatientDialogCompaction, ShowsTheNumberRemoved) {
    const CompactCase& c = GetParam();
    for (std::size_t i = 0; i < c.deleted.size(); ++i) {
        const std::string unique(15, static_cast<char>('A' + i));
        Patient p = Make(std::string(1, static_cast<char>('A' + i)), "x", unique);
        m_dir.Write(unique + ".CAL", "c");
        if (c.deleted[i]) MarkDeleted(CurrentDatabase().path, p.record.Unique());
    }
    ASSERT_TRUE(Run({"command CompactDatabase", "dialog DLGDBCOMPACT", "press 1", "msgbox OK"}))
        << m_failure << "\n"
        << Log();
    EXPECT_THAT(Log(), HasSubstr(std::string("msgbox \"Informations\" \"") + c.message + "\""));
    EXPECT_EQ(Records().size(), c.left);
    for (std::size_t i = 0; i < c.deleted.size(); ++i)
        EXPECT_EQ(m_dir.Read(std::string(15, static_cast<char>('A' + i)) + ".CAL").empty(),
                  c.deleted[i]);
    if (c.left < c.deleted.size()) {
        EXPECT_THAT(Log(), HasSubstr("window \"Effacement ...\""));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Databases, PatientDialogCompaction,
    ::testing::Values(
        CompactCase{"ABCD", {false, true, false, true}, "Nombre de patients effacés : 2", 2},
        CompactCase{"OnlyDeleted", {true}, "Nombre de patients effacés : 1", 0},
        CompactCase{"NoneDeleted", {false, false}, "Nombre de patients effacés : 0", 2}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PatientDialogs, UndeletableFilesAreReportedAsErrorThenCritical) {
    Make("A", "x", "AAAAAAAAAAAAAAA");
    Patient b = Make("B", "x", "BBBBBBBBBBBBBBB");
    MarkDeleted(CurrentDatabase().path, b.record.Unique());
    // Entries that cannot be deleted as files: the first and a later one of the patient.
    std::filesystem::create_directories(m_dir.File("BBBBBBBBBBBBBBB.A"));
    std::filesystem::create_directories(m_dir.File("BBBBBBBBBBBBBBB.Z"));
    m_dir.Write("BBBBBBBBBBBBBBB.CAL", "c");
    ASSERT_TRUE(Run({"command CompactDatabase", "dialog DLGDBCOMPACT", "press 1", "msgbox OK"}))
        << m_failure << "\n"
        << Log();
    EXPECT_EQ(Codes(), (std::vector<std::string>{"PAT.COM.DEL.000", "PAT.COM.DEL.001"}));
    EXPECT_EQ(m_reports.Reports().at(0).severity, 4);
    EXPECT_EQ(m_reports.Reports().at(1).severity, 8);
    EXPECT_THAT(Log(), HasSubstr("Nombre de patients effacés : 1"));
    EXPECT_EQ(Records().size(), 1u);
}

TEST_F(PatientDialogs, ExportTwiceReportsTheFilesThatExist) {
    Make("DUPONT", "Jean", "AAAAAAAAAAAAAAA");
    m_dir.Write("AAAAAAAAAAAAAAA.CAL", "c");
    m_dir.Write("AAAAAAAAAAAAAAA.cmt", "c");
    m_dir.Write("out/readme", "");
    const std::string target = m_dir.File("out/export.bdm");
    auto exportOnce = [&](const std::string& line) {
        return std::vector<std::string>{"command Export", "dialog DLGEXPORT",
                                        "pick DLGEXPORT 1011 " + line, "press 1014",
                                        "file-dialog " + target};
    };
    std::vector<std::string> script = exportOnce("DUPONT, Jean");
    script.push_back("msgbox YES");  // the target does not exist yet: create it
    for (const std::string& l : exportOnce("DUPONT, Jean  [X]")) script.push_back(l);
    script.push_back("sleep 50");
    ASSERT_TRUE(Run(script)) << m_failure << "\n" << Log();
    EXPECT_EQ(m_dir.Read("out/export.bdm").size(), 512u);
    EXPECT_EQ(Codes(), (std::vector<std::string>{"PAT.EXP.CPY.000", "PAT.EXP.CPY.001"}));
    EXPECT_EQ(Records()[0].record.state, 1u | 8u);
    EXPECT_EQ(m_dir.Read("out/AAAAAAAAAAAAAAA.cmt"), "c");
}

TEST_F(PatientDialogs, ExportListsEveryoneButTheCurrentPatient) {
    Patient d = Make("DUPONT", "Jean", "AAAAAAAAAAAAAAA");
    Make("MARTIN", "Paul", "MMMMMMMMMMMMMMM");
    m_mgr->OpenPatient(d.position);
    ASSERT_TRUE(Run({"command Export", "dialog DLGEXPORT", "grab-list DLGEXPORT 1011", "press 2"}))
        << m_failure;
    EXPECT_THAT(m_grabbed, ::testing::ElementsAre("MARTIN, Paul  "));
    // Alone in the database, the open patient leaves nothing to export.
    ResetPatientState();
    SetCurrentDatabase(m_dir.File("other.bdm"));
    Patient o = Make("SEUL", "x", "SSSSSSSSSSSSSSS");
    m_mgr->OpenPatient(o.position);
    ASSERT_TRUE(Run({"command Export", "sleep 20"})) << m_failure;
    EXPECT_EQ(Codes(), (std::vector<std::string>{"PAT.EXP.EMT.000"}));
}

// The file dialog in the interface's language, its columns wide enough for what they show.
TEST_F(PatientDialogs, FileDialogSpeaksFrenchAndShowsItsColumnsWhole) {
    ASSERT_TRUE(zel::ui::InstallInterfaceTranslations(*qApp));
    zel::core::WriteStringKey("DATABASE", "defaultdir", m_dir.Path(),
                              zel::core::ConfigPath(zel::core::kMainConfigFile));
    Make("DUPONT", "Jean", "AAAAAAAAAAAAAAA");  // patients.bdm exists in the directory
    std::vector<std::string> seen;
    zel::ui::AutomationHost ah;
    ah.mainWindow = [this] { return &m_main; };
    ah.sendCommand = [this](std::uint32_t word) { m_mgr->PatientCommand(word); };
    zel::ui::Automation a(ah, m_log);
    AddFileDialogVerb(a);
    // Waits until the listing holds the database, then reads the label and the columns.
    a.AddVerb("look", [&seen](const QStringList&, std::string*) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* fd = qobject_cast<QFileDialog*>(w);
            auto* view = fd ? fd->findChild<QTreeView*>("treeView") : nullptr;
            if (!view || !fd->isVisible()) continue;
            QAbstractItemModel* model = view->model();
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < model->rowCount(root); ++row) {
                if (model->index(row, 0, root).data().toString() != "patients.bdm") continue;
                seen = {fd->findChild<QLabel*>("lookInLabel")->text().toStdString()};
                bool all = true;
                for (int column = 1; column < model->columnCount(root); ++column) {
                    const QString text = model->index(row, column, root).data().toString();
                    const bool whole = view->fontMetrics().horizontalAdvance(text) <=
                                       view->header()->sectionSize(column);
                    seen.push_back(whole ? "whole" : "cut: " + text.toStdString());
                    all = all && whole;
                }
                return all;  // the columns follow the listing once it is laid out
            }
        }
        return false;
    });
    a.SetTimeLimit(5000);
    a.SetScript({"command SelectDatabase", "look", "file-dialog CANCEL", "sleep 20"});
    a.Start();
    a.RunUntilFinished();
    EXPECT_FALSE(a.Failed()) << a.Failure();
    EXPECT_THAT(seen, ::testing::ElementsAre("Voir dans :", "whole", "whole", "whole"));
}

TEST_F(PatientDialogs, CancelledDatabaseSelectionChangesNothing) {
    const std::string before = CurrentDatabase().path;
    ASSERT_TRUE(Run({"command SelectDatabase", "file-dialog CANCEL", "sleep 20"})) << m_failure;
    EXPECT_EQ(CurrentDatabase().path, before);
    EXPECT_EQ(m_intros, 0);
    m_dir.Write("base/autre.bdm", "");
    ASSERT_TRUE(
        Run({"command SelectDatabase", "file-dialog " + m_dir.File("base/autre.bdm"), "sleep 20"}))
        << m_failure;
    EXPECT_EQ(CurrentDatabase().path, m_dir.File("base/autre.bdm"));
    EXPECT_EQ(CurrentDatabase().name, "autre");
    EXPECT_EQ(m_intros, 1);
    EXPECT_EQ(m_selected, m_dir.File("base/autre.bdm"));
}

TEST_F(PatientDialogs, CommentWritesHeaderOnceAndAStampEachTime) {
    Patient p = Make("DUPONT", "Jean", "AAAAAAAAAAAAAAA");
    m_mgr->OpenPatient(p.position);
    ASSERT_TRUE(Run({"command Comment", "command Comment", "sleep 20"})) << m_failure;
    const std::string path = m_dir.File("AAAAAAAAAAAAAAA.cmt");
    EXPECT_THAT(m_editorPaths, ::testing::ElementsAre(path, path));
    const std::string text = m_dir.Read("AAAAAAAAAAAAAAA.cmt");
    EXPECT_THAT(text, ::testing::MatchesRegex(
                          "Zelmora - Fichier de Commentaires\r\nDUPONT\r\nJean\r\n-{50}\r\n\r\n"
                          "(\r\n[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9:]{8} [0-9]{4}\r\n"
                          "#Commentaire g\xE9n\xE9ral\r\n){2}"));
}

// Without any editor to start, the comment opens in our own window, which writes it back.
TEST_F(PatientDialogs, CommentWithoutAnyEditorOpensOurOwnWindow) {
    m_editorStarts = false;
    Patient p = Make("DUPONT", "Jean", "AAAAAAAAAAAAAAA");
    m_mgr->OpenPatient(p.position);
    ASSERT_TRUE(Run({"command Comment", "wait-window Editeur de Commentaires Zelmora"}))
        << m_failure;
    auto* editor = m_main.findChild<CommentEditorWindow*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    const QString shown = editor->Text()->toPlainText();
    EXPECT_TRUE(shown.startsWith("Zelmora - Fichier de Commentaires\nDUPONT\nJean\n"));
    EXPECT_TRUE(shown.endsWith(QString::fromUtf8("#Commentaire général\n")));
    editor->Text()->moveCursor(QTextCursor::End);
    editor->Text()->insertPlainText(QString::fromUtf8("Vertige rotatoire, côté droit.\nRevu."));
    ASSERT_TRUE(editor->Save());
    EXPECT_THAT(m_dir.Read("AAAAAAAAAAAAAAA.cmt"),
                ::testing::EndsWith("#Commentaire g\xE9n\xE9ral\r\nVertige rotatoire, c\xF4t\xE9 "
                                    "droit.\r\nRevu."));
    editor->close();
}

class PatientDialogTags : public PatientDialogs {
protected:
    void SetUp() override {
        PatientDialogs::SetUp();
        m_cfg.Write("zelmora.cfg",
                    "[DATABASECONDARY]\nlistfield=medecin,adresse tel\n"
                    "medecin=Médecin traitant\nadresse=Adresse\n");
        m_p = Make("DUPONT", "Jean", "TTTTTTTTTTTTTTT");
        m_mgr->OpenPatient(m_p.position);
        m_tag = TagPath(CurrentDatabase(), m_p.record);
    }
    void StoreTag(const char* key, const char* value) {
        TagEntry e;
        e.SetKey(key);
        e.SetValue(value);
        ASSERT_EQ(SaveTag(m_tag, e), FileStatus::Ok);
    }
    std::vector<std::string> Stored() {
        std::string f = m_dir.Read("TTTTTTTTTTTTTTT.TAG");
        std::vector<std::string> out;
        for (std::size_t pos = 0; pos + kTagRecordSize <= f.size(); pos += kTagRecordSize)
            out.push_back(std::string(f.c_str() + pos) + "=" + std::string(f.c_str() + pos + 8));
        return out;
    }
    Patient m_p;
    std::string m_tag;
};

TEST_F(PatientDialogTags, ValuesStoredInTheOrderGivenWithTheirLineBreaks) {
    // The second field first, then the first one at the next opening.
    ASSERT_TRUE(Run({"command MoreInfo", "dialog DLGDATACOMP", "grab-list DLGDATACOMP 1100",
                     "select 1100 Adresse", "set-lines DLGDATACOMP 1001 1 rue Haute|Paris",
                     "press 1", "command MoreInfo", "dialog DLGDATACOMP",
                     "select 1100 Médecin traitant", "set 1001 Dr House", "press 1"}))
        << m_failure << "\n"
        << Log();
    EXPECT_THAT(m_grabbed, ::testing::ElementsAre("Médecin traitant", "Adresse", ""));
    EXPECT_THAT(Stored(),
                ::testing::ElementsAre("adresse=1 rue Haute\r\nParis", "medecin=Dr House"));
    // Shown again on two lines; "tel" has no label and no value: no record.
    ASSERT_TRUE(Run({"command MoreInfo", "dialog DLGDATACOMP", "select 1100 Adresse",
                     "grab-text DLGDATACOMP 1001", "press 2"}))
        << m_failure;
    EXPECT_THAT(m_grabbed, ::testing::ElementsAre("1 rue Haute\nParis"));
}

// Moving through the fields with the keyboard shows each field's value and label, and what is
// typed then goes to the field shown.
TEST_F(PatientDialogTags, KeyboardMovesRefreshTheValueAndTheLabel) {
    StoreTag("medecin", "Dr Who");
    ASSERT_TRUE(Run({"command MoreInfo", "dialog DLGDATACOMP", "key DLGDATACOMP 1100 Down",
                     "grab-text DLGDATACOMP 1101", "grab-also DLGDATACOMP 1001",
                     "set 1001 1 rue Haute", "key DLGDATACOMP 1100 Up",
                     "grab-also DLGDATACOMP 1101", "grab-also DLGDATACOMP 1001", "press 1"}))
        << m_failure;
    EXPECT_THAT(m_grabbed, ::testing::ElementsAre("Adresse", "", "Médecin traitant", "Dr Who"));
    EXPECT_THAT(Stored(), ::testing::ElementsAre("medecin=Dr Who", "adresse=1 rue Haute"));
}

TEST_F(PatientDialogTags, KeyInCapitalsFoundAndEmptiedValueKept) {
    StoreTag("MEDECIN", "Dr Who");
    ASSERT_TRUE(Run({"command MoreInfo", "dialog DLGDATACOMP", "grab-text DLGDATACOMP 1001",
                     "set 1001 ", "press 1"}))
        << m_failure;
    EXPECT_THAT(m_grabbed, ::testing::ElementsAre("Dr Who"));
    EXPECT_THAT(Stored(), ::testing::ElementsAre("MEDECIN=Dr Who"));
}

TEST_F(PatientDialogTags, AbandonLeavesTheFileAsItWas) {
    ASSERT_TRUE(Run({"command MoreInfo", "dialog DLGDATACOMP", "set 1001 Dr House",
                     "select 1100 Adresse", "set 1001 ici", "press 2"}))
        << m_failure;
    EXPECT_TRUE(Stored().empty());
}

TEST_F(PatientDialogTags, NoFieldConfiguredShowsMessage68) {
    m_cfg.Write("zelmora.cfg", "[DATABASECONDARY]\nlistfield=\n");
    ASSERT_TRUE(Run({"command MoreInfo", "sleep 20"})) << m_failure;
    EXPECT_EQ(Codes(), (std::vector<std::string>{"PAT.SEC.TAG.000"}));
    EXPECT_THAT(Log(), ::testing::Not(HasSubstr("DLGDATACOMP")));
}

TEST_F(PatientDialogs, DatabaseBusyInAnotherWorkstationIsSaid) {
    Make("DUPONT", "Jean", "AAAAAAAAAAAAAAA");
    LockWaitMs() = 10;
    LockedFile other;
    ASSERT_EQ(other.Open(CurrentDatabase().path), FileStatus::Ok);
    ASSERT_TRUE(Run({"command OpenPatient", "msgbox OK", "command CreatePatient",
                     "dialog DLGNEWPAT", "set 1000 martin", "press 1", "msgbox OK"}))
        << m_failure << "\n"
        << Log();
    EXPECT_THAT(Log(), HasSubstr("est utilisé par un autre poste de travail"));
    EXPECT_THAT(Log(), ::testing::Not(HasSubstr("dialog DLGLOADPAT")));
    other.Close();
    EXPECT_EQ(Records().size(), 1u);
    EXPECT_FALSE(zel::core::TestFlag(zel::core::PatientOpen));
}

TEST_F(PatientDialogs, OtherCommandsAreIgnored) {
    ASSERT_TRUE(Run({"command PatientIgnored", "command Quit", "sleep 20"})) << m_failure;
    EXPECT_EQ(m_dir.Read("patients.bdm"), "");
    EXPECT_TRUE(m_shown.empty());
}

// A pasted tab or line break never reaches the record or forges a line of the log.
TEST_F(PatientDialogs, ControlCharactersAreRemovedFromTheTexts) {
    ASSERT_TRUE(Run({"command CreatePatient", "dialog DLGNEWPAT", "set 1000 du\tpont",
                     "set 1001 Je\x1b\x7f"
                     "an",
                     "set 1003 01/02\r1950", "press 1", "wait-title Zelmora - DUPONT Jean"}))
        << m_failure << "\n"
        << Log();
    std::vector<Patient> all = Records();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].record.Name(), "DUPONT");
    EXPECT_EQ(all[0].record.FirstName(), "Jean");
    EXPECT_EQ(all[0].record.Birth(), "01/021950");
    const std::string log = m_dir.Read("patients.bdt");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\t'), 3);
}

TEST_F(PatientDialogs, AFileThatIsNotADatabaseIsSaidAndLeftAlone) {
    const std::string garbage(512, 'Z');
    m_dir.Write("patients.bdm", garbage);
    ASSERT_TRUE(Run({"command OpenPatient", "msgbox OK", "command CreatePatient",
                     "dialog DLGNEWPAT", "set 1000 martin", "press 1", "msgbox OK"}))
        << m_failure << "\n"
        << Log();
    EXPECT_THAT(Log(), HasSubstr("n'est pas un classeur de patients"));
    EXPECT_THAT(Log(), ::testing::Not(HasSubstr("dialog DLGLOADPAT")));
    EXPECT_EQ(m_dir.Read("patients.bdm"), garbage);
    EXPECT_FALSE(zel::core::TestFlag(zel::core::PatientOpen));
}

}  // namespace
