// The numeric report grid and the print-outs of a spontaneous result set.
#include "spontaneous/report.h"

#include "display/graph.h"
#include "display/recording.h"
#include "printing/recordingprinter.h"
#include "spontaneous/fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zel;
using namespace zel::spontaneous;

namespace {

class Report : public spontaneous::testing::SpontaneousTest {
protected:
    void SetUp() override {
        SpontaneousTest::SetUp();
        display::CreateSharedPens();
        const char s = SaveSignal(Nystagmus(10), "Couché dos *");
        r = Open(s);
        results::DropZone(r->zones, 0, 400);
        results::ApplyZones(r->beats, r->zones);
        ComputeSpontaneousResults(*r);
    }
    std::unique_ptr<SpontaneousResults> r;
};

bool Has(const std::vector<std::string>& texts, const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
}

TEST_F(Report, TheGridShowsBothDirectionsWithTheirFiguresInTheirCells) {
    display::RecordingSurface surface;
    display::DeviceContext dc(&surface);
    display::SelectArialFont(dc, 10, false, false);
    DrawSpontaneousReport(dc, *r);
    const auto texts = surface.Texts();
    for (const char* t : {"Rapport du spontané", "Description", "Couché dos *", "Droite", "Gauche",
                          "Fréquence", "Amplitude", "Vitesse", "Nombre"})
        EXPECT_TRUE(Has(texts, t)) << t;
    EXPECT_TRUE(Has(texts, r->label));
    EXPECT_TRUE(Has(texts, display::FormatFixed(r->right.velocity, 1)));
    EXPECT_TRUE(Has(texts, std::to_string(r->right.count)));
    // "Vitesse" in row 6, its "Droite" figure in column 8 of that row, blue, centred.
    const display::Size cell = display::TextGridCell(dc);
    const display::Primitive* v = surface.FindText(display::FormatFixed(r->right.velocity, 1));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->textColor, display::Rgb(0, 0, 255));
    ASSERT_TRUE(v->textClip);
    EXPECT_EQ(v->textClip->left, 8 * cell.cx + 1);
    EXPECT_EQ(v->textClip->top, 6 * cell.cy);
}

TEST_F(Report, PrintOutsAreTheReportWithoutItsDescriptionAndTheWholeTrace) {
    printing::RecordingPrintSystem system;
    printing::PrintPage page(&system);
    printing::StartPrintJob(page);
    PrintSpontaneous(page, *r, {true, true});
    printing::EndPrintJob(page);
    ASSERT_EQ(system.Jobs().size(), 1u);
    const auto texts = system.Jobs()[0]->PageTexts(0);
    EXPECT_TRUE(Has(texts, kPrintReportTitle));
    EXPECT_TRUE(Has(texts, kPrintTraceTitle));
    EXPECT_TRUE(Has(texts, "[Couché dos *] [Pas calculé]"));
    EXPECT_TRUE(Has(texts, "Rapport du spontané"));
    EXPECT_FALSE(Has(texts, "Description"));

    printing::RecordingPrintSystem textOnly;
    printing::PrintPage p2(&textOnly);
    printing::StartPrintJob(p2);
    PrintSpontaneous(p2, *r, {true, false});
    printing::EndPrintJob(p2);
    EXPECT_FALSE(Has(textOnly.Jobs()[0]->PageTexts(0), kPrintTraceTitle));
}

TEST_F(Report, ThePrintChoiceOfTheConfiguration) {
    EXPECT_TRUE(ReadPrintChoice().text);
    EXPECT_TRUE(ReadPrintChoice().allTrace);
    m_dir.Write("zelmora.cfg", "[SPONTANEOUS]\nprint_text=0\nprint_alltrace=2\n");
    EXPECT_FALSE(ReadPrintChoice().text);
    EXPECT_TRUE(ReadPrintChoice().allTrace);
}

}  // namespace
