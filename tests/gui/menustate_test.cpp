#include "workstation_fixture.h"

#include "core/appstate.h"
#include "core/commandids.h"
#include "core/commands.h"
#include "core/errors.h"
#include "shell/infotree.h"
#include "shell/mainwindow.h"
#include "shell/menuresource.h"
#include "ui/childwindow.h"
#include "ui/menu.h"

#include <QLabel>
#include <QMdiSubWindow>

using namespace zel::core;
using namespace zel::shell;
namespace ui = zel::ui;
namespace platform = zel::platform;
using zel::testing::WorkstationTest;

namespace {

class MenuState : public WorkstationTest {
protected:
    void OpenPatient() {
        SetMenuFlags(PatientOpen);
        Window().ApplyPatientMenuState();
        Window().IdleMenuUpdate();
    }
    std::vector<int> EnabledPositions() {
        std::vector<int> out;
        for (int p = 0; p < kMenuPositionCount; ++p)
            if (Window().Menu()->IsPositionEnabled(p)) out.push_back(p);
        return out;
    }
};

TEST_F(MenuState, BeforeAPatientOnlyPatientToolsWindowAndHelp) {
    Start("[SYSTEM]\ntest=sac,pur,opt,hal,gaz,spo,pen,cac\n");
    EXPECT_EQ(EnabledPositions(), (std::vector<int>{0, 11, 12, 13}));
    ui::MenuBar& m = *Window().Menu();
    EXPECT_FALSE(m.IsItemEnabled(kCmdModifyPatient));
    EXPECT_FALSE(m.IsItemEnabled(kCmdClosePatient));
    EXPECT_TRUE(m.IsItemEnabled(kCmdCompactDatabase));
    EXPECT_TRUE(m.IsItemEnabled(kCmdSelectDatabase));
}

TEST_F(MenuState, OfferSacCacLeavesOnlySaccadeAndCaloric) {
    Start("[SYSTEM]\ntest=SAC,cac\n");
    OpenPatient();
    EXPECT_EQ(EnabledPositions(), (std::vector<int>{0, 1, 2, 3, 10, 11, 12, 13}));
    ui::MenuBar& m = *Window().Menu();
    EXPECT_TRUE(m.IsItemEnabled(kCmdModifyPatient));
    EXPECT_FALSE(m.IsItemEnabled(kCmdCompactDatabase));
}

TEST_F(MenuState, NoOfferGreysEveryExamination) {
    Start("");
    OpenPatient();
    EXPECT_EQ(EnabledPositions(), (std::vector<int>{0, 1, 2, 11, 12, 13}));
}

TEST_F(MenuState, OfferIsReadOnce) {
    Start("[SYSTEM]\ntest=sac\n");
    m_dir.Write("zelmora.cfg", "[SYSTEM]\ntest=sac,cac\n");
    OpenPatient();
    EXPECT_FALSE(Window().Menu()->IsPositionEnabled(kMenuCalorique));
}

TEST_F(MenuState, AcquisitionLeavesOnlyToolsThenTheOfferAgain) {
    Start("[SYSTEM]\ntest=sac\n");
    OpenPatient();
    Window().GreyMenusForAcquisition();
    EXPECT_EQ(EnabledPositions(), (std::vector<int>{11}));
    Window().RestoreMenusAfterAcquisition();
    EXPECT_EQ(EnabledPositions(), (std::vector<int>{0, 1, 2, 3, 11, 12, 13}));
}

TEST_F(MenuState, ResultCounterGreysCreationWhileAResultIsOpen) {
    Start("[SYSTEM]\ntest=sac,cac\n");
    OpenPatient();
    ui::MenuBar& m = *Window().Menu();
    EXPECT_EQ(Window().ResultCounter('+'), 1);
    EXPECT_FALSE(TheInfoTree()->Visible());
    for (int id : {kCmdCreatePatient, kCmdOpenPatient, kCmdModifyPatient, kCmdDeletePatient,
                   kCmdCompactDatabase, kCmdSelectDatabase, kCmdCaloricNew, kCmdSpontaneousNew,
                   kCmdPendularNew, kCmdPursuitNew, kCmdOptoNew, kCmdSaccadeNew})
        EXPECT_FALSE(m.IsItemEnabled(id)) << id;
    EXPECT_FALSE(m.IsPositionEnabled(kMenuVideo));
    EXPECT_FALSE(m.IsPositionEnabled(kMenuCalibrage));
    EXPECT_EQ(Window().ResultCounter('-'), 0);
    for (int id :
         {kCmdCreatePatient, kCmdOpenPatient, kCmdDeletePatient, kCmdCaloricNew, kCmdSpontaneousNew,
          kCmdPendularNew, kCmdPursuitNew, kCmdOptoNew, kCmdSaccadeNew, kCmdModifyPatient})
        EXPECT_TRUE(m.IsItemEnabled(id)) << id;
    EXPECT_FALSE(m.IsItemEnabled(kCmdCompactDatabase));
    EXPECT_FALSE(m.IsItemEnabled(kCmdSelectDatabase));
    EXPECT_TRUE(m.IsPositionEnabled(kMenuVideo));
    EXPECT_EQ(Window().ResultCounter('*'), 0);
}

TEST_F(MenuState, ResultCounterAskedForItsCountHidesTheInfoWindowOnly) {
    Start("[SYSTEM]\ntest=sac,cac\n");
    OpenPatient();
    Window().OnCommand(kCmdInfoDockBottom);
    ASSERT_TRUE(TheInfoTree()->Visible());
    EXPECT_EQ(Window().ResultCounter('*'), 0);
    EXPECT_FALSE(TheInfoTree()->Visible());
    EXPECT_FALSE(TheInfoTree()->Window()->isVisible());
    EXPECT_TRUE(Window().Menu()->IsItemEnabled(kCmdCreatePatient));
}

TEST_F(MenuState, ResultCounterBelowZeroIsReportedAndCountsFromZeroAgain) {
    Start("");
    RecordingPresenter rec;
    SetErrorPresenter(&rec);
    EXPECT_EQ(Window().ResultCounter('-'), 0);
    ASSERT_EQ(rec.Reports().size(), 1u);
    EXPECT_EQ(rec.Reports()[0].code, "SYS.MRE.ICH.000");
    EXPECT_EQ(Window().ResultCounter('+'), 1);
    EXPECT_FALSE(Window().Menu()->IsItemEnabled(kCmdCreatePatient));
    SetErrorPresenter(nullptr);
}

TEST_F(MenuState, IdleUpdateFollowsTheFlagsOnlyWhenAsked) {
    Start("[SYSTEM]\nglasses=on\nhelmet=on\n");
    ui::MenuBar& m = *Window().Menu();
    ClearFlags(GogglesSelected | MenuRefresh);
    SetFlags(HelmetSelected);
    Window().IdleMenuUpdate();  // no MenuRefresh: nothing changes
    EXPECT_TRUE(m.IsItemChecked(kCmdCalibGoggles));
    SetMenuFlags(0);
    Window().IdleMenuUpdate();
    EXPECT_FALSE(m.IsItemChecked(kCmdCalibGoggles));
    EXPECT_TRUE(m.IsItemChecked(kCmdVideoHelmet));
    EXPECT_TRUE(m.IsItemChecked(kCmdCalibHelmet));
    EXPECT_FALSE(TestFlag(MenuRefresh));
    // Picking a checked item does not toggle its mark.
    ASSERT_TRUE(m.EnableItem(kCmdCalibHelmet, true));
    Window().Menu()->EnablePosition(kMenuCalibrage, true);
    EXPECT_TRUE(m.Trigger(kCmdCalibHelmet));
    EXPECT_TRUE(m.IsItemChecked(kCmdCalibHelmet));
}

struct ChoiceCase {
    const char* item;  // picked in the Calibrage menu
    std::vector<int> checked, unchecked;
    std::uint64_t set, cleared;
};

class MenuChoices : public MenuState, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(MenuChoices, MoveTheirMarksAndState) {
    Start(
        "[SYSTEM]\nglasses=on\nfreefield=on\nhelmet=on\n[CALIBRATION]\ndevice_title_0=A\n"
        "device_title_1=B\ndevice_title_2=C\ndevice_title_3=D\n");
    OpenPatient();
    ASSERT_TRUE(Run({std::string("menu ") + GetParam().item})) << m_failure;
    Window().IdleMenuUpdate();
    ui::MenuBar& m = *Window().Menu();
    for (int id : GetParam().checked) EXPECT_TRUE(m.IsItemChecked(id)) << id;
    for (int id : GetParam().unchecked) EXPECT_FALSE(m.IsItemChecked(id)) << id;
    EXPECT_TRUE(TestFlag(GetParam().set));
    EXPECT_FALSE(AnyFlag(GetParam().cleared));
}

INSTANTIATE_TEST_SUITE_P(
    Calibrage, MenuChoices,
    ::testing::Values(
        ChoiceCase{"CalibHelmet",
                   {kCmdCalibHelmet, kCmdVideoHelmet},
                   {kCmdCalibGoggles, kCmdVideoGoggles, kCmdCalibFreeField},
                   HelmetSelected,
                   GogglesSelected | FreeFieldSelected},
        ChoiceCase{"CalibFreeField",
                   {kCmdCalibFreeField, kCmdVideoFreeField},
                   {kCmdCalibGoggles, kCmdCalibHelmet},
                   FreeFieldSelected,
                   GogglesSelected | HelmetSelected},
        ChoiceCase{"CalibLeft",
                   {kCmdCalibLeft, kCmdVideoLeft},
                   {kCmdCalibRight, kCmdVideoRight},
                   LeftEyeSelected,
                   RightEyeSelected},
        ChoiceCase{
            "Vertical", {kCmdVertical}, {kCmdHorizontal}, VerticalSelected, HorizontalSelected},
        ChoiceCase{"Device2",
                   {kCmdDevice2},
                   {kCmdDevice0, kCmdDevice1, kCmdDevice3},
                   CalibDevice2Selected,
                   CalibDevice0Selected | CalibDevice1Selected | CalibDevice3Selected}),
    [](const auto& info) { return std::string(info.param.item); });

TEST_F(MenuState, AcceleratorsOfGreyItemsDoNothing) {
    Start("[SYSTEM]\ntest=sac\n");
    std::vector<std::uint32_t> video, patient, console;
    m_entries.Set(CommandOwner::VideoCalibration,
                  [&video](std::uint32_t w) { video.push_back(w); });
    m_entries.Set(CommandOwner::Patient, [&patient](std::uint32_t w) { patient.push_back(w); });
    m_entries.Set(CommandOwner::Console, [&console](std::uint32_t w) { console.push_back(w); });
    Window().Accelerate(kCmdVideoCalibration);  // Ctrl+V under the grey Video menu
    Window().Accelerate(kCmdCreatePatient);     // Ctrl+F1, "&Créer..." enabled
    EXPECT_TRUE(video.empty());
    EXPECT_EQ(patient.size(), 1u);
    Window().GreyMenusForAcquisition();
    Window().Accelerate(kCmdCreatePatient);
    Window().Accelerate(kCmdConsole);  // Ctrl+Enter: "Ou&tils" stays
    EXPECT_EQ(patient.size(), 1u);
    EXPECT_EQ(console.size(), 1u);
}

// The client area is made an exact size so that the arithmetic shows.
class Tiling : public WorkstationTest {
protected:
    void Prepare(int n, int width, int height) {
        Start("");
        Window().HideInfoWindow();
        Window().showNormal();
        Window().Client()->setFixedSize(width, height);
        Window().adjustSize();
        ASSERT_EQ(Window().Client()->viewport()->size(), QSize(width, height));
        for (int i = 0; i < n; ++i) {
            ui::ChildWindowSpec desc;
            desc.className = "TEST";
            desc.title = "Fenêtre " + std::to_string(i + 1);
            desc.x = 10 * i;
            desc.y = 10 * i;
            m_children.push_back(Window().Client()->CreateChild(desc, new QLabel("x")));
        }
    }
    std::vector<QMdiSubWindow*> m_children;
};

TEST_F(Tiling, FiveWindowsInAGridFillColumnsFirst) {
    Prepare(5, 1000, 600);
    Window().OnCommand(kCmdTile);
    const QRect expected[] = {{0, 0, 500, 200},
                              {0, 200, 500, 200},
                              {0, 400, 500, 200},
                              {500, 0, 500, 200},
                              {500, 200, 500, 200}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(m_children[i]->geometry(), expected[i]) << i;
}

TEST_F(Tiling, ThreeWindowsOneAboveTheOther) {
    Prepare(3, 1000, 601);
    Window().OnCommand(kCmdTileHorizontal);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m_children[i]->geometry(), QRect(0, 200 * i, 1000, 200));
}

TEST_F(Tiling, HiddenWindowsAreLeftAlone) {
    Prepare(3, 900, 600);
    m_children[1]->hide();
    Window().OnCommand(kCmdTileVertical);
    EXPECT_EQ(m_children[0]->geometry(), QRect(0, 0, 450, 600));
    EXPECT_EQ(m_children[2]->geometry(), QRect(450, 0, 450, 600));
}

TEST_F(Tiling, MinimiseAndRestore) {
    Prepare(2, 800, 600);
    Window().OnCommand(kCmdMinimiseAll);
    EXPECT_TRUE(m_children[0]->isMinimized());
    EXPECT_TRUE(m_children[1]->isMinimized());
    Window().OnCommand(kCmdRestoreAll);
    EXPECT_FALSE(m_children[0]->isMinimized());
}

TEST_F(Tiling, ActivateChildBringsToTheTop) {
    Prepare(2, 800, 600);
    EXPECT_EQ(Window().ActivateChild(m_children[0]), 4);
    EXPECT_EQ(Window().ActivateChild(m_children[0]), 1);
    EXPECT_EQ(Window().Client()->activeSubWindow(), m_children[0]);
}

TEST_F(Tiling, InfoWindowTogglesAndDocks) {
    Prepare(0, 1000, 600);
    QMdiSubWindow* info = TheInfoTree()->Window();
    Window().OnCommand(kCmdInfoToggle);
    EXPECT_TRUE(info->isVisible());
    Window().OnCommand(kCmdInfoToggle);
    EXPECT_FALSE(info->isVisible());
    Window().OnCommand(kCmdInfoDockLeft);
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(info->geometry(), QRect(0, 0, 125, 600));
    Window().OnCommand(kCmdInfoDockBottom);
    EXPECT_EQ(info->geometry(), QRect(0, 500, 1000, 100));
}

TEST_F(Tiling, InfoWindowClosedByItsButtonOpensAgainWithOneToggle) {
    Prepare(0, 1000, 600);
    Window().OnCommand(kCmdInfoDockBottom);
    QMdiSubWindow* info = TheInfoTree()->Window();
    ASSERT_TRUE(info->isVisible());
    info->close();  // the window's own close button
    EXPECT_FALSE(info->isVisible());
    EXPECT_FALSE(TheInfoTree()->Visible());
    Window().OnCommand(kCmdInfoToggle);
    EXPECT_TRUE(info->isVisible());
    EXPECT_TRUE(TheInfoTree()->Visible());
}

TEST_F(Tiling, BackgroundIsCentredAndCut) {
    Prepare(0, 1000, 601);
    Window().Client()->SetBackground(QPixmap(1280, 1024));
    // (1000 - 1280) / 2 and (601 - 1024) / 2, halves towards zero.
    EXPECT_EQ(Window().Client()->BackgroundOrigin(), QPoint(-140, -211));
}

}  // namespace
