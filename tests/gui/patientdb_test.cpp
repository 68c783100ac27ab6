// The workstation and the patient commands share one current database.
#include "workstation_fixture.h"

#include "patients/database.h"
#include "patients/ui/workstationhost.h"
#include "shell/appstate.h"
#include "shell/commands.h"

#include <QTreeWidgetItem>

namespace {

using zel::testing::WorkstationTest;
namespace patients = zel::patients;
namespace shell = zel::shell;

class PatientDatabase : public WorkstationTest {
protected:
    PatientDatabase() {
        patients::ResetPatientState();
        shell::SetCommandEntry(shell::CommandOwner::Patient, &patients::ui::PatientCommand);
        m_dir.Write("conf/.keep", "");
        m_dir.Write("run/.keep", "");
    }
    ~PatientDatabase() override {
        // The workstation's patient commands outlive the test: leave no patient open.
        shell::ClearFlags(shell::PatientOpen);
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
    ASSERT_TRUE(Run({"command 40004", "dialog DLGNEWPAT", "set 1000 Martin", "set 1001 Paul",
                     "press 1", "wait-title Zelmora - MARTIN Paul"}))
        << m_failure << "\n"
        << m_log.str();
    ASSERT_EQ(Records(run).size(), 1u);
    EXPECT_EQ(Records(run)[0].record.Name(), "MARTIN");
    EXPECT_TRUE(Records(configured).empty());
    EXPECT_EQ(Children(Find(TreeRoot(), "Database")),
              (QStringList{"<Name>  other", "<Path>  " + QString::fromStdString(m_dir.File("run/"))}));
}

}  // namespace
