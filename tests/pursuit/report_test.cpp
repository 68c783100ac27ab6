// The pursuit's report grid, velocity cloud and print-outs, drawn on recording surfaces.
#include "pursuit/report.h"

#include "common/configured.h"
#include "display/graph.h"
#include "display/recording.h"
#include "printing/recordingprinter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zel::pursuit {
namespace {

PursuitAnalysis Following() {
    PursuitAnalysis a;
    a.block.amplitude = 32.0f;
    a.block.period = a.block.measuredPeriod = 2.5f;
    a.factor = 0.02f;
    a.eye.assign(500, 0);
    RebuildTarget(a);
    a.eye = a.targetUnits;
    a.zones.count = 1;
    a.zones.start[0] = 100;
    a.zones.end[0] = 300;
    AnalysePursuit(a);
    return a;
}

bool Has(const std::vector<std::string>& texts, const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
}

TEST(PursuitReport, TheGridHoldsTheTargetTheGainsAndOurGainsApart) {
    display::CreateSharedPens();
    const PursuitAnalysis a = Following();
    display::RecordingSurface surface;
    display::DeviceContext dc(&surface);
    display::SelectArialFont(dc, 10, false, false);
    DrawPursuitReport(dc, a, "<0> Droit Horiz");
    const auto texts = surface.Texts();
    for (const char* t : {"<0> Droit Horiz",
                          "Rapport de la poursuite",
                          "Type mouvement cible",
                          "Période cible",
                          "Amplitude cible",
                          "Vitesse max. cible",
                          "Durée enregistrement",
                          "Gain gauche",
                          "Gain droit",
                          "Vitesse moyenne gauche",
                          "Vitesse moyenne droite",
                          "Sinusoïdal",
                          "2.50 sec",
                          "32.0 °",
                          "40.2 °/sec",
                          "10.0 sec",
                          "100.0 %",
                          kDesaccadedLeft,
                          kDesaccadedRight,
                          kDesaccadedNote})
        EXPECT_TRUE(Has(texts, t)) << t;
    // "Gain gauche" in row 9; its value from column 16, yellow.
    const display::Size cell = display::TextGridCell(dc);
    const display::Primitive* label = surface.FindText("Gain gauche");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->box.top, 9 * cell.cy);
    EXPECT_EQ(label->textColor, display::Rgb(0, 0, 255));
    const auto values = surface.OfKind(display::PrimitiveKind::Text);
    const auto gain = std::find_if(values.begin(), values.end(), [&](const auto& p) {
        return p.text == "100.0 %" && p.box.top == 9 * cell.cy;
    });
    ASSERT_NE(gain, values.end());
    // Centred in the 11 cells from column 16.
    EXPECT_GT(gain->box.left, 16 * cell.cx);
    EXPECT_LT(gain->box.right, 27 * cell.cx);
    EXPECT_EQ(gain->textColor, display::Rgb(255, 255, 0));
}

TEST(PursuitCloud, EverySampleInGreyThoseOfTheZonesInYellow) {
    display::CreateSharedPens();
    const PursuitAnalysis a = Following();
    display::RecordingSurface surface;
    display::DeviceContext dc(&surface);
    DrawPursuitCloud(dc, a, 0, 0, 600, 400);
    int grey = 0, yellow = 0;
    for (const auto& p : surface.OfKind(display::PrimitiveKind::FillRect)) {
        if (p.brush.color == display::kGray) ++grey;
        if (p.brush.color == display::Rgb(255, 255, 0)) ++yellow;
    }
    EXPECT_EQ(grey, 500);
    EXPECT_EQ(yellow, 200);
    EXPECT_NE(surface.FindText("60"), nullptr);  // the scale bar
}

class PursuitPrint : public zel::testing::ConfiguredTest {};

TEST_F(PursuitPrint, ThePartsOfPursuitAreEachChosenByTheirKey) {
    display::CreateSharedPens();
    const PursuitAnalysis a = Following();
    m_dir.Write("zelmora.cfg", "[PURSUIT]\nprint_alltrace=0\nprint_vitesse=0\n");
    const PrintChoice choice = ReadPrintChoice();
    EXPECT_TRUE(choice.text);
    EXPECT_FALSE(choice.allTrace);
    EXPECT_TRUE(choice.cloud);
    EXPECT_FALSE(choice.velocity);
    printing::RecordingPrintSystem system;
    {
        printing::PrintPage page(&system);
        printing::StartPrintJob(page);
        PrintPursuit(page, a, choice, "Droit Horiz", " [Horiz] [Sinusoïdale] [A: 32.0] [P: 2.50]");
        printing::EndPrintJob(page);
    }
    ASSERT_EQ(system.Jobs().size(), 1u);
    const auto& job = *system.Jobs()[0];
    ASSERT_EQ(job.PageCount(), 1);  // the report and the cloud share a page
    const auto texts = job.PageTexts(0);
    EXPECT_TRUE(Has(texts, kPrintReportTitle));
    EXPECT_TRUE(Has(texts, kPrintCloudTitle));
    EXPECT_FALSE(Has(texts, kPrintTraceTitle));
    EXPECT_FALSE(Has(texts, kPrintVelocityTitle));
}

}  // namespace
}  // namespace zel::pursuit
