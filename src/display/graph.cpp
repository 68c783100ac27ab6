#include "display/graph.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <mutex>

namespace zel::display {
namespace {

std::mutex g_fontMutex;
std::optional<Font> g_currentFont;

Pen Cosmetic(Color c, PenStyle style = PenStyle::Solid) {
    return Pen{style, 0, c};
}

}  // namespace

void CreateSharedPens() {
    (void)SharedPens();
}

const SharedPenSet& SharedPens() {
    static const SharedPenSet pens{Cosmetic(Rgb(255, 0, 0)),
                                   Cosmetic(Rgb(0, 0, 255)),
                                   Cosmetic(Rgb(255, 255, 0)),
                                   Cosmetic(Rgb(255, 128, 0)),
                                   Cosmetic(Rgb(0, 255, 0)),
                                   Cosmetic(Rgb(128, 128, 128)),
                                   Cosmetic(Rgb(255, 0, 255)),
                                   Cosmetic(Rgb(0, 255, 255)),
                                   Cosmetic(Rgb(255, 0, 0), PenStyle::Dash),
                                   Cosmetic(Rgb(255, 0, 0), PenStyle::Dot)};
    return pens;
}

Font SelectArialFont(DeviceContext& dc, int sizePoints, bool bold, bool italic) {
    dc.Save();
    dc.SetWindowOrg(0, 0);
    dc.SetViewportOrg(0, 0);
    int deviceHeight = MulDiv(sizePoints, dc.Caps().logPixelsY, 72);
    Point logical = dc.DeviceToLogical(Point{0, deviceHeight});
    dc.Restore();
    Font f{"Arial", -logical.y, bold ? kWeightBold : kWeightNormal, italic, sizePoints};
    {
        std::lock_guard<std::mutex> lock(g_fontMutex);
        g_currentFont = f;
    }
    dc.SelectFont(f);
    return f;
}

void ReleaseFont(DeviceContext& dc) {
    dc.SelectFont(SystemFont());
}

std::optional<Font> CurrentArialFont() {
    std::lock_guard<std::mutex> lock(g_fontMutex);
    return g_currentFont;
}

void ResetCurrentArialFont() {
    std::lock_guard<std::mutex> lock(g_fontMutex);
    g_currentFont.reset();
}

void SelectNewPen(DeviceContext& dc, int width, PenStyle style, Color color) {
    dc.SelectPen(Pen{style, width, color});
}

void ReleasePen(DeviceContext& dc) {
    dc.SelectPen(SharedPens().red);
}

int LineHeight(const DeviceContext& dc) {
    TextMetrics tm = dc.GetTextMetrics();
    return tm.height + tm.externalLeading;
}

void DrawLine(DeviceContext& dc, int x1, int y1, int x2, int y2) {
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
}

void DrawFrame(DeviceContext& dc, int left, int top, int right, int bottom) {
    dc.Rectangle(left, top, right, bottom);
}

bool InRange(int value, int a, int b) {
    return a <= b ? (a <= value && value <= b) : (b <= value && value <= a);
}

Size TextGridCell(const DeviceContext& dc) {
    TextMetrics tm = dc.GetTextMetrics();
    return Size{(tm.maxCharWidth + tm.aveCharWidth) / 2 + 2, tm.height + tm.externalLeading + 2};
}

void DrawTextCell(DeviceContext& dc, std::string_view text, int column, int row, Color textColor,
                  int columns, unsigned format) {
    Size cell = TextGridCell(dc);
    Brush oldBrush = dc.SelectBrush(LightGrayBrush());
    Pen oldPen = dc.SelectPen(NullPen());
    dc.SetBkMode(BkMode::Transparent);
    dc.SetTextColor(textColor);
    Rect r{column * cell.cx, row * cell.cy, (column + columns) * cell.cx, (row + 1) * cell.cy};
    r = Inflated(r, -1, -1);
    dc.Rectangle(r.left, r.top, r.right, r.bottom);
    r = Offset(r, 0, -1);
    dc.DrawText(text, r, format);
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
}

std::string FormatFixed(double value, int decimals) {
    if (decimals < 0 || decimals > 2) decimals = 0;
    std::array<char, 400> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed,
                             decimals);
    if (res.ec != std::errc()) return std::string();
    return std::string(buf.data(), res.ptr);
}

void DrawNumberCell(DeviceContext& dc, double value, int decimals, int column, int row,
                    Color textColor, int columns, unsigned format) {
    DrawTextCell(dc, FormatFixed(value, decimals), column, row, textColor, columns, format);
}

