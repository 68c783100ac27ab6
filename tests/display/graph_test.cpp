#include "display/graph.h"
#include "display/recording.h"
#include "display/testinfo.h"
#include "display/trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace zel::display {
namespace {

using examination::ZoneList;

class Graph : public ::testing::Test {
protected:
    RecordingSurface m_surface;
    DeviceContext m_dc{&m_surface};
};

TEST_F(Graph, SharedPensAreTheTen) {
    const SharedPenSet& p = SharedPens();
    EXPECT_EQ(p.red, (Pen{PenStyle::Solid, 0, Rgb(255, 0, 0)}));
    EXPECT_EQ(p.orange.color, Rgb(255, 128, 0));
    EXPECT_EQ(p.gray.color, Rgb(128, 128, 128));
    EXPECT_EQ(p.dashedRed, (Pen{PenStyle::Dash, 0, Rgb(255, 0, 0)}));
    EXPECT_EQ(p.dottedRed, (Pen{PenStyle::Dot, 0, Rgb(255, 0, 0)}));
    CreateSharedPens();
    EXPECT_EQ(&p, &SharedPens());
}

struct FontCase {
    const char* name;
    int dpi;
    bool anisotropic;
    int points;
    int logicalHeight;
    int devicePixels;
};

class ArialFont : public ::testing::TestWithParam<FontCase> {};

TEST_P(ArialFont, HeightFollowsResolutionAndMapping) {
    const FontCase& c = GetParam();
    RecordingSurface surface(DeviceCaps{5000, 7000, c.dpi, c.dpi});
    DeviceContext dc(&surface);
    if (c.anisotropic) {
        dc.SetMapMode(MapMode::Anisotropic);
        dc.SetWindowExt(1000, 6000);
        dc.SetViewportExt(2000, 3000);
        dc.SetWindowOrg(77, 99);  // origins do not shift the height
        dc.SetViewportOrg(13, 500);
    }
    ResetCurrentArialFont();
    Font f = SelectArialFont(dc, c.points, true, false);
    EXPECT_EQ(f.height, c.logicalHeight);
    EXPECT_EQ(f.face, "Arial");
    EXPECT_EQ(f.weight, kWeightBold);
    EXPECT_EQ(dc.CurrentDeviceFont().pixelHeight, c.devicePixels);
    EXPECT_EQ(CurrentArialFont(), f);
    EXPECT_EQ(dc.SaveDepth(), 0);
    EXPECT_EQ(dc.WindowOrg(), c.anisotropic ? (Point{77, 99}) : (Point{0, 0}));
    ReleaseFont(dc);
    EXPECT_EQ(dc.CurrentFont(), SystemFont());
}

INSTANTIATE_TEST_SUITE_P(Graph, ArialFont,
                         ::testing::Values(FontCase{"Screen10", 96, false, 10, -13, 13},
                                           FontCase{"Printer10", 600, false, 10, -83, 83},
                                           FontCase{"Printer9", 600, false, 9, -75, 75},
                                           FontCase{"StripMapping", 96, true, 10, -26, 13}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Graph, PenOperationsAndLineHeight) {
    SelectNewPen(m_dc, 2, PenStyle::Solid, kBlack);
    EXPECT_EQ(m_dc.CurrentPen(), (Pen{PenStyle::Solid, 2, kBlack}));
    ReleasePen(m_dc);
    EXPECT_EQ(m_dc.CurrentPen(), SharedPens().red);
    SelectArialFont(m_dc, 10, false, false);
    EXPECT_EQ(LineHeight(m_dc), 15);  // 15 + external leading 0
    RecordingSurface printer(DeviceCaps{4800, 6600, 600, 600});
    DeviceContext pdc(&printer);
    SelectArialFont(pdc, 10, true, false);
    EXPECT_EQ(LineHeight(pdc), 93 + 3);
}

struct RangeCase {
    int value, a, b;
    bool in;
};
class InRangeTable : public ::testing::TestWithParam<RangeCase> {};
TEST_P(InRangeTable, EitherOrder) {
    EXPECT_EQ(InRange(GetParam().value, GetParam().a, GetParam().b), GetParam().in);
}
INSTANTIATE_TEST_SUITE_P(Graph, InRangeTable,
                         ::testing::Values(RangeCase{5, 1, 10, true}, RangeCase{5, 10, 1, true},
                                           RangeCase{1, 10, 1, true}, RangeCase{10, 10, 1, true},
                                           RangeCase{0, 10, 1, false}, RangeCase{11, 1, 10, false},
                                           RangeCase{-3, -3, -3, true}));

TEST_F(Graph, TextCellIsAShadedGridCell) {
    SelectArialFont(m_dc, 10, false, false);  // max 14, average 6, height 15: cell 12 × 17
    Pen before = m_dc.SelectPen(SharedPens().blue);
    DrawTextCell(m_dc, "Culmination", 2, 1, Rgb(255, 0, 0), 3, kFormatCenter);
    ASSERT_EQ(m_surface.Primitives().size(), 2u);
    const Primitive& shade = m_surface.Primitives()[0];
    EXPECT_EQ(shade.kind, PrimitiveKind::Rectangle);
    EXPECT_EQ(shade.device, (std::vector<Point>{{25, 18}, {59, 33}}));
    EXPECT_EQ(shade.pen.style, PenStyle::Null);
    EXPECT_EQ(shade.brush, LightGrayBrush());
    const Primitive& text = m_surface.Primitives()[1];
    EXPECT_EQ(text.kind, PrimitiveKind::Text);
    EXPECT_EQ(text.bkMode, BkMode::Transparent);
    EXPECT_EQ(text.textColor, Rgb(255, 0, 0));
    ASSERT_TRUE(text.textClip.has_value());
    EXPECT_EQ(*text.textClip, (Rect{25, 17, 59, 32}));
    EXPECT_EQ(text.device[0].x, 25 + (34 - 66) / 2);  // centred, wider than the cell
    EXPECT_EQ(m_dc.CurrentPen(), SharedPens().blue);
    (void)before;
}

struct NumberCase {
    const char* name;
    double value;
    int decimals;
    const char* text;
};
class NumberCell : public ::testing::TestWithParam<NumberCase> {};
TEST_P(NumberCell, FormatsWithItsDecimals) {
    RecordingSurface surface;
    DeviceContext dc(&surface);
    DrawNumberCell(dc, GetParam().value, GetParam().decimals, 0, 0, kBlack, 4, kFormatLeft);
    EXPECT_EQ(surface.Texts(), (std::vector<std::string>{GetParam().text}));
}
INSTANTIATE_TEST_SUITE_P(Graph, NumberCell,
                         ::testing::Values(NumberCase{"None", 12.6789, 0, "13"},
                                           NumberCase{"One", 12.6789, 1, "12.7"},
                                           NumberCase{"Two", 12.6789, 2, "12.68"},
                                           NumberCase{"ThreeMeansNone", 12.6789, 3, "13"},
                                           NumberCase{"NegativeMeansNone", 12.6789, -1, "13"},
                                           NumberCase{"NegativeValue", -0.25, 1,
                                                      "-0.2"},  // the binary value is a tie: even
                                           NumberCase{"HalfToEven", 2.5, 0, "2"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RulerCase {
    const char* name;
    int timeZoom;
    int left, right;
    std::vector<int> xs;
};
class TimeRuler : public ::testing::TestWithParam<RulerCase> {};
TEST_P(TimeRuler, TicksOneSecondApart) {
    RecordingSurface surface;
    DeviceContext dc(&surface);
    dc.SetWindowOrg(300, 20);  // a scrolled trace window
    dc.SetViewportOrg(50, 40);
    DrawTimeRuler(dc, GetParam().left, 40, GetParam().right, 560, GetParam().timeZoom);
    std::vector<int> xs;
    for (const Primitive& p : surface.Primitives()) {
        ASSERT_EQ(p.kind, PrimitiveKind::Line);
        EXPECT_EQ(p.pen, SharedPens().yellow);
        EXPECT_EQ(p.device[0].y, 36);
        EXPECT_EQ(p.device[1].y, 31);
        EXPECT_EQ(p.device[0].x, p.device[1].x);
        xs.push_back(p.device[0].x);
    }
    EXPECT_EQ(xs, GetParam().xs);
    EXPECT_EQ(dc.WindowOrg(), (Point{300, 20}));
    EXPECT_EQ(dc.SaveDepth(), 0);
}
INSTANTIATE_TEST_SUITE_P(
    Graph, TimeRuler,
    ::testing::Values(RulerCase{"Normal", 1000, 50, 200, {50, 100, 150}},
                      RulerCase{"Double", 2000, 50, 300, {50, 150, 250}},
                      RulerCase{"Quarter", 250, 50, 90, {50, 62, 74, 86}},
                      // Below 20 thousandths the step would be 0: one pixel instead.
                      RulerCase{"BelowOnePixel", 10, 50, 54, {50, 51, 52, 53}},
                      RulerCase{"Empty", 1000, 50, 50, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Graph, ScaleBarDrawsBarTicksAndLabels) {
    m_dc.SetViewportOrg(50, 40);  // whatever the caller's mapping, the bar is in device pixels
    DrawScaleBar(m_dc, 775, 40, 775, 300, 12, "°");
    const auto& p = m_surface.Primitives();
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[0].kind, PrimitiveKind::Rectangle);
    EXPECT_EQ(p[0].device, (std::vector<Point>{{766, 41}, {785, 310}}));
    EXPECT_EQ(p[0].brush, LightGrayBrush());
    EXPECT_EQ(p[0].pen.style, PenStyle::Null);
    EXPECT_EQ(p[1].device, (std::vector<Point>{{775, 50}, {775, 300}}));
    EXPECT_EQ(p[1].pen, SharedPens().red);
    EXPECT_EQ(p[2].device, (std::vector<Point>{{772, 50}, {778, 50}}));
    EXPECT_EQ(p[3].device, (std::vector<Point>{{772, 300}, {778, 300}}));
    int mid = (40 + 10 + 300) >> 1;
    EXPECT_EQ(p[4].text, "12");
    EXPECT_EQ(p[4].device[0], (Point{775 - 6, mid - 12}));  // centred: two characters of 6
    EXPECT_EQ(p[4].bkMode, BkMode::Opaque);
    EXPECT_EQ(p[4].bkColor, kLightGray);
    EXPECT_EQ(p[4].textColor, Rgb(255, 0, 0));
    EXPECT_EQ(p[4].deviceFont.pixelHeight, 13);
    EXPECT_EQ(p[5].text, "°");
    EXPECT_EQ(p[5].device[0].y, mid + 5);
    EXPECT_EQ(m_dc.ViewportOrg(), (Point{50, 40}));
    EXPECT_EQ(m_dc.CurrentFont(), SystemFont());
}

TEST_F(Graph, MarkerHasAFixedDeviceSize) {
    m_dc.SetMapMode(MapMode::Anisotropic);
    m_dc.SetWindowExt(100, 100);
    m_dc.SetViewportExt(400, -400);
    m_dc.SetWindowOrg(10, 10);
    m_dc.SetViewportOrg(20, 420);
    DrawMarker(m_dc, 20, 30, 4, Rgb(0, 255, 0), 1);
    ASSERT_EQ(m_surface.Primitives().size(), 1u);
    const Primitive& p = m_surface.Primitives()[0];
    // (20, 30) → (20 + 40, 420 − 80) = (60, 340).
    EXPECT_EQ(p.device, (std::vector<Point>{{56, 336}, {64, 344}}));
    EXPECT_EQ(p.brush, SolidBrush(Rgb(0, 255, 0)));
    EXPECT_EQ(p.pen, (Pen{PenStyle::Solid, 1, kLightGray}));
    EXPECT_EQ(p.penPixels, 1);
    EXPECT_EQ(m_dc.GetMapMode(), MapMode::Anisotropic);
    EXPECT_EQ(m_dc.WindowOrg(), (Point{10, 10}));
}

TEST_F(Graph, ZoneFramesUseHollowBrushAndRedPenThenRestore) {
    ZoneList z;
    examination::AddZone(z, 100, 300);
    examination::AddZone(z, 400, 700);
    m_dc.SelectPen(SharedPens().blue);
    DrawZoneFrames(m_dc, z, 20, 580);
    ASSERT_EQ(m_surface.Primitives().size(), 2u);
    EXPECT_EQ(m_surface.Primitives()[1].logical, (std::vector<Point>{{400, 20}, {700, 580}}));
    EXPECT_EQ(m_surface.Primitives()[1].brush.style, BrushStyle::Null);
    EXPECT_EQ(m_surface.Primitives()[1].pen, SharedPens().red);
    EXPECT_EQ(m_dc.CurrentPen(), SharedPens().blue);
    EXPECT_EQ(m_dc.CurrentBrush(), Brush{});
}

TEST_F(Graph, ZoneLinesKeepTheListAsItWas) {
    ZoneList z;
    z.scale = 2000;
    z.count = 2;
    z.start[0] = 3;  // 1.5 samples: a round trip through scale 1000 would make it 2
    z.end[0] = 401;
    z.start[1] = 1000;
    z.end[1] = 3001;
    ZoneList before = z;
    DrawZoneLines(m_dc, z, 50, 500);
    EXPECT_EQ(z.scale, 2000);
    EXPECT_EQ(z.start[0], before.start[0]);
    EXPECT_EQ(z.end[0], before.end[0]);
    EXPECT_EQ(z.end[1], before.end[1]);
    ASSERT_EQ(m_surface.Primitives().size(), 2u);
    // Sample numbers 1–200 and 500–1500 drawn at a scale of 500.
    EXPECT_EQ(m_surface.Primitives()[0].logical, (std::vector<Point>{{0, 50}, {100, 50}}));
    EXPECT_EQ(m_surface.Primitives()[1].logical, (std::vector<Point>{{250, 50}, {750, 50}}));
    EXPECT_EQ(m_surface.Primitives()[0].pen, SharedPens().red);
    EXPECT_EQ(m_dc.CurrentPen(), Pen{});
}

struct TraceCase {
    const char* name;
    std::vector<std::int16_t> source;
    int timeZoom, positionZoom;
    std::vector<std::int16_t> expected;
};
class DisplayTrace : public ::testing::TestWithParam<TraceCase> {};
TEST_P(DisplayTrace, Resamples) {
    const TraceCase& c = GetParam();
    EXPECT_EQ(BuildDisplayTrace(c.source, c.timeZoom, c.positionZoom), c.expected);
}
INSTANTIATE_TEST_SUITE_P(
    Graph, DisplayTrace,
    ::testing::Values(
        TraceCase{"Unchanged", {100, 250, -40, 3000, 0}, 1000, 1000, {100, 250, -40, 3000, 0}},
        // Every second value halfway between two samples (the step truncated toward zero); the
        // last run stays flat.
        TraceCase{"Double", {100, 200, 101, 0}, 2000, 1000, {100, 150, 200, 151, 101, 51, 0, 0}},
        TraceCase{"Half", {1, 2, 3, 4, 5, 6, 7}, 500, 1000, {1, 3, 5}},
        // Three repeats: (r + 1) × (b − a) / (m + 1) with m = 3.
        TraceCase{"Quadruple", {0, 100}, 4000, 1000, {0, 25, 50, 75, 100, 100, 100, 100}},
        TraceCase{"TruncatesTowardZero", {0, -7}, 2000, 1000, {0, -3, -7, -7}},
        TraceCase{"PositionZoomScales", {1000, 2000}, 1000, 500, {500, 1000}},
        // A position zoom of 25 acts as 20: c = 2.
        TraceCase{"PositionZoomTruncated", {1000, 1500}, 1000, 25, {20, 30}},
        TraceCase{"OneAndAHalf", {0, 30, 60, 90}, 1500, 1000, {0, 15, 30, 60, 75, 90}},
        TraceCase{"NoTimeZoom", {1, 2}, 0, 1000, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayTraceBounds, ShortSourceTakesItsLastSample) {
    std::vector<std::int16_t> source{5, 9};
    std::vector<std::int16_t> dest(5, -1);
    BuildDisplayTrace(dest, source, 1000, 1000);
    EXPECT_EQ(dest, (std::vector<std::int16_t>{5, 9, 9, 9, 9}));
}

class LocalTime : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        m_hadTz = tz != nullptr;
        if (tz) m_oldTz = tz;
    }
    void TearDown() override {
        if (m_hadTz)
            setenv("TZ", m_oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void Use(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }
    bool m_hadTz = false;
    std::string m_oldTz;
};

constexpr std::uint32_t kMonday12March2001Noon = 984398400;

TEST_F(LocalTime, DescribesARightHorizontalTest) {
    Use("UTC0");
    examination::TestHeader h;
    h.signalFlags = examination::kRightEye | examination::kHorizontal;
    h.saveTime = kMonday12March2001Noon;
    EXPECT_EQ(DescribeTest(h), "Droit Horiz   Lun 12 Mar 2001 ");
}

TEST_F(LocalTime, FourSignalsInTheirOrder) {
    Use("UTC0");
    examination::TestHeader h;
    h.signalFlags = 15;
    h.saveTime = kMonday12March2001Noon;
    EXPECT_EQ(DescribeTest(h), "Droit Gauche Horiz Vert   Lun 12 Mar 2001 ");
}

TEST_F(LocalTime, DateIsLocal) {
    Use("EST5");  // 12 March 2001 at 02:00 UTC is still Sunday the 11th in New York
    examination::TestHeader h;
    h.signalFlags = examination::kLeftEye | examination::kVertical;
    h.saveTime = kMonday12March2001Noon - 10 * 3600;
    EXPECT_EQ(DescribeTest(h), "Gauche Vert   Dim 11 Mar 2001 ");
}

struct Collect : InfoItemSink {
    std::vector<std::string> lines;
    void AddItem(const std::string& label, const std::string& value, int parent) override {
        lines.push_back(std::to_string(parent) + ":" + label + "=" + value);
    }
};

TEST(TestInfo, ThreeItems) {
    examination::TestHeader h;
    h.sampleCount = 2525;
    h.SetSuffix('3');
    Collect c;
    AddTestInfoItems(h, c, 302);
    EXPECT_EQ(c.lines,
              (std::vector<std::string>{"302:Durée=50.5 sec", "302:Vitesse d'échantillonnage=50 Hz",
                                        "302:Id=3"}));
    h.samplingRate = 0;
    c.lines.clear();
    AddTestInfoItems(h, c, 1);
    EXPECT_EQ(c.lines[0], "1:Durée=0.0 sec");
}

}  // namespace
}  // namespace zel::display
