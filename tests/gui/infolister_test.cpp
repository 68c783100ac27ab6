// The information window lists the open patient's stored tests.
#include "workstation_fixture.h"

#include "examination/testfiles.h"
#include "examination/ui/infolister.h"
#include "patients/database.h"
#include "shell/infotree.h"

#include <QTreeWidget>

#include <cstdlib>

using namespace zel;
using zel::testing::WorkstationTest;

namespace {

class InfoListing : public WorkstationTest {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        patients::SetCurrentDatabase(m_dir.File("p.bdm"));
        patients::CurrentPatient().record.SetUnique("KQWMRTZBALXHPEN");
    }

    void SaveSpontaneous(const char* position, std::uint32_t n) {
        examination::SpontaneousTest d;
        examination::SetFieldText(d.block.position, sizeof d.block.position, position);
        d.block.noResults = std::string(position).find('*') == std::string::npos;
        d.header.sampleCount = n;
        d.header.signalFlags = examination::kRightEye | examination::kHorizontal;
        const std::vector<std::int16_t> s(n, 1500);
        ASSERT_EQ(
            examination::SaveTest(d, {s.data(), s.data(), nullptr, nullptr, n}, {}, 984398400),
            examination::TestFileStatus::Ok);
    }
};

TEST_F(InfoListing, APatientWithThreeSpontaneousTestsGetsNodes300To302) {
    SaveSpontaneous("Assis", 1500);
    SaveSpontaneous("Couché *", 2525);
    SaveSpontaneous("Debout", 50);
    Start("");
    patients::SetCurrentDatabase(m_dir.File("p.bdm"));  // the start-up took the configured one
    shell::InfoTree& tree = *shell::TheInfoTree();
    tree.SetTestLister(examination::ui::InfoTestLister());
    shell::ShowPatient({"MARTIN", "Paul", "-", "", "KQWMRTZBALXHPEN", ""});
    for (int k = 0; k < 3; ++k) ASSERT_GE(tree.FindNode(300 + k), 0) << k;
    EXPECT_LT(tree.FindNode(303), 0);
    QTreeWidgetItem* spontaneous = Find(Find(TreeRoot(), "Tests Enregistrés"), "Spontané");
    ASSERT_NE(spontaneous, nullptr);
    EXPECT_EQ(Children(spontaneous).join("|").toStdString(),
              "Droit Horiz   Lun 12 Mar 2001  [Assis] |Droit Horiz   Lun 12 Mar 2001  [Couché *] "
              "[Pas calculé]|Droit Horiz   Lun 12 Mar 2001  [Debout] ");
    EXPECT_EQ(Children(spontaneous->child(1)).join("|").toStdString(),
              "<Durée>  50.5 sec|<Id>  1|<Vitesse d'échantillonnage>  50 Hz");
    EXPECT_TRUE(Children(Find(Find(TreeRoot(), "Tests Enregistrés"), "Calorique")).isEmpty());
}

TEST_F(InfoListing, TheStartOptionsGiveTheListerToTheWindow) {
    SaveSpontaneous("Assis", 100);
    m_dir.Write("zelmora.cfg", "");
    m_station = std::make_unique<shell::Workstation>(m_entries, m_hooks);
    ASSERT_TRUE(m_station->CreateMainWindow());
    shell::StartOptions options;
    options.showIntro = false;
    options.memory = platform::MemoryStatus{10, 8ULL << 30};
    options.raisePriority = false;
    options.testLister = examination::ui::InfoTestLister();
    m_station->InitApplication("-d " + m_dir.File("p.bdm"), options);
    patients::CurrentPatient().record.SetUnique("KQWMRTZBALXHPEN");
    shell::ShowPatient({"MARTIN", "Paul", "-", "", "KQWMRTZBALXHPEN", ""});
    EXPECT_GE(shell::TheInfoTree()->FindNode(300), 0);
}

}  // namespace
