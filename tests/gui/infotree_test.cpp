#include "workstation_fixture.h"

#include "platform/sync.h"

#include "core/errors.h"
#include "shell/infotree.h"
#include "shell/mainwindow.h"
#include "shell/menuresource.h"
#include "ui/childwindow.h"

#include <QMdiSubWindow>
#include <QTreeWidget>

#include <filesystem>

using namespace zel::core;
using namespace zel::shell;
namespace ui = zel::ui;
namespace platform = zel::platform;
using zel::testing::WorkstationTest;

namespace {

const QStringList kTypeNodes{"Calorique", "Optocinétique", "Pendulaire",
                             "Poursuite", "Saccade",       "Spontané"};

TEST_F(WorkstationTest, InitialTreeBeforeAnyPatient) {
    Start("", "-d /base/demo.bdm");
    QTreeWidgetItem* root = TreeRoot();
    EXPECT_EQ(Children(root), (QStringList{"<Version>  KESTOVA Zelmora Version 4.1", "Database",
                                           "Patient", "System", "Tests Enregistrés"}));
    EXPECT_EQ(Children(Find(root, "Patient")), QStringList{"<>  Pas de patient défini"});
    EXPECT_EQ(Children(Find(root, "Tests Enregistrés")), kTypeNodes);
    EXPECT_EQ(Children(Find(root, "Database")), (QStringList{"<Name>  demo", "<Path>  /base/"}));
    QMdiSubWindow* w = TheInfoTree()->Window();
    EXPECT_EQ(w->windowTitle(), "InfoTree");
    EXPECT_TRUE(w->isVisible());
}

TEST_F(WorkstationTest, DatabaseNodeKeepsItsFrenchNameUntilTheIntroCloses) {
    Start("", "", {}, /*intro=*/false);
    EXPECT_EQ(Children(Find(TreeRoot(), "Base de données")),
              (QStringList{"<Chemin>  ", "<Nom>  "}));
}

TEST_F(WorkstationTest, InfoTreeIsDockedAtTheBottom) {
    Start("");
    QSize c = Window().Client()->viewport()->size();
    QRect g = TheInfoTree()->Window()->geometry();
    EXPECT_EQ(g.width(), c.width());
    EXPECT_EQ(g.top(), (5 * c.height() * 2 + 6) / 12);
}

TEST_F(WorkstationTest, ClosedPatientRenamesTheTestsNode) {
    Start("");
    TheInfoTree()->ResetPatient();
    EXPECT_EQ(Find(TreeRoot(), "Tests Enregistrés"), nullptr);
    EXPECT_EQ(Children(Find(TreeRoot(), "Epreuves enregistrées")), kTypeNodes);
    EXPECT_EQ(Children(Find(TreeRoot(), "Patient")), QStringList{"<>  Pas de patient défini"});
}

TEST_F(WorkstationTest, PatientWithThreeSpontaneousTests) {
    Start("");
    InfoTree& tree = *TheInfoTree();
    tree.SetTestLister([](RecordedType t) {
        std::vector<RecordedTest> out;
        if (t == RecordedType::Spontaneous)
            for (const char* s : {"AAA", "AAB", "AAC"})
                out.push_back(
                    {std::string("Assis ") + s,
                     {{"Durée", "30 s"}, {"Vitesse d'échantillonnage", "50 Hz"}, {"Id", s}}});
        return out;
    });
    ShowPatient({"Dupont", "Jean", "M", "01/02/1960", "DUPJEA001", "Lun 03 Jan 2022"});
    EXPECT_EQ(Children(Find(TreeRoot(), "Patient")),
              (QStringList{"<Date de naissance>  01/02/1960", "<Nom>  Dupont", "<Prénom>  Jean",
                           "<Sexe>  M", "Patient"}));
    for (int k = 0; k < 3; ++k) {
        int slot = tree.FindNode(300 + k);
        ASSERT_GE(slot, 0) << k;
        EXPECT_EQ(tree.Depth(300 + k), 2);
    }
    QTreeWidgetItem* spont = Find(Find(TreeRoot(), "Tests Enregistrés"), "Spontané");
    ASSERT_NE(spont, nullptr);
    ASSERT_EQ(spont->childCount(), 3);
    EXPECT_EQ(spont->child(0)->text(0), "Assis AAA");
    EXPECT_EQ(Children(spont->child(2)),
              (QStringList{"<Durée>  30 s", "<Id>  AAC", "<Vitesse d'échantillonnage>  50 Hz"}));
    EXPECT_EQ(tree.FindNode(100), -1);
}

TEST_F(WorkstationTest, MettreAJourShowsAnEditedKey) {
    Start("[SYSTEM]\ntype=mono\n");
    m_dir.Write("zelmora.cfg", "[SYSTEM]\ntype=bi\n");
    Window().OnCommand(kCmdInfoRefresh);
    QTreeWidgetItem* conf = Find(Find(TreeRoot(), "System"), "Configuration");
    ASSERT_NE(conf, nullptr);
    EXPECT_TRUE(Children(conf).contains("<Type>  bi")) << Children(conf).join("|").toStdString();
    EXPECT_TRUE(Children(conf).contains("<Glasses>  Error"));
    EXPECT_TRUE(Children(conf).contains("<Instance Name>  test"));
    EXPECT_EQ(Children(Find(TreeRoot(), "System")),
              (QStringList{"Calibration", "Configuration", "Device", "IO Map", "Memoire",
                           "Nystagmus tolerance (default)"}));
}

TEST_F(WorkstationTest, RefusedPriorityIsShownUnderSystem) {
    platform::ResetPriorityNotice();
    Start("");
    EXPECT_FALSE(Children(Find(TreeRoot(), "System")).join("|").contains("Priorité"));
    platform::NotePriorityRefused("the time-critical priority of the acquisition thread");
    Window().OnCommand(kCmdInfoRefresh);
    EXPECT_TRUE(
        Children(Find(TreeRoot(), "System"))
            .contains("<Priorité>  refusée : acquisition en priorité normale (voir README)"))
        << Children(Find(TreeRoot(), "System")).join("|").toStdString();
    platform::ResetPriorityNotice();
}

TEST_F(WorkstationTest, PluginsWithAndWithoutInfoEntries) {
    const std::string plugins = zel::testing::BinaryDir() + "/plugins/testing";
    if (!std::filesystem::exists(plugins + "/EMPTY.so")) GTEST_SKIP() << "test plug-ins not built";
    std::filesystem::create_directories(m_dir.File("dll"));
    std::filesystem::copy_file(plugins + "/EMPTY.so", m_dir.File("dll/EMPTY.so"));
    std::filesystem::copy_file(plugins + "/RECORDER.so", m_dir.File("dll/RECORDER.so"));
    std::filesystem::copy_file(plugins + "/FUTURE.so", m_dir.File("dll/FUTURE.so"));
    Start("[DEVICEDLL]\ndir=" + m_dir.File("dll") + "\n");
    InfoTree& tree = *TheInfoTree();
    ASSERT_GE(tree.FindNode(500), 0);
    ASSERT_GE(tree.FindNode(502), 0);
    QTreeWidgetItem* devices = Find(Find(TreeRoot(), "System"), "Device");
    ASSERT_NE(devices, nullptr);
    ASSERT_EQ(devices->childCount(), 3);
    // Without a version entry the name is empty and sorted first: EMPTY, then FUTURE (refused
    // uncalled), then RECORDER.
    auto byFile = [&](const QString& file) {
        for (int i = 0; i < devices->childCount(); ++i) {
            QStringList c = Children(devices->child(i));
            if (c.contains("<Filename>  " +
                           QString::fromStdString(m_dir.File("dll/") + file.toStdString())))
                return c;
        }
        return QStringList{};
    };
    QStringList empty = byFile("EMPTY.so");
    EXPECT_TRUE(empty.contains("<Parameters>  Not supported")) << empty.join("|").toStdString();
    EXPECT_TRUE(empty.contains("<Version>  "));
    EXPECT_TRUE(empty.contains("<Interface>  unknown"));
    QStringList future = byFile("FUTURE.so");
    EXPECT_TRUE(future.contains("<Interface>  2.0, newer than 1.0: refused"))
        << future.join("|").toStdString();
    EXPECT_TRUE(future.contains("<Parameters>  Not supported"));
    EXPECT_EQ(devices->child(2)->text(0), "RECORDER");
    QStringList rec = Children(devices->child(2));
    EXPECT_TRUE(rec.contains("<Version>  1.0")) << rec.join("|").toStdString();
    EXPECT_TRUE(rec.contains("<Interface>  1.0"));
    EXPECT_FALSE(rec.contains("<Parameters>  Not supported"));
}

// The tree's own rules, on a tree of three slots.
class SmallTree : public WorkstationTest {
protected:
    void SetUp() override {
        Start("");
        m_tree = std::make_unique<InfoTree>(3, Window().Client(), "Petit");
        SetErrorPresenter(&m_rec);
    }
    void TearDown() override { SetErrorPresenter(nullptr); }
    std::vector<std::string> Codes() {
        std::vector<std::string> out;
        for (const auto& r : m_rec.Reports()) out.push_back(r.code);
        return out;
    }
    std::unique_ptr<InfoTree> m_tree;
    RecordingPresenter m_rec;
};

TEST_F(SmallTree, ReportsEachFaultAndAddsNothing) {
    EXPECT_FALSE(m_tree->AddNode("x", 50, 77));
    EXPECT_TRUE(m_tree->AddNode("A", 20, kNodeRoot));
    EXPECT_TRUE(m_tree->AddNode("B", 21, 20));
    EXPECT_FALSE(m_tree->AddNode("C", 22, 20));  // slots 1 and 2 taken
    EXPECT_FALSE(m_tree->AddItem("l", "v", 77));
    EXPECT_FALSE(m_tree->AddTopItem("l", "v", 77));
    EXPECT_FALSE(m_tree->AddTopItem("l", "v", kNodeRoot));
    EXPECT_EQ(Codes(),
              (std::vector<std::string>{"SYS.TEE.ADR.000", "SYS.TEE.ADR.002", "SYS.TEE.ADI.000",
                                        "SYS.TEE.ADD.000", "SYS.TEE.ADD.001"}));
    EXPECT_EQ(m_tree->UsedSlots(), 3);
}

TEST_F(SmallTree, RemovingANodeFreesItsSubtree) {
    ASSERT_TRUE(m_tree->AddNode("A", 20, kNodeRoot));
    ASSERT_TRUE(m_tree->AddNode("B", 21, 20));
    ASSERT_TRUE(m_tree->AddItem("k", "v", 21));
    EXPECT_EQ(m_tree->Depth(20), 0);
    EXPECT_EQ(m_tree->Depth(21), 1);
    m_tree->RemoveNode(20);
    EXPECT_EQ(m_tree->FindNode(21), -1);
    EXPECT_EQ(m_tree->UsedSlots(), 1);
    EXPECT_EQ(m_tree->Tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(m_tree->AddNode("C", 22, kNodeRoot));
    EXPECT_TRUE(m_rec.Reports().empty());
}

TEST_F(SmallTree, SiblingsStayInAlphabeticalOrderAfterTheTopLine) {
    ASSERT_TRUE(m_tree->AddNode("beta", 20, kNodeRoot));
    ASSERT_TRUE(m_tree->AddTopItem("Version", "9", 20));
    ASSERT_TRUE(m_tree->AddNode("Alpha", 21, kNodeRoot));
    EXPECT_EQ(Children(m_tree->Tree()->invisibleRootItem()),
              (QStringList{"<Version>  9", "Alpha", "beta"}));
}

}  // namespace
