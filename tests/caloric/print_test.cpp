// The caloric report grid and print-outs on a recording printer: the print set and its order,
// the trace strips of the longest trace, the report's headings and figures, monochrome pages.
#include "../examination/fixture.h"
#include "caloric/defaults.h"
#include "caloric/report.h"
#include "display/graph.h"
#include "display/recording.h"
#include "printing/printpage.h"
#include "printing/recordingprinter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zel::caloric {
namespace {

using display::Primitive;
using display::PrimitiveKind;

class CaloricPrint : public examination::testing::ExaminationTest {
protected:
    // Irrigations present by index, each trace n samples long.
    void Present(std::initializer_list<int> irrigations, std::int32_t n) {
        for (int i : irrigations) {
            auto t = std::make_unique<examination::CaloricTest>(m_where);
            t->header.sampleCount = static_cast<std::uint32_t>(n);
            t->block.irrigation = IrrigationOfIndex(i);
            m_a.tests[static_cast<std::size_t>(i)] = std::move(t);
            m_a.traces[static_cast<std::size_t>(i)].assign(static_cast<std::size_t>(n), 1500);
        }
        m_a.longest = n;
        m_a.plotTimeRange = n;
    }
    const printing::RecordedJob& Print(void (*printout)(const CaloricAnalysis&,
                                                        printing::PrintPage&)) {
        printing::StartPrintJob(m_page);
        printout(m_a, m_page);
        printing::EndPrintJob(m_page);
        return *m_printer.Jobs().at(0);
    }
    std::vector<std::string> Texts(const printing::RecordedJob& job) const {
        std::vector<std::string> all;
        for (int p = 0; p < job.PageCount(); ++p)
            for (const std::string& t : job.PageTexts(p)) all.push_back(t);
        return all;
    }
    static long Count(const std::vector<std::string>& texts, const std::string& t) {
        return std::count(texts.begin(), texts.end(), t);
    }
    // The report grid alone, on a recording surface.
    std::vector<Primitive> Grid(bool paper) {
        display::DeviceContext dc(&m_surface);
        DrawCaloricReportGrid(dc, m_a, paper ? 2 : 0, paper, "<0> label");
        return m_surface.Primitives();
    }
    const Primitive* Text(const std::vector<Primitive>& ps, const std::string& t) const {
        for (const Primitive& p : ps)
            if (p.kind == PrimitiveKind::Text && p.text == t) return &p;
        return nullptr;
    }

