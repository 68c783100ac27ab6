#include "nystagmus/drawbeats.h"

#include "display/recording.h"

#include <gtest/gtest.h>

#include <string>

using namespace zel::nystagmus;
using zel::display::DeviceContext;
using zel::display::Pen;
using zel::display::PenStyle;
using zel::display::Point;
using zel::display::PrimitiveKind;
using zel::display::RecordingSurface;
using zel::display::Rgb;

namespace {

struct PenCase {
    const char* name;
    std::uint32_t flags;
    Pen trace, velocity;
};

void PrintTo(const PenCase& c, std::ostream* os) {
    *os << c.name;
}

const Pen kYellow2{PenStyle::Solid, 2, Rgb(255, 255, 0)};
const Pen kBlack0{PenStyle::Solid, 0, Rgb(0, 0, 0)};
const Pen kRed2{PenStyle::Solid, 2, Rgb(255, 0, 0)};
const Pen kDark0{PenStyle::Solid, 0, Rgb(96, 96, 96)};
const Pen kGray0{PenStyle::Solid, 0, Rgb(128, 128, 128)};
const Pen kWhiteDot2{PenStyle::Dot, 2, Rgb(255, 255, 255)};
const Pen kYellow0{PenStyle::Solid, 0, Rgb(255, 255, 0)};
const Pen kRed0{PenStyle::Solid, 0, Rgb(255, 0, 0)};
const Pen kWhite0{PenStyle::Solid, 0, Rgb(255, 255, 255)};

// The last matching test wins, in the order zone, hand-drawn, rejected, excluded, direction.
const PenCase kPens[] = {
    {"Plain", 0, kBlack0, kGray0},
    {"InZone", 1, kYellow2, kYellow0},
    {"HandDrawnInZone", 1 | 2, kRed2, kRed0},
    {"RejectedHandDrawn", 1 | 2 | 4, kDark0, kBlack0},
    {"ExcludedRejected", 1 | 4 | 8, kGray0, kGray0},
    {"WrongDirectionOverAll", 1 | 2 | 4 | 8 | 16, kWhiteDot2, kWhite0},
    {"PhaseBitsChangeNothing", 1 | 256 | 1024, kYellow2, kYellow0},
};

class Pens : public ::testing::TestWithParam<PenCase> {};

TEST_P(Pens, ByFlags) {
    EXPECT_EQ(BeatPen(GetParam().flags), GetParam().trace);
    EXPECT_EQ(BeatVelocityPen(GetParam().flags), GetParam().velocity);
}

INSTANTIATE_TEST_SUITE_P(Beats, Pens, ::testing::ValuesIn(kPens),
                         [](const auto& info) { return std::string(info.param.name); });

NystagmusList TwoBeats() {
    NystagmusList l;
    AddBeat(l, kInZone, 2.0f, 100, 10, 121, 52);
    AddBeat(l, kRejected, -1.5f, 300, -40, 333, -90);
    l.timeScale = 500;
    l.amplitudeScale = 2000;
    return l;
}

TEST(DrawBeats, SegmentsInTheDisplayScales) {
    RecordingSurface surface;
    DeviceContext dc(&surface);
    const Pen before{PenStyle::Dash, 3, Rgb(1, 2, 3)};
    dc.SelectPen(before);
    DrawBeats(TwoBeats(), dc, 1000);
    const auto lines = surface.OfKind(PrimitiveKind::Line);
    ASSERT_EQ(lines.size(), 2u);
    // x = sample x 500 / 1000 truncated; y = offset + value x 2000 / 1000.
    EXPECT_EQ(lines[0].logical, (std::vector<Point>{{50, 1020}, {60, 1104}}));
    EXPECT_EQ(lines[0].pen, kYellow2);
    EXPECT_EQ(lines[1].logical, (std::vector<Point>{{150, 920}, {166, 820}}));
    EXPECT_EQ(lines[1].pen, kDark0);
    EXPECT_EQ(dc.CurrentPen(), before);
}

TEST(DrawBeats, PendularVelocities) {
    RecordingSurface surface;
    DeviceContext dc(&surface);
    NystagmusList l = TwoBeats();
    l.amplitudeScale = 500;  // the velocity zoom
    DrawBeatVelocities(l, dc, 400, 0.1f);
    const auto lines = surface.OfKind(PrimitiveKind::Line);
    ASSERT_EQ(lines.size(), 2u);
    // 2 units a sample x 50 x 0.1 = 10 degrees per second, at zoom 0.5: 5.
    EXPECT_EQ(lines[0].logical, (std::vector<Point>{{50, 405}, {60, 405}}));
    EXPECT_EQ(lines[0].pen, kYellow0);
    // -1.5 x 50 x 0.1 = -7.5 at zoom 0.5: -3.75, truncated toward zero.
    EXPECT_EQ(lines[1].logical, (std::vector<Point>{{150, 397}, {166, 397}}));
    EXPECT_EQ(lines[1].pen, kBlack0);
}

}  // namespace
