// The results dialog frame, the resolution dialog and the window classes of an examination.
#include "results/ui/examinationwindows.h"
#include "results/ui/resolutiondialog.h"
#include "results/ui/resultsdialog.h"

#include "common/qtapp.h"
#include "ui/childwindow.h"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::results;
using namespace zel::results::ui;

namespace {

TEST(ExaminationClasses, RegisteredWithTheFirstOpenResultSetUnregisteredWithTheLast) {
    zel::testing::TestApp();
    zel::ui::WindowClasses().Clear();
    ExaminationWindows exam({8, {40211, 40212, 40213, 40214, 40215}, {"NYSTX", "REPORTX"}});
    ResultSet a, b, printed;
    a.slot = 0;
    b.slot = 1;
    printed.slot = 2;
    printed.printOnly = true;
    exam.Opened(a);
    EXPECT_TRUE(exam.ClassesRegistered());
    // A second test of the examination registers nothing: the registry would refuse it.
    zel::ui::WindowClasses().Unregister("REPORTX");
    exam.Opened(b);
    EXPECT_FALSE(zel::ui::WindowClasses().Exists("REPORTX"));
    zel::ui::WindowClasses().Register("REPORTX");
    // A result set opened only to print touches no class.
    exam.Opened(printed);
    exam.Closed(printed);
    EXPECT_TRUE(exam.ClassesRegistered());
    exam.Closed(a);
    EXPECT_TRUE(exam.ClassesRegistered());
    exam.Closed(b);
    EXPECT_FALSE(zel::ui::WindowClasses().Exists("NYSTX"));
    EXPECT_FALSE(zel::ui::WindowClasses().Exists("REPORTX"));
    EXPECT_EQ(exam.OpenCount(), 0);
    EXPECT_EQ(exam.SlotOfCommand(40213), 2);
    EXPECT_EQ(exam.SlotOfCommand(40216), -1);
}

const zel::ui::DialogTemplate kDlg{
    "DLGRESTEST",
    "Gestion des résultats",
    300,
    200,
    {
        {zel::ui::ControlKind::CheckBox, 1100, "Visualisation", 10, 10, 120, 20},
        {zel::ui::ControlKind::CheckBox, 1101, "Rapport chiffré", 10, 40, 120, 20},
        {zel::ui::ControlKind::DefaultButton, 1, "OK", 10, 160, 80, 26},
        {zel::ui::ControlKind::Button, 8, "Fermer", 100, 160, 80, 26},
        {zel::ui::ControlKind::Button, 10, "Modifier", 190, 10, 80, 26},
        {zel::ui::ControlKind::Button, 1077, "Imprimer", 190, 160, 80, 26},
    }};

struct FakeWindow {
    bool open = false;
    int created = 0;
};

class TestResultsDialog : public ResultsDialog {
public:
    TestResultsDialog(FakeWindow& a, FakeWindow& b)
        : ResultsDialog(kDlg, {Box(1100, a), Box(1101, b)}) {}
    int closed = 0, resolution = 0, printed = 0;

protected:
    void CloseResults() override { ++closed; }
    void ChangeResolution() override { ++resolution; }
    void PrintResults() override { ++printed; }

private:
    static WindowBox Box(int id, FakeWindow& w) {
        return {id, [&w] { return w.open; },
                [&w] {
                    if (!w.open) ++w.created;
                    w.open = true;
                },
                [&w] { w.open = false; }};
    }
};

TEST(ResultsDialogFrame, TicksOpenWindowsAndOkOpensTickedClosesUnticked) {
    zel::testing::TestApp();
    FakeWindow trace{true, 0}, report{false, 0};
    {
        TestResultsDialog d(trace, report);
        d.ShowModeless();
        EXPECT_TRUE(d.IsItemChecked(1100));
        EXPECT_FALSE(d.IsItemChecked(1101));
        d.UserCheck(1100, false);
        d.UserCheck(1101, true);
        d.UserPress(1);
        EXPECT_FALSE(trace.open);
        EXPECT_TRUE(report.open);
        EXPECT_EQ(report.created, 1);
    }
    {
        TestResultsDialog d(trace, report);
        d.ShowModeless();
        EXPECT_FALSE(d.IsItemChecked(1100));
        d.UserCheck(1100, true);
        d.UserPress(1);
        EXPECT_TRUE(trace.open);
        EXPECT_EQ(trace.created, 1);
        EXPECT_EQ(report.created, 1);  // already open: not made again
    }
    {
        TestResultsDialog d(trace, report);
        d.ShowModeless();
        d.UserPress(10);
        d.UserPress(8);
        EXPECT_EQ(d.resolution, 1);
        EXPECT_EQ(d.closed, 1);
        EXPECT_EQ(d.printed, 0);
    }
}

TEST(ResolutionDialogTest, ShowsTheFactorTimesFourAndStoresTheValueOverFour) {
    zel::testing::TestApp();
    float factor = 0.025f;
    ResolutionDialog d(factor, false);
    d.ShowModeless();
    EXPECT_EQ(d.Caption(), "Résolution");
    EXPECT_EQ(d.ItemText(kIdResolutionEdit), "0.10");
    d.UserSetText(kIdResolutionEdit, "abc");
    d.UserPress(1);
    EXPECT_TRUE(d.isVisible());  // no usable factor: the dialog stays
    EXPECT_FLOAT_EQ(factor, 0.025f);
    d.UserSetText(kIdResolutionEdit, "0.400");
    d.UserPress(1);
    EXPECT_FLOAT_EQ(factor, 0.1f);
    EXPECT_FALSE(d.isVisible());

    float saccade = 0.025f;
    ResolutionDialog s(saccade, true);
    s.ShowModeless();
    EXPECT_EQ(s.ItemText(kIdResolutionEdit), "0.100");
    s.UserPress(2);
    EXPECT_FLOAT_EQ(saccade, 0.025f);
}

}  // namespace
