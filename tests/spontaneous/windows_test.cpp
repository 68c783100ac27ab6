// The spontaneous test's dialogs and result sets in the workstation's windows: DLGSPONTPARAM,
// DLGRESSPONTANE with its retained values, and opening and closing result sets.
#include "spontaneous/ui/windows.h"
#include "spontaneous/ui/positiondialog.h"
#include "spontaneous/ui/resources.h"
#include "spontaneous/ui/resultsdialog.h"
#include "spontaneous/ui/spontaneous.h"

#include "common/qtapp.h"
#include "display/graph.h"
#include "results/ui/examinationwindows.h"
#include "spontaneous/fixture.h"
#include "ui/childwindow.h"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::spontaneous;
using namespace zel::spontaneous::ui;

namespace {

class ResultWindows : public zel::spontaneous::testing::SpontaneousTest {
protected:
    void SetUp() override {
        SpontaneousTest::SetUp();
        zel::testing::TestApp();
        zel::ui::WindowClasses().Clear();
    }
    void TearDown() override {
        CloseAllSpontaneous();
        examination::ResetResultSlots();
        SpontaneousTest::TearDown();
    }
    SpontaneousResultSet* OpenStored(char suffix) {
        return OpenSpontaneous(Find(suffix), examination::kRightEye | examination::kHorizontal);
    }
};

TEST_F(ResultWindows, PositionDialogOkStoresTheChoiceAndAbandonnerPutsTheBlockBack) {
    examination::SpontaneousBlock block;
    SetPosition(block, "Assis");
    block.velocity = 4.5f;
    const std::vector<std::string> positions{"Spontané *", "Assis", "Tête à droite *"};
    {
        PositionDialog d(block, positions);
        d.ShowModeless();
        EXPECT_EQ(d.ListSelection(kIdPositionName), 1);  // the current name
        ASSERT_TRUE(d.UserSelect(kIdPositionName, "Tête à droite *"));
        d.UserPress(zel::ui::IdOk);
    }
    EXPECT_EQ(PositionOf(block), "Tête à droite *");
    EXPECT_EQ(block.noResults, 0u);
    {
        PositionDialog d(block, positions);
        d.ShowModeless();
        ASSERT_TRUE(d.UserSelect(kIdPositionName, "Assis"));
        d.UserPress(zel::ui::IdCancel);
    }
    EXPECT_EQ(PositionOf(block), "Tête à droite *");
    EXPECT_EQ(block.noResults, 0u);
    EXPECT_FLOAT_EQ(block.velocity, 4.5f);
}

TEST_F(ResultWindows, GaucheThenAccepterInTheDialogStoresTheLeftFiguresAndTheDialogStays) {
    const char s = SaveSignal(Nystagmus(12, false), "Couché dos *");
    SpontaneousResultSet* r = OpenStored(s);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->trace, nullptr);
    results::DropZone(r->zones, 0, 400);
    results::ApplyZones(r->beats, r->zones);
    ComputeSpontaneousResults(*r);
    ASSERT_GE(r->left.count, 10);

    SpontaneousResultsDialog d(*r);
    d.ShowModeless();
    EXPECT_EQ(d.ItemText(kIdRetainedVelocity), "0.00");  // what the block holds
    d.UserPress(kIdRetainLeft);
    EXPECT_EQ(d.ItemText(kIdRetainedVelocity), display::FormatFixed(r->left.velocity, 2));
    d.UserPress(kIdAccept);
    EXPECT_TRUE(d.isVisible());
    const auto stored = Find(s);
    EXPECT_EQ(stored->block.resultState, 1u);
    EXPECT_LT(stored->block.velocity, 0.0f);
    EXPECT_NEAR(stored->block.velocity, r->left.velocity, 0.005);
    EXPECT_EQ(stored->block.beatCount, r->left.count);
    EXPECT_EQ(SpontaneousSummary(*stored).find("[Pas calculé]"), std::string::npos);
}

TEST_F(ResultWindows, FermerClosesTheResultSetAndKeepsItsZones) {
    const char s = SaveSignal(Nystagmus(10), "Spontané *");
    SpontaneousResultSet* r = OpenStored(s);
    ASSERT_NE(r, nullptr);
    results::DropZone(r->zones, 20, 200);
    QPointer<NystSpontWindow> trace = r->trace;
    {
        SpontaneousResultsDialog d(*r);
        d.ShowModeless();
        d.UserPress(results::ui::kIdClose);
    }
    EXPECT_EQ(ResultInSlot(0), nullptr);
    EXPECT_TRUE(trace.isNull());
    EXPECT_FALSE(Windows().ClassesRegistered());
    SpontaneousResultSet* again = OpenStored(s);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->zones.count, 1);
    EXPECT_EQ(again->zones.start[0], 20);
}

TEST_F(ResultWindows, TwoOpenTestsShareTheClassesAndTheSlotsFillInOrder) {
    const char a = SaveSignal(Nystagmus(6), "Assis *");
    const char b = SaveSignal(Nystagmus(6, false), "Couché dos *");
    SpontaneousResultSet* first = OpenStored(a);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(Windows().ClassesRegistered());
    SpontaneousResultSet* second = OpenStored(b);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->slot, 0);
    EXPECT_EQ(second->slot, 1);
    EXPECT_EQ(second->slotPrefix, "<1> ");
    EXPECT_EQ(Windows().OpenCount(), 2);
    EXPECT_EQ(examination::SlotsOf(examination::TestType::Spontaneous).Current(), 1);
    CloseSpontaneous(0);
    EXPECT_TRUE(Windows().ClassesRegistered());
    EXPECT_EQ(ResultInSlot(1), second);
    CloseAllSpontaneous();
    EXPECT_FALSE(Windows().ClassesRegistered());
    EXPECT_EQ(Windows().OpenCount(), 0);
}

TEST_F(ResultWindows, ATraceThatCannotBeReadIsReportedAndLeavesTheSlotFree) {
    const char s = SaveSignal(Nystagmus(6), "Assis *");
    auto t = Find(s);
    t->header.signalFlags = 0;  // no signal of interest survives
    EXPECT_EQ(OpenSpontaneous(std::move(t), 0), nullptr);
    EXPECT_EQ(ResultInSlot(0), nullptr);
    EXPECT_EQ(Windows().OpenCount(), 0);
    EXPECT_NE(std::find(Reports().begin(), Reports().end(), "SPO.OPE.REA.000"), Reports().end());
}

}  // namespace
