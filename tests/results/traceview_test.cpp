// The trace view: zooms and their fits, scrolling, the unit conversions, and what a paint
// draws.
#include "results/traceview.h"

#include "core/commandids.h"
#include "display/graph.h"
#include "display/recording.h"
#include "nystagmus/beats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace zel;
using namespace zel::results;

namespace {

// A client of 800 × 600: plot 700 × 520.
TraceView ViewOf(const TraceSource& src) {
    TraceView v;
    RebuildDisplay(v, src);
    ResetScrolling(v, 800, 600);
    return v;
}

std::vector<std::int16_t> Ramp(int n) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i % 3000);
    return s;
}

struct FitCase {
    int samples;
    bool below1000;
};

class FitTime : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTime, AjusterFitsTheRecordingIntoThePlotWidth) {
    const std::vector<std::int16_t> s = Ramp(GetParam().samples);
    TraceSource src{s, 3000};
    TraceView v = ViewOf(src);
    SetTimeZoom(v, src, kFit);
    EXPECT_EQ(v.timeZoom, 700 * 1000 / GetParam().samples);
    EXPECT_EQ(v.timeZoom < 1000, GetParam().below1000);
    ResetScrolling(v, 800, 600);
    // The whole recording shows: nothing left to scroll.
    EXPECT_LE(v.displayLength, v.PlotWidth());
    EXPECT_TRUE(v.h.Disabled());
    if (!GetParam().below1000) {
        // A short recording is interpolated: more display samples than recorded ones.
        EXPECT_GT(static_cast<int>(v.display.size()), GetParam().samples);
    }
}

INSTANTIATE_TEST_SUITE_P(LongAndShort, FitTime,
                         ::testing::Values(FitCase{30000, true}, FitCase{1500, true},
                                           FitCase{300, false}, FitCase{50, false}));

TEST(TraceView, AjusterOfBothFitsThePositionFirst) {
    const std::vector<std::int16_t> s = Ramp(1400);
    TraceSource src{s, 3000};
    TraceView v = ViewOf(src);
    const auto fit = FindZoomCommand(core::kCmdZoomFit);
    ASSERT_TRUE(fit && fit->time && fit->position);
    EXPECT_EQ(*fit->time, kFit);
    EXPECT_EQ(*fit->position, kFit);
    SetPositionZoom(v, src, kFit);
    SetTimeZoom(v, src, kFit);
    EXPECT_EQ(v.positionZoom, 520 * 1000 / 3000);
    EXPECT_EQ(v.timeZoom, 500);
    EXPECT_EQ(v.displayHeight, 3000 * 173 / 1000);
}

TEST(TraceView, ZoomCommandsOfTheMenus) {
    struct Row {
        std::uint32_t id;
        std::optional<int> time, position;
    };
    const Row rows[] = {{40102, 250, {}},   {40105, 2000, {}}, {40107, {}, 10},
                        {40118, {}, 80},    {40111, {}, 500},  {40122, 250, 25},
                        {40126, 1500, 150}, {40127, 2000, 200}};
    for (const Row& r : rows) {
        const auto z = FindZoomCommand(r.id);
        ASSERT_TRUE(z) << r.id;
        EXPECT_EQ(z->time, r.time) << r.id;
        EXPECT_EQ(z->position, r.position) << r.id;
    }
    EXPECT_FALSE(FindZoomCommand(core::kCmdResultPrint));
}

TEST(TraceView, RebuildRescalesTheZonesAndGivesTheBeatsTheirScales) {
    const std::vector<std::int16_t> s = Ramp(2000);
    examination::ZoneList zones;
    examination::AddZone(zones, 100, 400);
    nystagmus::NystagmusList beats;
    TraceSource src{s, 3000, &zones, &beats};
    TraceView v = ViewOf(src);
    SetTimeZoom(v, src, 2000);
    EXPECT_EQ(zones.scale, 2000);
    EXPECT_EQ(zones.start[0], 200);
    EXPECT_EQ(zones.end[0], 800);
    EXPECT_EQ(beats.timeScale, 2000);
    EXPECT_EQ(beats.amplitudeScale, 100);
    EXPECT_EQ(v.displayLength, 4000);
}

TEST(TraceView, ScrollPositionsAreClampedAsAScrollBarClampsThem) {
    const std::vector<std::int16_t> s = Ramp(2000);
    TraceSource src{s, 3000};
    TraceView v = ViewOf(src);
    EXPECT_EQ(v.h.page, 700);
    EXPECT_EQ(v.h.maximum, 2000);
    EXPECT_EQ(ScrollTo(v.h, 5000), 1300);  // the last page ends at the maximum
    EXPECT_EQ(ScrollTo(v.h, ScrollRequest(v.h, ScrollCode::PageLeft, true)), -10);
    EXPECT_EQ(ScrollTo(v.h, ScrollRequest(v.h, ScrollCode::LineRight, true)), 1);
    EXPECT_EQ(ScrollTo(v.h, -4), -1291);
    EXPECT_EQ(ScrollRequest(v.v, ScrollCode::PageRight, false), 15);
    // The signal range at 10 % is 300 units: the plot shows it whole.
    EXPECT_TRUE(v.v.Disabled());
}

