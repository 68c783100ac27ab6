// What "Saccade - Calcul", the plots and the print-outs draw, on the recording surface.
#include "saccade/draw.h"

#include "display/graph.h"
#include "display/recording.h"
#include "signals.h"

#include <gtest/gtest.h>

namespace zel::saccade {
namespace {

using display::PrimitiveKind;

// Two valid saccades: one to +10 outside every zone, one back to the centre inside.
SaccadeAnalysis TwoSaccades() {
    testing::SignalBuilder b;
    b.Jump(-10).Hold(100).Jump(10).Hold(11).Move(960).Hold(90);
    b.Jump(0).Hold(11).Move(-480).Hold(90);
    SaccadeAnalysis an;
    examination::ZoneList zones;
    examination::AddZone(zones, 200, 210);
    static std::vector<std::int16_t> keep;
    keep = b.Samples();
    SaccadeInput in = b.Input();
    in.signal = keep.data();
    AnalyseWithZones(in, {}, zones, an);
    return an;
}

class Drawing : public ::testing::Test {
protected:
    void SetUp() override { display::CreateSharedPens(); }
    display::RecordingSurface m_surface;
    display::DeviceContext m_dc{&m_surface};
};

TEST_F(Drawing, TheSixLinesOfEachSaccadeUnlessTracéOnly) {
    const SaccadeAnalysis an = TwoSaccades();
    ASSERT_TRUE(an.records[0].Valid() && an.records[1].Valid());
    DrawDetection(m_dc, an, testing::kFactor, 1000, 1000, true);
    const auto texts = m_surface.OfKind(PrimitiveKind::Text);
    ASSERT_EQ(texts.size(), 12u);
    EXPECT_EQ(texts[0].text, "Acibl -20 \xC2\xB0");
    EXPECT_EQ(texts[1].text, "[Aoeil -20.0 \xC2\xB0");
    EXPECT_EQ(texts[4].text, "[P 100 %");
    EXPECT_EQ(texts[5].text, "[L 220 ms");
    // Outside every zone black, towards the centre magenta, on light gray, 13 units apart.
    EXPECT_EQ(texts[0].textColor, display::kBlack);
    EXPECT_EQ(texts[6].textColor, display::Rgb(255, 0, 255));
    EXPECT_EQ(texts[6].bkColor, display::kLightGray);
    EXPECT_EQ(texts[7].logical[0].y - texts[6].logical[0].y, 13);
    EXPECT_EQ(texts[6].logical[0].x, an.records[1].stepTime);

    m_surface.Clear();
    DrawDetection(m_dc, an, testing::kFactor, 1000, 1000, false);
    EXPECT_TRUE(m_surface.OfKind(PrimitiveKind::Text).empty());
    EXPECT_FALSE(m_surface.OfKind(PrimitiveKind::Line).empty());
}

TEST_F(Drawing, TheTargetMarkFromThePositionAtTheStepByTheJump) {
    SaccadeAnalysis an;
    an.count = 1;
    an.records[0].stepTime = 200;
    an.records[0].positionAtStep = 1000;
    an.records[0].targetAmplitude = 10;
    DrawTargetMarks(m_dc, an, 0.5f, 500, 2000);
    const auto lines = m_surface.OfKind(PrimitiveKind::Line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].logical, (std::vector<display::Point>{{100, 2000}, {100, 2040}}));
    EXPECT_EQ(lines[1].logical, (std::vector<display::Point>{{90, 2000}, {100, 2000}}));
    EXPECT_EQ(lines[2].logical, (std::vector<display::Point>{{110, 2040}, {100, 2040}}));
}

TEST_F(Drawing, ThePlotMarkersOnlyForSaccadesTakenIntoAccount) {
    const SaccadeAnalysis an = TwoSaccades();
    DrawSaccadePlot(m_dc, an, PlotKind::Precision, 600, 400);
    // The frame, 13 horizontal and 13 vertical lines, then one marker (a filled square).
    const auto rects = m_surface.OfKind(PrimitiveKind::Rectangle);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].logical[0], (display::Point{-350, 0}));
    EXPECT_EQ(rects[0].logical[1], (display::Point{350, 1200}));
    EXPECT_EQ(m_surface.FindText("120%") != nullptr, true);
    EXPECT_EQ(m_surface.FindText("-30\xC2\xB0") != nullptr, true);
    // The depth of saved states is back where it was.
    EXPECT_EQ(m_dc.SaveDepth(), 0);
}

TEST(Printing, WithEveryKeyAtZeroTheJobIsEmpty) {
    printing::PrintPage page;
    printing::StartPrintJob(page);
    SaccadeResults r;
    PrintSaccades(page, r, PrintChoice{false, false, false, false, false});
    EXPECT_EQ(page.pageState, printing::kNothingPrinted);
    printing::EndPrintJob(page);
}

}  // namespace
}  // namespace zel::saccade
