#include "display/devicecontext.h"
#include "display/recording.h"

#include <gtest/gtest.h>

namespace zel::display {
namespace {

struct MappingCase {
    const char* name;
    MapMode mode;
    Size windowExt, viewportExt;
    Point windowOrg, viewportOrg;
    Point logical, device;
};

class Mapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(Mapping, ConvertsBothWays) {
    const MappingCase& c = GetParam();
    RecordingSurface surface;
    DeviceContext dc(&surface);
    dc.SetMapMode(c.mode);
    dc.SetWindowExt(c.windowExt.cx, c.windowExt.cy);
    dc.SetViewportExt(c.viewportExt.cx, c.viewportExt.cy);
    dc.SetWindowOrg(c.windowOrg.x, c.windowOrg.y);
    dc.SetViewportOrg(c.viewportOrg.x, c.viewportOrg.y);
    EXPECT_EQ(dc.LogicalToDevice(c.logical), c.device);
    EXPECT_EQ(dc.DeviceToLogical(c.device), c.logical);
}

INSTANTIATE_TEST_SUITE_P(
    DeviceContext, Mapping,
    ::testing::Values(
        MappingCase{
            "TextIdentity", MapMode::Text, {1, 1}, {1, 1}, {0, 0}, {0, 0}, {17, -3}, {17, -3}},
        // The trace window: scroll position as window origin, margins as viewport origin.
        MappingCase{
            "TextOrigins", MapMode::Text, {1, 1}, {1, 1}, {120, 30}, {50, 40}, {120, 30}, {50, 40}},
        MappingCase{"TextIgnoresExtents",
                    MapMode::Text,
                    {1000, 6000},
                    {500, 300},
                    {0, 0},
                    {0, 0},
                    {10, 10},
                    {10, 10}},
        // A strip print-out: 1000 samples across a 2000-pixel zone, 2 × 3000 units down 3000
        // pixels.
        MappingCase{"AnisotropicStrip",
                    MapMode::Anisotropic,
                    {1000, 6000},
                    {2000, 3000},
                    {0, 0},
                    {13, 2000},
                    {500, 3000},
                    {1013, 3500}},
        MappingCase{"AnisotropicYUp",
                    MapMode::Anisotropic,
                    {100, 100},
                    {400, -200},
                    {0, 0},
                    {0, 200},
                    {25, 50},
                    {100, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceContext, MappingRoundsToNearest) {
    RecordingSurface surface;
    DeviceContext dc(&surface);
    dc.SetMapMode(MapMode::Anisotropic);
    dc.SetWindowExt(3, 3);
    dc.SetViewportExt(2, 2);
    EXPECT_EQ(dc.LogicalToDevice(Point{1, 2}), (Point{1, 1}));  // 0.67 → 1, 1.33 → 1
    EXPECT_EQ(dc.LogicalToDevice(Point{-1, -2}), (Point{-1, -1}));
    EXPECT_EQ(MulDiv(3, 1, 2), 2);
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
    EXPECT_EQ(MulDiv(5, 1, 0), -1);
}

TEST(DeviceContext, ZeroExtentIsRefused) {
    DeviceContext dc;
    dc.SetMapMode(MapMode::Anisotropic);
    dc.SetWindowExt(0, 10);
    EXPECT_EQ(dc.WindowExt(), (Size{1, 1}));
}

TEST(DeviceContext, RestoreBringsBackMappingObjectsAndClip) {
    RecordingSurface surface;
    DeviceContext dc(&surface);
    dc.SelectPen(Pen{PenStyle::Dash, 0, Rgb(1, 2, 3)});
    int level = dc.Save();
    dc.SetMapMode(MapMode::Anisotropic);
    dc.SetWindowExt(10, 10);
    dc.SetViewportOrg(5, 5);
    dc.SelectPen(NullPen());
    dc.SelectBrush(NullBrush());
    dc.IntersectClipRect(0, 0, 10, 10);
    dc.Save();
    dc.SetTextColor(kWhite);
    EXPECT_TRUE(dc.Restore(level));
    EXPECT_EQ(dc.SaveDepth(), 0);
    EXPECT_EQ(dc.GetMapMode(), MapMode::Text);
    EXPECT_EQ(dc.ViewportOrg(), (Point{0, 0}));
    EXPECT_EQ(dc.CurrentPen().style, PenStyle::Dash);
    EXPECT_EQ(dc.CurrentBrush(), Brush{});
    EXPECT_FALSE(dc.ClipBox().has_value());
    EXPECT_EQ(dc.TextColor(), kBlack);
    EXPECT_FALSE(dc.Restore());
}

TEST(DeviceContext, RecordsLinesWithBothCoordinatesAndThePen) {
    RecordingSurface surface;
    DeviceContext dc(&surface);
    dc.SetViewportOrg(50, 40);
    Pen red{PenStyle::Solid, 0, Rgb(255, 0, 0)};
    dc.SelectPen(red);
    dc.MoveTo(1, 2);
    dc.LineTo(3, 4);
    ASSERT_EQ(surface.Primitives().size(), 1u);
    const Primitive& p = surface.Primitives()[0];
    EXPECT_EQ(p.kind, PrimitiveKind::Line);
    EXPECT_EQ(p.logical, (std::vector<Point>{{1, 2}, {3, 4}}));
    EXPECT_EQ(p.device, (std::vector<Point>{{51, 42}, {53, 44}}));
    EXPECT_EQ(p.pen, red);
    EXPECT_EQ(p.penPixels, 1);
    EXPECT_EQ(dc.CurrentPosition(), (Point{3, 4}));
}

TEST(DeviceContext, PenWidthScalesWithTheMapping) {
    RecordingSurface surface;
    DeviceContext dc(&surface);
    dc.SetMapMode(MapMode::Anisotropic);
    dc.SetWindowExt(1000, 1000);
    dc.SetViewportExt(3000, 3000);
    dc.SelectPen(Pen{PenStyle::Solid, 2, kBlack});
    dc.MoveTo(0, 0);
    dc.LineTo(1, 1);
    EXPECT_EQ(surface.Primitives().back().penPixels, 6);
    dc.SelectPen(Pen{PenStyle::Solid, 0, kBlack});
    dc.LineTo(2, 2);
    EXPECT_EQ(surface.Primitives().back().penPixels, 1);
}

TEST(DeviceContext, FontFollowsTheMappingAndMetricsComeBackLogical) {
    RecordingSurface surface;
    DeviceContext dc(&surface);
    dc.SetMapMode(MapMode::Anisotropic);
    dc.SetWindowExt(1, 1);
    dc.SetViewportExt(2, 2);
    dc.SelectFont(Font{"Arial", -50, kWeightBold, false});
    EXPECT_EQ(dc.CurrentDeviceFont().pixelHeight, 100);
    TextMetrics device = FixedFontMetrics().Metrics(dc.CurrentDeviceFont());
    TextMetrics logical = dc.GetTextMetrics();
    EXPECT_EQ(logical.height, MulDiv(device.height, 1, 2));
    EXPECT_EQ(logical.aveCharWidth, MulDiv(device.aveCharWidth, 1, 2));
    dc.SetMapMode(MapMode::Text);  // a logical font: the same selection, now 50 pixels
    EXPECT_EQ(dc.CurrentDeviceFont().pixelHeight, 50);
    dc.TextOut(0, 0, "x");
    EXPECT_EQ(surface.Primitives().back().deviceFont.pixelHeight, 50);
}

struct PointSizeCase {
    const char* name;
    int dpi;
    Font font;
    int pixels;  // on the device, in every mapping
};

class PointSizedText : public ::testing::TestWithParam<PointSizeCase> {};

TEST_P(PointSizedText, KeepsItsSizeWhateverTheMapping) {
    const PointSizeCase& c = GetParam();
    RecordingSurface surface(DeviceCaps{5000, 7000, c.dpi, c.dpi});
    DeviceContext dc(&surface);
    dc.SelectFont(c.font);
    dc.TextOut(0, 0, "x");
    // The live trace's mapping, and a strip of a print-out.
    dc.SetMapMode(MapMode::Anisotropic);
    dc.SetWindowExt(800, 8480);
    dc.SetViewportExt(800, 400);
    dc.TextOut(0, 0, "y");
    dc.SetWindowExt(1000, 6000);
    dc.SetViewportExt(4000, 2600);
    dc.TextOut(0, 0, "z");
    for (const Primitive& p : surface.OfKind(PrimitiveKind::Text))
        EXPECT_EQ(p.deviceFont.pixelHeight, c.pixels) << p.text;
    // Metrics still come back in logical units of the mapping in force.
    const TextMetrics device = FixedFontMetrics().Metrics(dc.CurrentDeviceFont());
    EXPECT_EQ(dc.GetTextMetrics().height, MulDiv(device.height, 6000, 2600));
}

INSTANTIATE_TEST_SUITE_P(
    DeviceContext, PointSizedText,
    ::testing::Values(
        PointSizeCase{"SystemFontOnScreen", 96, SystemFont(), 16},
        PointSizeCase{"SystemFontOnPaper", 600, SystemFont(), 100},
        PointSizeCase{"Arial10OnScreen", 96, Font{"Arial", -13, kWeightNormal, false, 10}, 13},
        PointSizeCase{"Arial9OnPaper", 600, Font{"Arial", -75, kWeightNormal, true, 9}, 75}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FixedFontMetrics, TenPointsOnAScreen) {
    DeviceFont f;
    f.pixelHeight = 13;
    TextMetrics m = FixedFontMetrics().Metrics(f);
    EXPECT_EQ(m.ascent, 12);
    EXPECT_EQ(m.descent, 3);
    EXPECT_EQ(m.height, 15);
    EXPECT_EQ(m.externalLeading, 0);
    EXPECT_EQ(m.aveCharWidth, 6);
    EXPECT_EQ(m.maxCharWidth, 14);
    EXPECT_EQ(FixedFontMetrics().TextWidth(f, "Durée"), 30);  // five code points
}

struct AlignCase {
    const char* name;
    unsigned align;
    Point topLeft;
};

class TextAlignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(TextAlignment, PlacesTheCell) {
    RecordingSurface surface;
    DeviceContext dc(&surface);
    DeviceFont f;
    f.pixelHeight = 13;
    dc.SelectFont(Font{"Arial", -13, kWeightNormal, false});
    dc.SetTextAlign(GetParam().align);
    dc.TextOut(100, 50, "abcd");  // 24 pixels wide, 15 high, ascent 12
    const Primitive& p = surface.Primitives().back();
    EXPECT_EQ(p.device[0], GetParam().topLeft);
    EXPECT_EQ(p.logical[0], (Point{100, 50}));
    EXPECT_EQ(p.box.Width(), 24);
}

INSTANTIATE_TEST_SUITE_P(
    DeviceContext, TextAlignment,
    ::testing::Values(AlignCase{"LeftTop", kAlignLeft | kAlignTop, {100, 50}},
                      AlignCase{"CenterTop", kAlignCenter | kAlignTop, {88, 50}},
                      AlignCase{"RightBaseline", kAlignRight | kAlignBaseline, {76, 38}},
                      AlignCase{"LeftBottom", kAlignLeft | kAlignBottom, {100, 35}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceContext, DrawTextCentresAndClipsToItsRectangle) {
    RecordingSurface surface;
    DeviceContext dc(&surface);
    dc.SelectFont(Font{"Arial", -13, kWeightNormal, false});
    Rect r{10, 20, 110, 40};
    int h = dc.DrawText("abcd", r, kFormatCenter);
    EXPECT_EQ(h, 15);
    const Primitive& p = surface.Primitives().back();
    EXPECT_EQ(p.device[0], (Point{48, 20}));
    ASSERT_TRUE(p.textClip.has_value());
    EXPECT_EQ(*p.textClip, (Rect{10, 20, 110, 40}));
}

TEST(DeviceContext, DrawTextLinesAndSingleLineVerticalCentre) {
    RecordingSurface surface;
    DeviceContext dc(&surface);
    dc.SelectFont(Font{"Arial", -13, kWeightNormal, false});
    Rect r{0, 0, 200, 100};
    EXPECT_EQ(dc.DrawText("ab\r\ncd", r, kFormatLeft), 30);
    EXPECT_EQ(surface.Texts(), (std::vector<std::string>{"ab", "cd"}));
    surface.Clear();
    dc.DrawText("ab\ncd", r, kFormatSingleLine | kFormatVCenter | kFormatRight | kFormatNoClip);
    ASSERT_EQ(surface.Texts(), (std::vector<std::string>{"abcd"}));
    EXPECT_EQ(surface.Primitives()[0].device[0], (Point{176, 42}));
    EXPECT_FALSE(surface.Primitives()[0].textClip.has_value());
    Rect calc{0, 0, 0, 0};
    surface.Clear();
    dc.DrawText("abc\nabcdef", calc, kFormatCalcRect);
    EXPECT_TRUE(surface.Primitives().empty());
    EXPECT_EQ(calc, (Rect{0, 0, 36, 30}));
}

TEST(DeviceContext, WordBreakWrapsAtBlanks) {
    RecordingSurface surface;
    DeviceContext dc(&surface);
    dc.SelectFont(Font{"Arial", -13, kWeightNormal, false});
    Rect r{0, 0, 60, 100};  // ten characters
    dc.DrawText("aaaa bbbb cccc", r, kFormatWordBreak);
    EXPECT_EQ(surface.Texts(), (std::vector<std::string>{"aaaa bbbb", "cccc"}));
}

TEST(DeviceContext, ClipIsDeviceAndTravelsWithEveryPrimitive) {
    RecordingSurface surface;
    DeviceContext dc(&surface);
    dc.SetViewportOrg(50, 40);
    dc.IntersectClipRect(0, 0, 100, 100);
    dc.IntersectClipRect(20, -10, 200, 50);
    dc.Rectangle(0, 0, 5, 5);
    ASSERT_TRUE(surface.Primitives().back().clip.has_value());
    EXPECT_EQ(*surface.Primitives().back().clip, (Rect{70, 40, 150, 90}));
    dc.SelectClipRect(nullptr);
    dc.FillRect(Rect{0, 0, 5, 5}, LightGrayBrush());
    EXPECT_FALSE(surface.Primitives().back().clip.has_value());
    EXPECT_EQ(surface.Primitives().back().brush, LightGrayBrush());
    EXPECT_EQ(surface.Primitives().back().pen.style, PenStyle::Null);
}

TEST(DeviceContext, WithoutSurfaceNothingBreaks) {
    DeviceContext dc;
    dc.LineTo(5, 5);
    Rect r{0, 0, 10, 10};
    EXPECT_EQ(dc.DrawText("x", r, 0), 0);
    EXPECT_EQ(dc.GetTextMetrics(), TextMetrics{});
}

}  // namespace
}  // namespace zel::display
