#include "ui/dialog.h"
#include "ui/application.h"
#include "ui/childwindow.h"
#include "ui/dialogrules.h"
#include "ui/keyincontrol.h"

#include "common/qtapp.h"
#include "common/tempdir.h"
#include "core/appstate.h"

#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <vector>

using namespace zel::ui;

namespace {

const DialogTemplate kSample{"DLGSAMPLE",
                             "Echantillon",
                             320,
                             220,
                             {
                                 {ControlKind::Label, IdStatic, "Nom", 10, 10, 60, 20},
                                 {ControlKind::Edit, 1000, "", 80, 10, 200, 22},
                                 {ControlKind::CheckBox, 1001, "Defaut", 10, 40, 100, 20},
                                 {ControlKind::ComboBox, 1002, "", 10, 70, 150, 24, Sorted},
                                 {ControlKind::RadioButton, 1003, "Un", 10, 100, 60, 20, 0, 1},
                                 {ControlKind::RadioButton, 1004, "Deux", 80, 100, 60, 20, 0, 1},
                                 {ControlKind::RadioButton, 1005, "Autre", 150, 100, 60, 20, 0, 2},
                                 {ControlKind::ListBox, 1006, "", 170, 40, 140, 50, MultiSelect},
                                 {ControlKind::Slider, 1007, "", 10, 130, 200, 24},
                                 {ControlKind::DefaultButton, IdOk, "OK", 10, 180, 80, 26},
                                 {ControlKind::Button, IdCancel, "Annuler", 100, 180, 80, 26},
                             }};

class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override { zel::testing::TestApp(); }
};

TEST_F(DialogFixture, ControlsReachedByIdentifier) {
    Dialog d(kSample);
    EXPECT_EQ(d.objectName(), "DLGSAMPLE");
    EXPECT_EQ(d.Caption(), "Echantillon");
    EXPECT_TRUE(d.HasItem(1000));
    EXPECT_FALSE(d.HasItem(4242));
    d.SetItemText(1000, "Dupont é");
    EXPECT_EQ(d.ItemText(1000), "Dupont é");
    d.SetItemInt(1000, -42);
    EXPECT_EQ(d.ItemInt(1000), -42);
    EXPECT_EQ(d.ItemText(IdOk), "OK");
}

// Dialogs and child windows carry the application's icon, not the toolkit's.
TEST_F(DialogFixture, WindowsCarryTheApplicationIcon) {
    const QImage app = ApplicationIcon().pixmap(16, 16).toImage();
    ASSERT_FALSE(app.isNull());
    Dialog d(kSample);
    EXPECT_EQ(d.windowIcon().pixmap(16, 16).toImage(), app);
    ClientArea area;
    QMdiSubWindow* child = area.CreateChild({"TEST", "Fenêtre", 0, 0, 100, 80}, new QWidget);
    EXPECT_EQ(child->windowIcon().pixmap(16, 16).toImage(), app);
}

TEST_F(DialogFixture, SortedComboAndMultiList) {
    Dialog d(kSample);
    d.AddListString(1002, "Gamma");
    d.AddListString(1002, "alpha");
    d.AddListString(1002, "Beta");
    EXPECT_EQ(d.ListText(1002, 0), "alpha");
    EXPECT_EQ(d.ListText(1002, 2), "Gamma");
    EXPECT_EQ(d.FindListString(1002, "Beta"), 1);
    EXPECT_EQ(d.FindListString(1002, "beta"), -1);
    for (const char* s : {"a", "b", "c"}) d.AddListString(1006, s);
    d.SetListItemSelected(1006, 0, true);
    d.SetListItemSelected(1006, 2, true);
    EXPECT_EQ(d.ListSelections(1006), (std::vector<int>{0, 2}));
}

TEST_F(DialogFixture, RadioGroupsExcludeWithinTheirGroupOnly) {
    Dialog d(kSample);
    d.UserCheck(1005, true);
    d.UserCheck(1003, true);
    d.UserCheck(1004, true);
    EXPECT_FALSE(d.IsItemChecked(1003));
    EXPECT_TRUE(d.IsItemChecked(1004));
    EXPECT_TRUE(d.IsItemChecked(1005));
    d.CheckItem(1004, false);  // a program may clear every button of a group
    EXPECT_FALSE(d.IsItemChecked(1004));
}

TEST_F(DialogFixture, UserActionsNotifyAndGreyControlsRefuse) {
    Dialog d(kSample);
    std::vector<std::pair<int, Notify>> seen;
    d.SetCommandHandler([&](Dialog&, int id, Notify what) {
        seen.push_back({id, what});
        return true;
    });
    d.AddListString(1002, "x");
    EXPECT_TRUE(d.UserCheck(1001, true));
    EXPECT_TRUE(d.UserSelect(1002, "x"));
    EXPECT_FALSE(d.UserSelect(1002, "absent"));
    EXPECT_TRUE(d.UserSlider(1007, 30));
    d.EnableItem(1001, false);
    EXPECT_FALSE(d.UserCheck(1001, false));
    EXPECT_TRUE(d.IsItemChecked(1001));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(1001, Notify::Clicked));
    EXPECT_EQ(seen[1], std::make_pair(1002, Notify::SelChange));
    EXPECT_EQ(seen[2], std::make_pair(1007, Notify::Scroll));
    EXPECT_EQ(d.SliderPos(1007), 30);
}