TEST(TraceView, ConversionsBetweenClientDisplayAndRecordingUnits) {
    const std::vector<std::int16_t> s = Ramp(5000);
    TraceSource src{s, 3000};
    TraceView v = ViewOf(src);
    SetTimeZoom(v, src, 500);
    SetPositionZoom(v, src, 200);
    ResetScrolling(v, 800, 600);
    ScrollTo(v.h, 100);
    const display::Point d = ClientToDisplay(v, {150, 140});
    EXPECT_EQ(d, (display::Point{200, 100}));
    EXPECT_EQ(DisplayToRecording(v, d), (display::Point{400, 500}));
    EXPECT_EQ(DisplayToClient(v, RecordingToDisplay(v, {400, 500})), (display::Point{150, 140}));
    EXPECT_DOUBLE_EQ(DisplaySeconds(v, 250), 10.0);
    EXPECT_EQ(DragEdge(v, 50), -1);
    EXPECT_EQ(DragEdge(v, 51), 0);
    EXPECT_EQ(DragEdge(v, 750), 1);
}

TEST(TraceView, ScaleBarValue) {
    TraceView v;
    v.clientHeight = 600;
    v.positionZoom = 100;
    // (300 − 40) × 1000 × 0.025 / 100 = 65 degrees.
    EXPECT_EQ(ScaleBarValue(v, 0.025f), 65);
    v.positionZoom = 200;
    EXPECT_EQ(ScaleBarValue(v, 0.025f), 32);
}

TEST(TraceView, PaintDrawsTheTraceOfTheRepaintAreaZonesMarginsTimesLabelAndScale) {
    display::CreateSharedPens();
    const std::vector<std::int16_t> s = Ramp(3000);
    examination::ZoneList zones;
    examination::AddZone(zones, 100, 300);
    TraceSource src{s, 3000, &zones};
    TraceView v = ViewOf(src);
    ScrollTo(v.h, 500);
    display::RecordingSurface surface;
    display::DeviceContext dc(&surface);
    PrepareContext(dc, v);
    bool overlaid = false;
    TracePaint paint{&v,     &zones, "<0> Droit Horiz",
                     0.025f, "°",    [&](display::DeviceContext&) { overlaid = true; }};
    PaintTraceWindow(dc, paint, {100, 40, 200, 560});
    EXPECT_TRUE(overlaid);

    const auto lines = surface.OfKind(display::PrimitiveKind::Polyline);
    ASSERT_FALSE(lines.empty());
    const auto& trace = lines.front();
    // Client 100..200 is display 550..650; one sample more on each side.
    EXPECT_EQ(trace.logical.front().x, 549);
    EXPECT_EQ(trace.logical.back().x, 650);
    EXPECT_EQ(trace.pen, display::SharedPens().blue);
    ASSERT_TRUE(trace.clip);
    EXPECT_EQ(*trace.clip, v.PlotRect());

    EXPECT_TRUE(surface.FindText("10.0  "));  // display 500 at zoom 1000: 10 s
    EXPECT_TRUE(surface.FindText("  24.0"));  // 500 + 700 display units
    EXPECT_TRUE(surface.FindText("<0> Droit Horiz"));
    EXPECT_TRUE(surface.FindText("65"));
    EXPECT_TRUE(surface.FindText("°"));
    // The zone frame from the band height to the display height less the band.
    bool zone = false;
    for (const auto& r : surface.OfKind(display::PrimitiveKind::Rectangle))
        if (r.logical.size() == 2 && r.logical[0] == display::Point{100, 20} &&
            r.logical[1] == display::Point{300, 280})
            zone = true;
    EXPECT_TRUE(zone);
    // The margins are painted in device pixels, gray.
    int margins = 0;
    for (const auto& f : surface.OfKind(display::PrimitiveKind::FillRect))
        if (f.brush == display::GrayBrush()) ++margins;
    EXPECT_EQ(margins, 4);
    EXPECT_EQ(dc.SaveDepth(), 0);
    EXPECT_EQ(dc.WindowOrg(), (display::Point{500, 0}));
}

TEST(TraceView, EmptySignalPaintsWithoutTrace) {
    display::CreateSharedPens();
    std::vector<std::int16_t> none;
    TraceSource src{none, 3000};
    TraceView v = ViewOf(src);
    SetTimeZoom(v, src, kFit);  // no samples: the zoom stays
    EXPECT_EQ(v.timeZoom, 1000);
    display::RecordingSurface surface;
    display::DeviceContext dc(&surface);
    PrepareContext(dc, v);
    PaintTraceWindow(dc, {&v, nullptr, "", 0.0f}, {0, 0, 800, 600});
    EXPECT_TRUE(surface.OfKind(display::PrimitiveKind::Polyline).empty());
}

}  // namespace
