#include "nystagmus/ui/tolerancedialog.h"

#include "common/qtapp.h"
#include "common/tempdir.h"

#include <QApplication>
#include <QMetaObject>
#include <QSlider>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace zel::nystagmus;

namespace {

struct DialogCase {
    const char* name;
    std::function<void(ToleranceDialog&)> act;
    int result;
    ToleranceSettings want;
};

void PrintTo(const DialogCase& c, std::ostream* os) {
    *os << c.name;
}

// The settings as the dialog opens on them, and as the file has them.
const ToleranceSettings kOpen{1, 0, 1, 0, 0, 12, 0.81f};
const ToleranceSettings kFile{0, 1, 1, 1, 0, 7, 0.9f};

void Change(ToleranceDialog& d) {
    d.UserCheck(kIdFusion, false);
    d.UserCheck(kIdDistinct, true);
    d.UserSlider(kIdTolerance, 0);
    d.UserSlider(kIdLinearity, 100);
}

const DialogCase kCases[] = {
    {"OkUnchanged", [](ToleranceDialog& d) { d.UserPress(kIdOk); }, 0, kOpen},
    {"OkAfterChanges",
     [](ToleranceDialog& d) {
         Change(d);
         d.UserPress(kIdOk);
     },
     0,
     {0, 0, 1, 0, 1, 0, 1.0f}},
    {"DefaultDiscardsTheControls",
     [](ToleranceDialog& d) {
         Change(d);
         d.UserPress(kIdDefault);
     },
     0, kFile},
    {"AbandonKeepsEverything",
     [](ToleranceDialog& d) {
         Change(d);
         d.UserPress(kIdAbandon);
     },
     1, kOpen},
    {"EscapeAbandons",
     [](ToleranceDialog& d) {
         Change(d);
         static_cast<QDialog&>(d).reject();  // Escape, the close button
     },
     1, kOpen},
};

class TolNyst : public ::testing::TestWithParam<DialogCase> {};

TEST_P(TolNyst, Results) {
    zel::testing::TestApp();
    zel::testing::TempDir dir;
    const std::string file =
        "[TOLERANCE]\nfusion=0\nextraplat=1\no=1\nmwhard=1\ndistinct=0\nretry=7\nr=90\n";
    dir.Write("zelmora.cfg", file);
    ToleranceSettings s = kOpen;
    ToleranceDialog d(s, nullptr, dir.File("zelmora.cfg"));
    QMetaObject::invokeMethod(
        &d, [&d] { GetParam().act(d); }, Qt::QueuedConnection);
    EXPECT_EQ(d.Run(), GetParam().result);
    const ToleranceSettings& w = GetParam().want;
    EXPECT_EQ(s.fusion, w.fusion);
    EXPECT_EQ(s.extraLinearity, w.extraLinearity);
    EXPECT_EQ(s.flatTops, w.flatTops);
    EXPECT_EQ(s.pointedTops, w.pointedTops);
    EXPECT_EQ(s.distinctSlopes, w.distinctSlopes);
    EXPECT_EQ(s.tolerance, w.tolerance);
    EXPECT_EQ(s.linearity, w.linearity);
    EXPECT_EQ(dir.Read("zelmora.cfg"), file);  // the dialog never writes the file
}

INSTANTIATE_TEST_SUITE_P(Dialog, TolNyst, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TolNystOpen, ControlsShowTheSettings) {
    zel::testing::TestApp();
    ToleranceSettings s{0, 1, 0, 1, 1, 25, 0.77f};
    ToleranceDialog d(s);
    QMetaObject::invokeMethod(
        &d,
        [&d] {
            EXPECT_EQ(d.objectName(), "DLGTOLNYST");
            EXPECT_EQ(d.Caption(), "Tolérance de la recherche du nystagmus");
            EXPECT_FALSE(d.IsItemChecked(kIdFusion));
            EXPECT_TRUE(d.IsItemChecked(kIdExtraLinearity));
            EXPECT_FALSE(d.IsItemChecked(kIdFlatTops));
            EXPECT_TRUE(d.IsItemChecked(kIdPointedTops));
            EXPECT_TRUE(d.IsItemChecked(kIdDistinct));
            EXPECT_EQ(d.SliderPos(kIdTolerance), 20);  // held in the track bar's range
            EXPECT_EQ(d.SliderPos(kIdLinearity), 77);
            EXPECT_EQ(d.ItemAs<QSlider>(kIdTolerance)->maximum(), 20);
            EXPECT_EQ(d.ItemAs<QSlider>(kIdLinearity)->minimum(), 75);
            EXPECT_EQ(d.ItemText(kIdDefault), "Défaut");
            EXPECT_EQ(d.ItemText(kIdAbandon), "Abandonner");
            d.UserPress(kIdAbandon);
        },
        Qt::QueuedConnection);
    EXPECT_EQ(d.Run(), 1);
}

struct SliderCase {
    int tolerancePos, linearityPos;
    const char* toleranceText;
    const char* linearityText;
};

class TolNystValues : public ::testing::TestWithParam<SliderCase> {};

TEST_P(TolNystValues, ShowBesideTheirSliders) {
    zel::testing::TestApp();
    ToleranceSettings s{1, 0, 1, 0, 0, 4, 0.97f};
    ToleranceDialog d(s);
    const SliderCase c = GetParam();
    QMetaObject::invokeMethod(
        &d,
        [&d, c] {
            EXPECT_EQ(d.ItemText(kIdToleranceValue), "4");
            EXPECT_EQ(d.ItemText(kIdLinearityValue), "0.97");
            d.UserSlider(kIdTolerance, c.tolerancePos);
            d.ItemAs<QSlider>(kIdLinearity)->setValue(c.linearityPos);
            EXPECT_EQ(d.ItemText(kIdToleranceValue), c.toleranceText);
            EXPECT_EQ(d.ItemText(kIdLinearityValue), c.linearityText);
            d.UserPress(kIdAbandon);
        },
        Qt::QueuedConnection);
    EXPECT_EQ(d.Run(), 1);
}

INSTANTIATE_TEST_SUITE_P(Positions, TolNystValues,
                         ::testing::Values(SliderCase{0, 75, "0", "0.75"},
                                           SliderCase{20, 100, "20", "1.00"},
                                           SliderCase{13, 88, "13", "0.88"}));

}  // namespace