TEST_F(DialogFixture, ModalEndsWithTheButtonsCode) {
    Dialog d(kSample);
    d.SetInitHandler([](Dialog& dd) {
        QMetaObject::invokeMethod(
            &dd, [&dd] { dd.UserPress(IdCancel); }, Qt::QueuedConnection);
    });
    EXPECT_EQ(d.Exec(), IdCancel);
}

const DialogTemplate kPairs{
    "DLGPAIRS",
    "Paires",
    200,
    100,
    {
        {ControlKind::CheckBox, kCheckVertical, "Vertical", 0, 0, 90, 20},
        {ControlKind::CheckBox, kCheckHorizontal, "Horizontal", 100, 0, 90, 20},
        {ControlKind::CheckBox, kCheckRight, "Droite", 0, 30, 90, 20},
        {ControlKind::CheckBox, kCheckLeft, "Gauche", 100, 30, 90, 20},
        {ControlKind::RadioButton, kRadioFreeField, "Champ libre", 0, 60, 60, 20},
        {ControlKind::RadioButton, kRadioGoggles, "Lunettes", 60, 60, 60, 20},
        {ControlKind::RadioButton, kRadioHelmet, "Casque", 120, 60, 60, 20},
    }};

struct PairCase {
    const char* name;
    bool right, left;  // before the click
    int click;         // the box clicked
    bool allowBothEyes;
    bool expectRight, expectLeft;
};

class Pairs : public ::testing::TestWithParam<PairCase> {
protected:
    void SetUp() override { zel::testing::TestApp(); }
};

TEST_P(Pairs, KeepOneBoxOfEachPair) {
    const PairCase& c = GetParam();
    Dialog d(kPairs);
    d.SetCommandHandler([&](Dialog& dd, int id, Notify what) {
        return KeepCheckBoxPairs(dd, id, what, c.allowBothEyes, false);
    });
    d.CheckItem(kCheckRight, c.right);
    d.CheckItem(kCheckLeft, c.left);
    d.CheckItem(kCheckHorizontal, true);
    d.UserCheck(c.click, !d.IsItemChecked(c.click));
    EXPECT_EQ(d.IsItemChecked(kCheckRight), c.expectRight);
    EXPECT_EQ(d.IsItemChecked(kCheckLeft), c.expectLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pairs,
    ::testing::Values(
        // One camera: checking "Gauche" while "Droite" is checked unchecks "Droite".
        PairCase{"LeftReplacesRightOnOneCamera", true, false, kCheckLeft, false, false, true},
        PairCase{"BothAllowedOnTwoCameras", true, false, kCheckLeft, true, true, true},
        PairCase{"UncheckingTheOnlyOneChecksTheOther", true, false, kCheckRight, false, false,
                 true},
        PairCase{"UncheckingOneOfTwoKeepsTheOther", true, true, kCheckLeft, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogFixture, UncheckingTheOnlyAxisChecksTheOther) {
    Dialog d(kPairs);
    d.SetCommandHandler([](Dialog& dd, int id, Notify what) {
        return KeepCheckBoxPairs(dd, id, what, false, false);
    });
    d.CheckItem(kCheckHorizontal, true);
    d.UserCheck(kCheckHorizontal, false);
    EXPECT_TRUE(d.IsItemChecked(kCheckVertical));
    EXPECT_FALSE(d.IsItemChecked(kCheckHorizontal));
    EXPECT_FALSE(KeepCheckBoxPairs(d, 1029, Notify::Clicked, false, false));
}

TEST_F(DialogFixture, AbsentMountingsAreDisabled) {
    zel::core::ResetAppState();
    zel::core::SetFlags(zel::core::HelmetPresent);
    Dialog d(kPairs);
    DisableAbsentMountings(d);
    EXPECT_FALSE(d.IsItemEnabled(kRadioGoggles));
    EXPECT_FALSE(d.IsItemEnabled(kRadioFreeField));
    EXPECT_TRUE(d.IsItemEnabled(kRadioHelmet));
    zel::core::ResetAppState();
}

TEST_F(DialogFixture, ShowKeyInControl) {
    zel::testing::TempDir dir;
    dir.Write("zeldevice.cfg", "[VIRTUAL]\ncap_cab_amp=30.0\ncap_cab_per=0\n");
    const std::string path = dir.File("zeldevice.cfg");
    Dialog d(kSample);
    ShowKeyInControl("VIRTUAL", "cap_cab_amp", path, d, 1000);
    EXPECT_EQ(d.ItemText(1000), "30.0");
    EXPECT_TRUE(d.IsItemEnabled(1000));
    ShowKeyInControl("VIRTUAL", "cap_cab_per", path, d, 1000);
    EXPECT_FALSE(d.IsItemEnabled(1000));
    d.EnableItem(1000, true);
    ShowKeyInControl("VIRTUAL", "absent", path, d, 1000);
    EXPECT_FALSE(d.IsItemEnabled(1000));
}

}  // namespace
