// The workstation and the patient commands share one current database.
#include "workstation_fixture.h"

#include "core/appstate.h"
#include "core/commands.h"
#include "patients/database.h"
#include "patients/ui/filedialog.h"
#include "patients/ui/workstationhost.h"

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
        core::SetCommandEntry(core::CommandOwner::Patient, &patients::ui::PatientCommand);
        m_dir.Write("conf/.keep", "");
        m_dir.Write("run/.keep", "");
    }
    ~PatientDatabase() override {
        // The workstation's patient commands outlive the test: leave no patient open.
        core::ClearFlags(core::PatientOpen);
        patients::ResetPatientState();
    }
    std::vector<patients::Patient> Records(const std::string& path) const {
        std::vector<patients::Patient> all;
        patients::ReadAllRecords(path, all);
        return all;
    }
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
