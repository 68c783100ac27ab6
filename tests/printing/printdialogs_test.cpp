// DLGPRINTALL and DLGPRINTCONFIG as an operator uses them: the boxes from [PRINTER], OK
// storing them, printing only with "La date la plus récente".
#include "common/configured.h"
#include "common/qtapp.h"
#include "core/config.h"
#include "printing/ui/printalldialog.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace zel::printing::ui {
namespace {

using zel::ui::IdCancel;
using zel::ui::IdOk;

class PrintDialogs : public zel::testing::ConfiguredTest {
protected:
    void SetUp() override {
        zel::testing::TestApp();
        ConfiguredTest::SetUp();
        m_cfg = core::ConfigPath(core::kMainConfigFile);
    }
    // Runs the dialog modally with the operator's actions once it shows.
    static int Run(zel::ui::Dialog& d, std::function<void()> actions) {
        QTimer::singleShot(0, &d, std::move(actions));
        return d.Exec();
    }
    int Key(const char* key) const { return core::ReadIntKey("PRINTER", key, -1, m_cfg); }
    std::string m_cfg;
};

TEST_F(PrintDialogs, ReleasingCalorique_OkWithoutTheDateStoresTheBoxesAndStaysOpen) {
    PrintAllDialog d(nullptr, m_cfg);
    bool openAfterOk = false;
    const int code = Run(d, [&] {
        EXPECT_EQ(d.Caption(), "Imprimer tous les résultats");
        for (int id : {kIdSaccade, kIdPursuit, kIdPendular, kIdSpontaneous, kIdCaloric})
            EXPECT_TRUE(d.IsItemChecked(id)) << id;  // every key defaults to 1
        for (int id : {kIdAllDates, kIdMostRecent, kIdGivenDate}) EXPECT_FALSE(d.IsItemChecked(id));
        for (int id :
             {kIdAllDates, kIdGivenDate, kIdDate, kIdHalmagyi, kIdPosition, kIdOpto, kIdGaze})
            EXPECT_FALSE(d.IsItemEnabled(id)) << id;
        d.UserCheck(kIdCaloric, false);
        d.UserPress(IdOk);
        openAfterOk = d.isVisible();
        d.UserPress(IdCancel);
    });
    EXPECT_EQ(code, IdCancel);
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(Key("caloric"), 0);
    EXPECT_EQ(Key("saccade"), 1);

    PrintAllDialog again(nullptr, m_cfg);
    bool caloric = true;
    Run(again, [&] {
        caloric = again.IsItemChecked(kIdCaloric);
        again.UserPress(IdCancel);
    });
    EXPECT_FALSE(caloric);
}

TEST_F(PrintDialogs, OkWithTheMostRecentDatePrints) {
    core::WriteIntKey("PRINTER", "pursuit", 0, m_cfg);
    PrintAllDialog d(nullptr, m_cfg);
    const int code = Run(d, [&] {
        EXPECT_FALSE(d.IsItemChecked(kIdPursuit));
        d.UserCheck(kIdMostRecent, true);
        d.UserPress(IdOk);
    });
    EXPECT_EQ(code, IdOk);
    EXPECT_EQ(Key("pursuit"), 0);
    EXPECT_EQ(Key("pendular"), 1);
}

TEST_F(PrintDialogs, AbandonnerWritesNothing) {
    PrintAllDialog d(nullptr, m_cfg);
    Run(d, [&] {
        d.UserCheck(kIdSaccade, false);
        d.UserPress(IdCancel);
    });
    EXPECT_EQ(Key("saccade"), -1);
}

struct ColourCase {
    int stored;  // [PRINTER] color before, -1: absent
    bool colourShown;
    int press;  // the button pressed before OK, 0: none
    int written;
};

class PrintConfig : public PrintDialogs, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(PrintConfig, ShowsAndWritesTheColourKey) {
    const ColourCase c = GetParam();
    if (c.stored >= 0) core::WriteIntKey("PRINTER", "color", c.stored, m_cfg);
    PrintConfigDialog d(nullptr, m_cfg);
    bool colour = false, mono = false;
    Run(d, [&] {
        colour = d.IsItemChecked(kIdColour);
        mono = d.IsItemChecked(kIdMonochrome);
        EXPECT_EQ(d.ListCount(kIdSecondType), 0);
        if (c.press) d.UserCheck(c.press, true);
        d.UserPress(IdOk);
    });
    EXPECT_EQ(colour, c.colourShown);
    EXPECT_EQ(mono, !c.colourShown);
    EXPECT_EQ(Key("color"), c.written);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintConfig,
                         ::testing::Values(ColourCase{-1, false, 0, 0},
                                           ColourCase{-1, false, kIdColour, 1},
                                           ColourCase{5, true, 0, 1},
                                           ColourCase{1, true, kIdMonochrome, 0}));

TEST(PrintAllFailures, NamesEachFailedExamination) {
    PatientFileResult r;
    r.sections = {{examination::TestType::Pendular, 1, 1, ""},
                  {examination::TestType::Caloric, 0, 2, "trace illisible"}};
    EXPECT_EQ(PrintAllFailureText(r),
              "Ces examens n'ont pas pu être imprimés :\nCalorique : trace illisible\n"
              "Les autres pages ont été imprimées.");
    r.sections.pop_back();
    EXPECT_EQ(PrintAllFailureText(r), "");
}

}  // namespace
}  // namespace zel::printing::ui
