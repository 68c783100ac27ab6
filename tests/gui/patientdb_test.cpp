// The workstation and the patient commands share one current database; the patient commands
// are wired to the workstation as the composition root wires them.
#include "workstation_fixture.h"

#include "core/appstate.h"
#include "core/commandids.h"
#include "patients/database.h"
#include "patients/ui/filedialog.h"
#include "patients/ui/workstationhost.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QTreeWidgetItem>

namespace {

using zel::testing::WorkstationTest;
namespace core = zel::core;
namespace patients = zel::patients;

class PatientDatabase : public WorkstationTest {
protected:
    PatientDatabase() {
        patients::ResetPatientState();
        m_entries.Set(core::CommandOwner::Patient,
                      [this](std::uint32_t w) { m_patients.PatientCommand(w); });
        m_hooks.closePatient = [this] { m_patients.ClosePatient(); };
        m_dir.Write("conf/.keep", "");
        m_dir.Write("run/.keep", "");
    }
    ~PatientDatabase() override {
        m_station.reset();  // before the patient commands it calls
        core::ClearFlags(core::PatientOpen);
        patients::ResetPatientState();
    }
    std::vector<patients::Patient> Records(const std::string& path) const {
        std::vector<patients::Patient> all;
        patients::ReadAllRecords(path, all);
        return all;
    }

    patients::ui::ResultClosers m_closers;
    patients::ui::PatientManagement m_patients{patients::ui::WorkstationPatientHost(m_closers)};
};

TEST_F(PatientDatabase, TheDatabaseOfTheRunTakesTheNewPatient) {
    const std::string configured = m_dir.File("conf/main.bdm"), run = m_dir.File("run/other.bdm");
    Start("[DATABASE]\ncurrent=" + configured + "\n", "-d " + run);
    EXPECT_EQ(patients::CurrentDatabase().path, run);
    ASSERT_TRUE(Run({"command CreatePatient", "dialog DLGNEWPAT", "set 1000 Martin",
                     "set 1001 Paul", "press 1", "wait-title Zelmora - MARTIN Paul"}))
        << m_failure << "\n"
        << m_log.str();
    ASSERT_EQ(Records(run).size(), 1u);
    EXPECT_EQ(Records(run)[0].record.Name(), "MARTIN");
    EXPECT_TRUE(Records(configured).empty());
    EXPECT_EQ(
        Children(Find(TreeRoot(), "Database")),
        (QStringList{"<Name>  other", "<Path>  " + QString::fromStdString(m_dir.File("run/"))}));
}

// Closing the patient, by its command or by quitting, first closes every examination's results.
TEST_F(PatientDatabase, ClosingThePatientClosesTheResults) {
    int closed = 0;
    m_closers.Add([&closed] { ++closed; });
    m_closers.Add([&closed] { closed += 10; });
    Start("[DATABASE]\ncurrent=" + m_dir.File("run/x.bdm") + "\n");
    ASSERT_TRUE(Run({"command CreatePatient", "dialog DLGNEWPAT", "set 1000 Martin",
                     "set 1001 Paul", "press 1", "wait-title Zelmora - MARTIN Paul"}))
        << m_failure;
    EXPECT_EQ(closed, 0);
    ASSERT_TRUE(Run({"command ClosePatient"})) << m_failure;
    EXPECT_EQ(closed, 11);
    EXPECT_FALSE(core::TestFlag(core::PatientOpen));
    Window().OnCommand(core::kCmdQuit);
    EXPECT_EQ(closed, 22);
}

// "S&electionner Classeur..." changes the database of the whole workstation.
TEST_F(PatientDatabase, AnotherOneSelectedTakesTheNextPatient) {
    const std::string configured = m_dir.File("conf/main.bdm"),
                      chosen = m_dir.File("run/autre.bdm");
    Start("[DATABASE]\ncurrent=" + configured + "\n");
    zel::ui::Automation a(m_host, m_log);
    patients::ui::AddFileDialogVerb(a);
    a.SetScript({"command SelectDatabase", "file-dialog " + chosen, "msgbox YES", "dialog DLGINTRO",
                 "check 1004 1", "press 1", "command CreatePatient", "dialog DLGNEWPAT",
                 "set 1000 Durand", "set 1001 Anne", "press 1",
                 "wait-title Zelmora - DURAND Anne"});
    a.Start();
    // A failed script leaves no modal dialog behind to block the test, not even one that
    // opens again when the one before it is cancelled.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    });
    QObject::connect(&a, &zel::ui::Automation::finished, [&closer](bool ok) {
        if (!ok) closer.start(20);
    });
    a.RunUntilFinished();
    closer.stop();
    ASSERT_FALSE(a.Failed()) << a.Failure() << "\n" << m_log.str();
    EXPECT_EQ(patients::CurrentDatabase().path, chosen);
    ASSERT_EQ(Records(chosen).size(), 1u);
    EXPECT_TRUE(Records(configured).empty());
    EXPECT_EQ(Cfg("DATABASE", "current"), chosen);
    EXPECT_EQ(
        Children(Find(TreeRoot(), "Database")),
        (QStringList{"<Name>  autre", "<Path>  " + QString::fromStdString(m_dir.File("run/"))}));
}

}  // namespace