int ScreenPixels(const DeviceContext& dc, int n) {
    return MulDiv(n, dc.Caps().logPixelsY, 96);
}

void DrawTimeRuler(DeviceContext& dc, int left, int top, int right, int bottom, int timeZoom,
                   const Pen* pen) {
    (void)bottom;
    dc.Save();
    dc.SetMapMode(MapMode::Text);
    dc.SetWindowOrg(0, 0);
    dc.SetViewportOrg(0, 0);
    dc.SelectPen(pen ? *pen : SharedPens().yellow);
    const int near = ScreenPixels(dc, 4), far = ScreenPixels(dc, 9);
    // Below 20 thousandths a second is less than a pixel: ticks one pixel apart, never a
    // step of 0 that would never reach the right edge.
    int step = static_cast<int>(static_cast<std::int64_t>(timeZoom) * 50 / 1000);
    if (step < 1) step = 1;
    for (int x = left; x < right; x += step) DrawLine(dc, x, top - near, x, top - far);
    dc.Restore();
}

void DrawScaleBar(DeviceContext& dc, int x1, int y1, int x2, int y2, int value,
                  std::string_view unit) {
    dc.Save();
    // The bounds are device pixels whatever mapping the caller left in place.
    dc.SetMapMode(MapMode::Text);
    dc.SetWindowOrg(0, 0);
    dc.SetViewportOrg(0, 0);
    // Offsets in pixels of a screen, as many on paper as the text's points take there.
    auto px = [&dc](int n) { return ScreenPixels(dc, n); };
    dc.SelectPen(NullPen());
    dc.SelectBrush(LightGrayBrush());
    dc.Rectangle(x1 - px(9), y1 + px(1), x2 + px(10), y2 + px(10));
    dc.SelectPen(SharedPens().red);
    DrawLine(dc, x1, y1 + px(10), x2, y2);
    DrawLine(dc, x1 - px(3), y1 + px(10), x1 + px(3), y1 + px(10));
    DrawLine(dc, x1 - px(3), y2, x1 + px(3), y2);
    SelectArialFont(dc, 10, false, false);
    dc.SetTextAlign(kAlignCenter | kAlignTop);
    dc.SetBkMode(BkMode::Opaque);
    dc.SetTextColor(Rgb(255, 0, 0));
    dc.SetBkColor(kLightGray);
    int mid = (y1 + px(10) + y2) >> 1;
    dc.TextOut(x1, mid - px(12), std::to_string(value));
    dc.TextOut(x1, mid + px(5), unit);
    ReleaseFont(dc);
    dc.Restore();
}

void DrawMarker(DeviceContext& dc, int x, int y, int halfSize, Color fill, int frameWidth) {
    dc.Save();
    Point p = dc.LogicalToDevice(Point{x, y});
    dc.SetMapMode(MapMode::Text);
    // Both origins go to 0: with a scrolled window origin left in place the square would land
    // away from the converted point.
    dc.SetViewportOrg(0, 0);
    dc.SetWindowOrg(0, 0);
    dc.SelectBrush(SolidBrush(fill));
    dc.SelectPen(Pen{PenStyle::Solid, frameWidth, kLightGray});
    dc.Rectangle(p.x - halfSize, p.y - halfSize, p.x + halfSize, p.y + halfSize);
    dc.SelectPen(SharedPens().red);
    dc.SelectBrush(HollowBrush());
    dc.Restore();
}

void DrawZoneFrames(DeviceContext& dc, const examination::ZoneList& zones, int y1, int y2) {
    Brush oldBrush = dc.SelectBrush(HollowBrush());
    Pen oldPen = dc.SelectPen(SharedPens().red);
    for (int i = 0; i < zones.count && i < examination::kMaxZones; ++i)
        dc.Rectangle(zones.start[i], y1, zones.end[i], y2);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

void DrawZoneLines(DeviceContext& dc, const examination::ZoneList& zones, int y, int scale) {
    Pen oldPen = dc.SelectPen(SharedPens().red);
    // Converted on a copy: a round trip through scale 1000 truncates, and drawing must not
    // move the operator's zones.
    examination::ZoneList samples = zones;
    examination::RescaleZones(samples, 1000);
    for (int i = 0; i < samples.count && i < examination::kMaxZones; ++i) {
        int a = static_cast<int>(static_cast<std::int64_t>(samples.start[i]) * scale / 1000);
        int b = static_cast<int>(static_cast<std::int64_t>(samples.end[i]) * scale / 1000);
        DrawLine(dc, a, y, b, y);
    }
    dc.SelectPen(oldPen);
}

}  // namespace zel::display
