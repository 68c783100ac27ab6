#include "printing/printpage.h"
#include "core/config.h"
#include "core/errors.h"
#include "display/graph.h"
#include "printing/recordingprinter.h"
#include "printing/tracestrips.h"

#include "common/tempdir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include <algorithm>
#include <cstdlib>

namespace zel::display {
void PrintTo(const Point& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}
}  // namespace zel::display

namespace zel::printing {
namespace {

using display::Primitive;
using display::PrimitiveKind;
using display::Rect;

constexpr std::time_t kMonday14May2001Late = 989883000;  // 23:30 UTC

TEST(PageZones, LetterAt600Dpi) {
    auto z = ComputePageZones(6600, 4800);
    EXPECT_EQ(z[0], (Rect{13, 26, 4787, 647}));
    EXPECT_EQ(z[1], (Rect{13, 673, 4787, 977}));
    EXPECT_EQ(z[2], (Rect{13, 1003, 4787, 3617}));
    EXPECT_EQ(z[3], (Rect{13, 3643, 4787, 3947}));
    EXPECT_EQ(z[4], (Rect{13, 3973, 4787, 6587}));
}

TEST(PageZones, FractionsRoundToNearest) {
    // H = 7016 (A4): m = 14.03 → 14; 3H/20 = 1052.4 → 1052; 11H/20 = 3858.8 → 3859.
    auto z = ComputePageZones(7016, 4961);
    EXPECT_EQ(z[2].top, 1052 + 14);
    EXPECT_EQ(z[2].bottom, 3859 - 14);
    EXPECT_EQ(z[4].right, 4961 - 14);
}

class PrintJob : public ::testing::Test {
protected:
    void SetUp() override {
        core::SetConfigDirectory(m_dir.Path());
        core::SetErrorPresenter(&m_errors);
        setenv("TZ", "JST-9", 1);  // local date already Tuesday: the header must stay in UTC
        tzset();
        m_page.clock = [] { return kMonday14May2001Late; };
    }
    void TearDown() override {
        core::SetErrorPresenter(nullptr);
        unsetenv("TZ");
        tzset();
    }

    const RecordedJob& Job() const { return *m_printer.Jobs().at(0); }
    void PrintResult(const std::string& title) {
        NextHalfPage(m_page);
        PrintTitleBlock(m_page, title, "line one", "line two");
        SelectZone(m_page, m_page.pageState == kUpperHalf ? 2 : 4);
        display::DrawLine(m_page.dc, 0, 0, 100, 100);
    }

