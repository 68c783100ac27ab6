// DLGPURPARAM on the block of a new test: the stimulator's capabilities, the buttons' values,
// "OK" and "Abandonner".
#include "pursuit/ui/paramdialog.h"
#include "pursuit/ui/resources.h"

#include "common/configured.h"
#include "common/qtapp.h"

#include <gtest/gtest.h>

namespace zel::pursuit::ui {
namespace {

class ParamDialog : public zel::testing::ConfiguredTest {
protected:
    void SetUp() override {
        ConfiguredTest::SetUp();
        zel::testing::TestApp();
        m_dir.Write("zeldevice.cfg",
                    "[BARRE]\ncap_pur_orient_hor=1\ncap_pur_type_sin=1\ncap_pur_type_saw=1\n"
                    "cap_pur_amp_1=10\ncap_pur_amp_2=0\ncap_pur_amp_3=x\ncap_pur_per_2=2.5\n"
                    "cap_pur_per_cust=1\n");
        block.amplitude = 32.0f;
        block.period = block.measuredPeriod = 2.5f;
        block.movement = examination::kSine;
    }
    examination::PursuitBlock block;
};

TEST_F(ParamDialog, TheCapabilitiesEnableTheChoicesAndLabelTheButtons) {
    PursuitParamDialog d(block, "BARRE");
    d.ShowModeless();
    EXPECT_TRUE(d.IsItemEnabled(kIdHorizontal));
    EXPECT_FALSE(d.IsItemEnabled(kIdVertical));
    EXPECT_TRUE(d.IsItemEnabled(kIdSine));
    EXPECT_FALSE(d.IsItemEnabled(kIdLinear));
    EXPECT_TRUE(d.IsItemEnabled(kIdSawtooth));
    EXPECT_TRUE(d.IsItemChecked(kIdSine));
    EXPECT_EQ(d.ItemText(kIdAmplitude1), "10");
    EXPECT_TRUE(d.IsItemEnabled(kIdAmplitude1));
    EXPECT_FALSE(d.IsItemEnabled(kIdAmplitude2));  // "0"
    EXPECT_TRUE(d.IsItemEnabled(kIdAmplitude3));   // a label that is no number
    EXPECT_FALSE(d.IsItemEnabled(kIdPeriod1));     // missing
    EXPECT_EQ(d.ItemText(kIdPeriod2), "2.5");
    EXPECT_FALSE(d.IsItemEnabled(kIdCustomAmplitude));
    EXPECT_TRUE(d.IsItemEnabled(kIdCustomPeriod));
    EXPECT_EQ(d.ItemText(kIdAmplitudeText), "32.00");
    EXPECT_EQ(d.ItemText(kIdPeriodText), "2.50");
    d.UserPress(zel::ui::IdCancel);
}

TEST_F(ParamDialog, OkKeepsTheChoicesTheButtonsTakeTheirKeysOrTheirDefaults) {
    PursuitParamDialog d(block, "BARRE");
    d.ShowModeless();
    d.UserPress(kIdAmplitude1);
    EXPECT_EQ(d.ItemText(kIdAmplitudeText), "10.00");
    d.UserPress(kIdAmplitude3);  // "x" reads as the default, 32
    EXPECT_EQ(d.ItemText(kIdAmplitudeText), "32.00");
    d.UserPress(kIdAmplitude1);
    d.UserPress(kIdPeriod2);
    d.UserCheck(kIdSawtooth, true);
    d.UserPress(zel::ui::IdOk);
    EXPECT_FLOAT_EQ(block.amplitude, 10.0f);
    EXPECT_FLOAT_EQ(block.period, 2.5f);
    EXPECT_EQ(block.movement, examination::kSawtooth);
    EXPECT_EQ(block.orientation, examination::kOrientHorizontal);
}

TEST_F(ParamDialog, AbandonnerRestoresTheWholeBlock) {
    PursuitParamDialog d(block, "BARRE");
    d.ShowModeless();
    d.UserPress(kIdAmplitude1);
    d.UserCheck(kIdSawtooth, true);
    d.UserPress(zel::ui::IdCancel);
    EXPECT_FLOAT_EQ(block.amplitude, 32.0f);
    EXPECT_EQ(block.movement, examination::kSine);
}

}  // namespace
}  // namespace zel::pursuit::ui
