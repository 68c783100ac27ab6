// DLGSACPARAM and DLGTOLSAC driven as a user does.
#include "saccade/ui/paramdialog.h"
#include "saccade/ui/resources.h"
#include "saccade/ui/tolerancedialog.h"

#include "common/configured.h"
#include "common/qtapp.h"

#include <QMetaObject>

#include <gtest/gtest.h>

namespace zel::saccade::ui {
namespace {

class Dialogs : public zel::testing::ConfiguredTest {
protected:
    void SetUp() override {
        ConfiguredTest::SetUp();
        zel::testing::TestApp();
        m_dir.Write("zelmora.cfg", "[SACCADE]\ndevice=Barre\n");
        m_dir.Write("zeldevice.cfg", "[Barre]\ncap_sac_orient_hor=1\ncap_sac_orient_ver=0\n");
        m_dir.Write("zelsaccade.cfg",
                    "[LIST]\n0=Aleatoire\n1=Alternee10\n[Aleatoire]\n0=5, 14\n[Alternee10]\n"
                    "0=10, 15\n1=-10, 15\n");
    }
    // Runs the dialog with act queued after its opening; the result of Exec.
    template <class D, class F>
    int Run(D& d, F act) {
        QMetaObject::invokeMethod(
            &d, [&d, act] { act(d); }, Qt::QueuedConnection);
        return d.Exec();
    }
};

TEST_F(Dialogs, ParametersOfferTheDevicesOrientationsAndTheSequencesSteps) {
    examination::SaccadeTest t;
    examination::SetFieldText(t.block.sequence, sizeof t.block.sequence, "Altern");
    SaccadeParamDialog d(t);
    const int result = Run(d, [](SaccadeParamDialog& d) {
        EXPECT_TRUE(d.IsItemEnabled(kIdHorizontal));
        EXPECT_FALSE(d.IsItemEnabled(kIdVertical));  // cap_sac_orient_ver 0
        EXPECT_TRUE(d.IsItemChecked(kIdHorizontal));
        // The first name that begins with the test's sequence, and its steps.
        EXPECT_EQ(d.ListSelection(kIdSequenceCombo), 1);
        ASSERT_EQ(d.ListCount(kIdStepList), 2);
        EXPECT_EQ(d.ListText(kIdStepList, 0), "[P :  10\xC2\xB0 ]  [D: 1.5 sec ]");
        d.UserSelect(kIdSequenceCombo, "Aleatoire");
        EXPECT_EQ(d.ListCount(kIdStepList), 1);
        d.UserPress(zel::ui::IdOk);
    });
    EXPECT_EQ(result, zel::ui::IdOk);
    EXPECT_EQ(examination::FieldText(t.block.sequence, sizeof t.block.sequence), "Aleatoire");
}

TEST_F(Dialogs, AbandonPutsTheBlockBack) {
    examination::SaccadeTest t;
    t.block.orientation = examination::kOrientVertical;
    examination::SetFieldText(t.block.sequence, sizeof t.block.sequence, "Aleatoire");
    SaccadeParamDialog d(t);
    Run(d, [](SaccadeParamDialog& d) {
        d.UserSelect(kIdSequenceCombo, "Alternee10");
        d.UserPress(zel::ui::IdCancel);
    });
    EXPECT_EQ(examination::FieldText(t.block.sequence, sizeof t.block.sequence), "Aleatoire");
    EXPECT_EQ(t.block.orientation, examination::kOrientVertical);
}

TEST_F(Dialogs, ToleranceOkStoresDefaultMovesAbandonKeeps) {
    SaccadeTolerances t{10, 3, 20, 9};
    SaccadeToleranceDialog d(t);
    EXPECT_EQ(Run(d,
                  [](SaccadeToleranceDialog& d) {
                      EXPECT_EQ(d.SliderPos(kIdPlateau), 10);
                      EXPECT_EQ(d.SliderPos(kIdSlowDivisor), 20);
                      d.UserPress(kIdDefault);
                      EXPECT_EQ(d.SliderPos(kIdMicroWindow), 22);
                      d.UserPress(zel::ui::IdOk);
                  }),
              SaccadeToleranceDialog::kChanged);
    EXPECT_EQ(t, SaccadeTolerances{});
    SaccadeTolerances kept{10, 3, 20, 9};
    SaccadeToleranceDialog abandon(kept);
    EXPECT_EQ(Run(abandon,
                  [](SaccadeToleranceDialog& d) {
                      d.UserSlider(kIdPlateau, 2);
                      d.UserPress(zel::ui::IdCancel);
                  }),
              SaccadeToleranceDialog::kUnchanged);
    EXPECT_EQ(kept, (SaccadeTolerances{10, 3, 20, 9}));
}

}  // namespace
}  // namespace zel::saccade::ui