    testing::TempDir m_dir;
    core::RecordingPresenter m_errors;
    RecordingPrintSystem m_printer;
    PrintPage m_page{
        &m_printer, [] {
            return PatientIdentity{"Dupont-Lefèvre", "Hélène", "12/03/1950", "Féminin"};
        }};
};

TEST_F(PrintJob, ThreeResultsOnTwoPagesWithNumberedHeaders) {
    StartPrintJob(m_page);
    EXPECT_EQ(m_page.pageState, kNothingPrinted);
    EXPECT_EQ(m_page.pageHeight, 6600);
    PrintResult("R1");
    EXPECT_EQ(m_page.pageState, kUpperHalf);
    EXPECT_EQ(HalfPagesUsed(m_page), 1);
    PrintResult("R2");
    EXPECT_EQ(m_page.pageState, kLowerHalf);
    EXPECT_EQ(HalfPagesUsed(m_page), 2);
    PrintResult("R3");
    EXPECT_EQ(m_page.pageNumber, 2);
    EXPECT_EQ(HalfPagesUsed(m_page), 3);
    EndPrintJob(m_page);

    const RecordedJob& job = Job();
    EXPECT_EQ(job.documentName, "Zelmora");
    EXPECT_EQ(job.events, (std::vector<std::string>{"StartDocument", "StartPage", "EndPage",
                                                    "StartPage", "EndPage", "EndDocument"}));
    ASSERT_EQ(job.PageCount(), 2);
    const std::vector<std::string> header1{"KESTOVA Zelmora Version 4.1", "Lun 14 Mai 2001",
                                           "Page 1", "DUPONT-LEFÈVRE Hélène,  12/03/1950, Féminin"};
    auto texts1 = job.PageTexts(0);
    ASSERT_GE(texts1.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(texts1.begin(), texts1.begin() + 4), header1);
    EXPECT_EQ(
        std::vector<std::string>(texts1.begin() + 4, texts1.end()),
        (std::vector<std::string>{"R1", "line one", "line two", "R2", "line one", "line two"}));
    auto texts2 = job.PageTexts(1);
    EXPECT_EQ(texts2[2], "Page 2");
    EXPECT_EQ(texts2[4], "R3");
    EXPECT_EQ(m_printer.Beeps(), 2);
    EXPECT_EQ(job.pagesReported, 2);
    EXPECT_TRUE(m_errors.Reports().empty());

    // Result 2's title block frames zone 3 and its graph starts at zone 4.
    auto page1 = job.Page(0);
    std::vector<Primitive> frames;
    std::copy_if(page1.begin(), page1.end(), std::back_inserter(frames),
                 [](const Primitive& p) { return p.kind == PrimitiveKind::Rectangle; });
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].device, (std::vector<display::Point>{{13, 673}, {4787, 977}}));
    EXPECT_EQ(frames[1].device, (std::vector<display::Point>{{13, 3643}, {4787, 3947}}));
    EXPECT_EQ(frames[1].brush.style, display::BrushStyle::Null);
    EXPECT_EQ(frames[1].penPixels, 2);
    const Primitive& graph2 = page1.back();
    EXPECT_EQ(graph2.device[0], (display::Point{13, 3973}));
}

TEST_F(PrintJob, HeaderLayout) {
    StartPrintJob(m_page);
    NextHalfPage(m_page);
    EndPrintJob(m_page);
    auto page = Job().Page(0);
    // Arial 10 bold at 600 dpi: 93 + 3 = 96 per line, g = 9; w = 4774.
    std::vector<std::pair<display::Point, display::Point>> lines;
    for (const Primitive& p : page)
        if (p.kind == PrimitiveKind::Line) lines.emplace_back(p.device[0], p.device[1]);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], std::make_pair(display::Point{0, 26}, display::Point{4774, 26}));
    EXPECT_EQ(lines[1], std::make_pair(display::Point{0, 131}, display::Point{1591, 131}));
    EXPECT_EQ(lines[2], std::make_pair(display::Point{0, 236}, display::Point{4774, 236}));
    EXPECT_EQ(lines[3], std::make_pair(display::Point{0, 341}, display::Point{4774, 341}));
    for (const Primitive& p : page) {
        if (p.kind == PrimitiveKind::Line) {
            EXPECT_EQ(p.penPixels, 2);
            EXPECT_EQ(p.pen.color, display::kBlack);
        }
    }
    auto texts = Job().surface.OfKind(PrimitiveKind::Text);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].device[0], (display::Point{0, 35}));
    EXPECT_EQ(texts[0].deviceFont.weight, display::kWeightBold);
    EXPECT_EQ(texts[1].logical[0], (display::Point{2387, 35}));  // centred on w / 2
    EXPECT_EQ(texts[2].device[0], (display::Point{0, 140}));
    EXPECT_EQ(texts[2].deviceFont.weight, display::kWeightNormal);
    EXPECT_EQ(texts[3].device[0], (display::Point{0, 245}));
    EXPECT_TRUE(texts[3].deviceFont.italic);
    EXPECT_EQ(texts[3].deviceFont.weight, display::kWeightBold);
}

TEST_F(PrintJob, OneHalfPageLeavesTheLowerHalfEmpty) {
    StartPrintJob(m_page);
    PrintResult("Only");
    EndPrintJob(m_page);
    ASSERT_EQ(Job().PageCount(), 1);
    for (const Primitive& p : Job().Page(0))
        for (display::Point d : p.device) EXPECT_LT(d.y, m_page.zones[3].top) << p.text;
}