    CaloricAnalysis m_a;
    printing::RecordingPrintSystem m_printer;
    printing::PrintPage m_page{&m_printer, {}};
    display::RecordingSurface m_surface;
};

TEST_F(CaloricPrint, WithoutTheTracesTheSetPrintsInItsOrder) {
    m_dir.Write("zelmora.cfg", "[CALORIC]\nprint_alltrace=0\n");
    EXPECT_EQ(CaloricPrintSet(),
              (std::vector<CaloricPrintout>{
                  CaloricPrintout::Report, CaloricPrintout::CulminationPlot,
                  CaloricPrintout::Butterfly, CaloricPrintout::CulminationTraces}));
    Present({0, 1, 2, 3}, 3000);
    const std::vector<std::string> texts = Texts(Print(&PrintCaloricResults));
    std::vector<std::string> titles;
    for (const std::string& t : texts)
        if (t.rfind("Résultat calorique", 0) == 0 || t.rfind("Résultat Calorique", 0) == 0)
            titles.push_back(t);
    EXPECT_EQ(titles,
              (std::vector<std::string>{
                  "Résultat Calorique - Rapport chiffré", "Résultat calorique - Culmination",
                  "Résultat calorique - Papillon", "Résultat Calorique - Tracé (Culmination)"}));
}

struct StripCase {
    std::int32_t longest;
    int halfPages;
    int lastStripLines;  // per present irrigation
};

class CaloricStrips : public CaloricPrint, public ::testing::WithParamInterface<StripCase> {};

TEST_P(CaloricStrips, OneHalfPagePerThousandSamplesOfTheLongestTrace) {
    const StripCase c = GetParam();
    Present({0, 3}, c.longest);
    const printing::RecordedJob& job = Print(&PrintCaloricTraces);
    const std::vector<std::string> texts = Texts(job);
    EXPECT_EQ(Count(texts, "Résultat Calorique - Tracé"), c.halfPages);
    // The last half page's lines after its title block: both irrigations' strips.
    const std::vector<Primitive> last = job.Page(job.PageCount() - 1);
    long lines = 0;
    for (auto it = last.rbegin(); it != last.rend() && it->kind == PrimitiveKind::Line; ++it)
        ++lines;
    EXPECT_EQ(lines, 2 * c.lastStripLines);
}

INSTANTIATE_TEST_SUITE_P(Lengths, CaloricStrips,
                         ::testing::Values(StripCase{2500, 3, 499}, StripCase{2000, 3, 0},
                                           StripCase{999, 1, 998}));

TEST_F(CaloricPrint, TheClassicExampleReadsNormalWithAPreponderanceToTheRight) {
    Present({0, 1, 2, 3}, 100);
    m_a.culminationFrequency = {40, -10, -12, 38};
    const std::vector<Primitive> grid = Grid(false);
    for (const char* t : {"Droite 50", "Gauche 50", "Normale", "0 %  Gauche", "56 %  Droite",
                          "Fréqu.  /30 sec", "N/30sec", "Fenêtre  30 sec", "<0> label"})
        EXPECT_TRUE(Text(grid, t)) << t;
    // The window's heading; paper has its own and no label row.
    EXPECT_TRUE(Text(grid, "Resultats à la culmination"));
}

TEST_F(CaloricPrint, TheFrequencyUnitHeadsTheColumnWhileTheUnitRowStays) {
    Present({0}, 100);
    m_a.frequencyUnit = 60;
    const std::vector<Primitive> grid = Grid(true);
    EXPECT_TRUE(Text(grid, "Fréqu.  /60 sec"));
    EXPECT_TRUE(Text(grid, "N/30sec"));
    EXPECT_TRUE(Text(grid, "Résultat à la culmination"));
    EXPECT_FALSE(Text(grid, "<0> label"));
    // Paper is green where the window is yellow.
    EXPECT_EQ(Text(grid, "N/30sec")->textColor, display::Rgb(0, 255, 0));
}

TEST_F(CaloricPrint, AFixationAgainstTheCulminationIsMarkedWithARedC) {
    Present({1, 2}, 100);
    m_a.referenceFromCulmination[2] = true;
    const std::vector<Primitive> grid = Grid(false);
    const Primitive* c = Text(grid, "C");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->textColor, display::Rgb(255, 0, 0));
    EXPECT_EQ(std::count_if(grid.begin(), grid.end(),
                            [](const Primitive& p) {
                                return p.kind == PrimitiveKind::Text && p.text == "C";
                            }),
              1);
}

TEST_F(CaloricPrint, NoCulminationShowsNoLatencyAndSumsOfNothingNoIndex) {
    Present({0}, 100);
    m_a.culminationFound[0] = false;
    m_a.culminationTime[0] = 0;
    const std::vector<Primitive> grid = Grid(false);
    // Latency and the four indices of sums of 0; never a negative time or "nan".
    EXPECT_EQ(std::count_if(grid.begin(), grid.end(),
                            [](const Primitive& p) {
                                return p.kind == PrimitiveKind::Text && p.text == "—";
                            }),
              6);
    for (const Primitive& p : grid) {
        EXPECT_EQ(p.text.find("nan"), std::string::npos) << p.text;
        EXPECT_EQ(p.text.find("-1"), std::string::npos) << p.text;
    }
}

TEST_F(CaloricPrint, AMonochromePageKeepsOnlyTheQuadrantLabelsRed) {
    Present({0, 1, 2, 3}, 3000);
    m_a.culminationVelocity = {20.0f, -10.0f, -12.0f, 18.0f};
    const printing::RecordedJob& job = Print(&PrintButterfly);
    ASSERT_EQ(m_page.colour, 0);
    bool quadrant = false;
    for (const Primitive& p : job.Page(0)) {
        if (p.kind == PrimitiveKind::Line || p.kind == PrimitiveKind::Rectangle) {
            EXPECT_EQ(p.pen.color, display::kBlack);
        }
        if (p.kind != PrimitiveKind::Text) continue;
        if (p.text == "DC" || p.text == "GF" || p.text == "DF" || p.text == "GC") {
            quadrant = true;
            EXPECT_EQ(p.textColor, display::Rgb(255, 0, 0)) << p.text;
        } else if (p.text == "Vitesse" || p.text == "Fréquence" || p.text == "90 ") {
            EXPECT_EQ(p.textColor, display::kBlack) << p.text;
        }
    }
    EXPECT_TRUE(quadrant);
}

}  // namespace
}  // namespace zel::caloric