TEST_F(PrintJob, TitleBlockPlacesItsLines) {
    StartPrintJob(m_page);
    NextHalfPage(m_page);
    NextHalfPage(m_page);  // lower half
    std::size_t from = Job().surface.Primitives().size();
    PrintTitleBlock(m_page, "Résultats spontané - Tracé", "a", "b");
    auto all = Job().surface.Primitives();
    std::vector<Primitive> block(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    ASSERT_EQ(block.size(), 5u);
    EXPECT_EQ(block[1].device, (std::vector<display::Point>{{13, 3643}, {4787, 3643}}));
    EXPECT_EQ(block[2].device[0], (display::Point{13 + 9, 3643 + 9}));
    EXPECT_EQ(block[3].device[0], (display::Point{13 + 9, 3643 + 9 + 96}));
    EXPECT_EQ(block[3].deviceFont.pixelHeight, 75);  // 9 points
    EXPECT_TRUE(block[3].deviceFont.italic);
    EXPECT_EQ(block[4].device[0], (display::Point{13 + 9, 3643 + 9 + 2 * 96 - 1}));
    EXPECT_EQ(m_page.currentZone, 3);
    EXPECT_EQ(m_page.dc.CurrentPen(), display::SharedPens().red);
    EndPrintJob(m_page);
}

TEST_F(PrintJob, ZoneQueriesAndFraction) {
    StartPrintJob(m_page);
    SelectZone(m_page, 4);
    EXPECT_EQ(ZoneTop(m_page, -1), 3973);
    EXPECT_EQ(ZoneBottom(m_page, -1), 6587);
    EXPECT_EQ(ZoneHeight(m_page, -1), 2614);
    EXPECT_EQ(ZoneLeft(m_page, 1), 13);
    EXPECT_EQ(ZoneRight(m_page, 1), 4787);
    EXPECT_EQ(ZoneWidth(m_page, 0), 4774);
    EXPECT_EQ(ZoneFraction(m_page, 1, 3), 1591);  // 1591.33
    EXPECT_EQ(ZoneFraction(m_page, 2, 3), 3183);  // 3182.67
    EXPECT_EQ(ZoneFraction(m_page, 1, 0), 0);
    EXPECT_EQ(m_page.dc.ViewportOrg(), (display::Point{13, 3973}));
    SelectZone(m_page, 7);  // no such zone: nothing changes
    EXPECT_EQ(m_page.currentZone, 4);
    EXPECT_EQ(ZoneWidth(m_page, 9), 0);
    EndPrintJob(m_page);
}

TEST_F(PrintJob, ColourComesFromTheConfiguration) {
    m_dir.Write("zelmora.cfg", "[PRINTER]\ncolor=1\n");
    StartPrintJob(m_page);
    EXPECT_EQ(m_page.colour, 1);
    EndPrintJob(m_page);
}

TEST_F(PrintJob, NoPrinterReportsAndPrintsNothing) {
    m_printer.SetHasPrinter(false);
    StartPrintJob(m_page);
    auto reports = m_errors.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, "SYS.PTR.INI.000");
    EXPECT_EQ(reports[0].severity, 4);
    EXPECT_EQ(reports[0].messageId, 102u);
    PrintResult("nothing");
    EndPrintJob(m_page);
    EXPECT_TRUE(m_printer.Jobs().empty());
    EXPECT_EQ(m_printer.Beeps(), 2);
}

TEST_F(PrintJob, AJobLeftOpenIsClosedWithItsPage) {
    {
        PrintPage page(&m_printer);
        StartPrintJob(page);
        NextHalfPage(page);
    }
    EXPECT_TRUE(Job().ended);
    EXPECT_EQ(Job().events.back(), "EndDocument");
}

TEST(PatientLineFormat, CapitalsCommasAndBlanks) {
    EXPECT_EQ(PatientLine({"Martin", "Paul", "01/02/1960", "Masculin"}),
              "MARTIN Paul,  01/02/1960, Masculin");
    EXPECT_EQ(PatientLine({"œuvré", "", "", "-"}), "ŒUVRÉ ,  , -");
}

TEST(HeaderDateFormat, Utc) {
    EXPECT_EQ(HeaderDate(kMonday14May2001Late), "Lun 14 Mai 2001");
    EXPECT_EQ(HeaderDate(0), "Jeu 1 Jan 1970");
}

struct StripCase {
    const char* name;
    int samples;
    std::vector<std::vector<int>> linesPerHalf;  // per half page: lines of each strip
};

class TraceStrips : public PrintJob, public ::testing::WithParamInterface<StripCase> {};

TEST_P(TraceStrips, HalfPagesAndStrips) {
    const StripCase& c = GetParam();
    std::vector<std::int16_t> signal(static_cast<std::size_t>(c.samples));
    for (int i = 0; i < c.samples; ++i)
        signal[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(1500 + (i % 7) * 10);
    StartPrintJob(m_page);
    PrintTraceStrips(m_page, signal, c.samples, 3000, "Résultats spontané - Tracé", "desc",
                     "second");
    EndPrintJob(m_page);

    // Graph lines are the width-1 pen's; header and title lines are width 2.
    std::vector<std::vector<Primitive>> halves;
    int titles = 0;
    for (const Primitive& p : Job().surface.Primitives()) {
        if (p.kind == PrimitiveKind::Text && p.text == "Résultats spontané - Tracé") {
            ++titles;
            halves.emplace_back();
        }
        if (p.kind == PrimitiveKind::Line && p.pen.width == 1) halves.back().push_back(p);
    }
    ASSERT_EQ(titles, static_cast<int>(c.linesPerHalf.size()));
    EXPECT_EQ(Job().PageCount(), (titles + 1) / 2);
    for (std::size_t h = 0; h < halves.size(); ++h) {
        std::vector<int> perStrip;
        for (const Primitive& p : halves[h]) {
            int strip = p.logical[0].y >= 3000 ? 1 : 0;
            if (static_cast<int>(perStrip.size()) <= strip)
                perStrip.resize(static_cast<std::size_t>(strip) + 1);
            ++perStrip[static_cast<std::size_t>(strip)];
        }
        EXPECT_EQ(perStrip, c.linesPerHalf[h]) << "half page " << h;
    }
}

INSTANTIATE_TEST_SUITE_P(
    PrintJob, TraceStrips,
    ::testing::Values(StripCase{"TwoHalfPages", 2500, {{999, 999}, {499}}},
                      // A multiple of 2000: the last half page carries only its title block.
                      StripCase{"MultipleOf2000", 4000, {{999, 999}, {999, 999}, {}}},
                      StripCase{"Short", 300, {{299}}},
                      StripCase{"ThreeHalfPages", 5000, {{999, 999}, {999, 999}, {999}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A printed trace can be read: one tick a second along each strip, a bar of degrees.
TEST_F(PrintJob, StripsCarryATimeRulerAndADegreeScale) {
    std::vector<std::int16_t> signal(2500, 1500);
    StartPrintJob(m_page);
    PrintTraceStrips(m_page, signal, 2500, 3000, "T", "a", "b", 30.0f / 1600.0f);
    EndPrintJob(m_page);
    // Ticks: the grey pen, as thick as a screen pixel is on paper; 0 to 20 s on a strip of 1000
    // samples, 0 to 10 s on one of 500.
    std::map<int, int> ticks;
    std::vector<std::string> labels;
    for (const Primitive& p : Job().surface.Primitives()) {
        if (p.kind == PrimitiveKind::Line && p.pen.color == display::SharedPens().gray.color) {
            EXPECT_EQ(p.device[0].x, p.device[1].x);
            EXPECT_EQ(p.penPixels, display::MulDiv(1, 600, 96));
            ++ticks[p.device[0].y];
        }
        if (p.kind == PrimitiveKind::Text && p.textColor == display::Rgb(255, 0, 0))
            labels.push_back(p.text);
    }
    std::vector<int> counts;
    for (const auto& [y, n] : ticks) counts.push_back(n);
    EXPECT_EQ(counts, (std::vector<int>{21, 21, 11}));
    // Zone 2 and 4 are 2970 pixels high: 1485 a strip, 40 % of it is 594; 20 degrees are 1067
    // units, 528 pixels.
    EXPECT_EQ(labels, (std::vector<std::string>{"20", "°", "20", "°"}));
    EXPECT_EQ(ChooseStripScale(30.0f / 1600.0f, 3000, 1485).pixels, 528);
}

struct ScaleCase {
    const char* name;
    float factor;
    int degrees;
};

class StripScales : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(StripScales, RoundDegreesThatFit) {
    EXPECT_EQ(ChooseStripScale(GetParam().factor, 3000, 1485).degrees, GetParam().degrees);
}

INSTANTIATE_TEST_SUITE_P(PrintJob, StripScales,
                         ::testing::Values(ScaleCase{"Uncalibrated", 0.0f, 0},
                                           ScaleCase{"Usual", 30.0f / 1600.0f, 20},
                                           ScaleCase{"FineFactor", 0.0001f, 0},
                                           ScaleCase{"CoarseFactor", 1.0f, 100},
                                           ScaleCase{"NotANumber", std::nanf(""), 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrintJob, StripMappingFillsTheGraphZone) {
    std::vector<std::int16_t> signal(2500, 0);
    signal[1000] = 3000;  // first sample of the second strip, at the strip's foot
    signal[2001] = 1500;
    StartPrintJob(m_page);
    PrintTraceStrips(m_page, signal, 2500, 3000, "T", "a", "b");
    EndPrintJob(m_page);
    std::vector<Primitive> lines;
    for (const Primitive& p : Job().surface.Primitives())
        if (p.kind == PrimitiveKind::Line && p.pen.width == 1) lines.push_back(p);
    ASSERT_EQ(lines.size(), 999u + 999u + 499u);
    const Rect& z2 = m_page.zones[2];
    const Rect& z4 = m_page.zones[4];
    // Upper half, strip 1 starts at (0, 3000 + 3000): the foot of zone 2.
    EXPECT_EQ(lines[999].logical[0], (display::Point{0, 6000}));
    EXPECT_EQ(lines[999].device[0], (display::Point{z2.left, z2.bottom}));
    EXPECT_EQ(lines[998].device[1],
              (display::Point{z2.left + display::MulDiv(z2.Width(), 999, 1000), z2.top}));
    // Lower half: sample 2001 at x 1, halfway down the first strip of zone 4.
    EXPECT_EQ(lines[1998].logical[1], (display::Point{1, 1500}));
    EXPECT_EQ(lines[1998].device[1],
              (display::Point{z4.left + display::MulDiv(z4.Width(), 1, 1000),
                              z4.top + display::MulDiv(z4.Height(), 1500, 6000)}));
    EXPECT_EQ(lines[0].penPixels, display::MulDiv(z2.Width(), 1, 1000));
}

// Ranges beyond what 16-bit samples span would overflow twice the range and a strip's base:
// they are held at the largest one.
TEST_F(PrintJob, StripRangesBeyondTheSamplesAreHeld) {
    std::vector<std::int16_t> signal(1500, 32767);
    for (int range : {1 << 30, INT32_MAX, 0, -5}) {
        StartPrintJob(m_page);
        PrintTraceStrips(m_page, signal, 1500, range, "T", "a", "b");
        EndPrintJob(m_page);
        int lines = 0;
        for (const Primitive& p : m_printer.Jobs().back()->surface.Primitives())
            if (p.kind == PrimitiveKind::Line && p.pen.width == 1) {
                ++lines;
                EXPECT_LE(p.logical[0].y, 2 * kMaxSignalRange) << range;
            }
        EXPECT_EQ(lines, 999 + 499) << range;
    }
}

}  // namespace
}  // namespace zel::printing
