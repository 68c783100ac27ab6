#include "results/traceview.h"

#include "core/commandids.h"
#include "core/commands.h"
#include "display/graph.h"
#include "display/trace.h"
#include "nystagmus/beats.h"

#include <algorithm>
#include <cstdio>

namespace zel::results {

using display::DeviceContext;
using display::Point;
using display::Rect;

int ScrollState::MaxPosition() const {
    // The last position shows the page ending at the maximum.
    const int last = maximum - std::max(page, 0);
    return std::max(last, minimum);
}

std::optional<ZoomCommand> FindZoomCommand(std::uint32_t id) {
    using namespace core;
    static const ZoomCommand kTable[] = {
        {kCmdTimeZoom25, 250, {}},       {kCmdTimeZoom50, 500, {}},
        {kCmdTimeZoom100, 1000, {}},     {kCmdTimeZoom200, 2000, {}},
        {kCmdTimeZoomFit, kFit, {}},     {kCmdPositionZoom1, {}, 10},
        {kCmdPositionZoom2, {}, 20},     {kCmdPositionZoom4, {}, 40},
        {kCmdPositionZoom8, {}, 80},     {kCmdPositionZoom10, {}, 100},
        {kCmdPositionZoom20, {}, 200},   {kCmdPositionZoom50, {}, 500},
        {kCmdPositionZoomFit, {}, kFit}, {kCmdZoomFit, kFit, kFit},
        {kCmdZoom25, 250, 25},           {kCmdZoom50, 500, 50},
        {kCmdZoom100, 1000, 100},        {kCmdZoom150, 1500, 150},
        {kCmdZoom200, 2000, 200},
    };
    for (const ZoomCommand& c : kTable)
        if (c.id == core::CommandId(id)) return c;
    return std::nullopt;
}

int FitTimeZoom(const TraceView& v, int sampleCount) {
    if (sampleCount <= 0) return v.timeZoom;
    const long long z = static_cast<long long>(v.PlotWidth()) * 1000 / sampleCount;
    return static_cast<int>(std::clamp<long long>(z, 1, 1'000'000));
}

int FitPositionZoom(const TraceView& v, int signalRange) {
    if (signalRange <= 0) return v.positionZoom;
    const long long z = static_cast<long long>(v.PlotHeight()) * 1000 / signalRange;
    return static_cast<int>(std::clamp<long long>(z, 1, 1'000'000));
}

void RebuildDisplay(TraceView& v, const TraceSource& src) {
    const int n = static_cast<int>(src.signal.size());
    v.displayLength = display::DisplayLength(n, v.timeZoom);
    v.displayHeight =
        static_cast<int>(static_cast<long long>(src.signalRange) * v.positionZoom / 1000);
    v.display = display::BuildDisplayTrace(src.signal, v.timeZoom, v.positionZoom);
    if (src.beats) {
        src.beats->amplitudeScale = v.positionZoom;
        src.beats->timeScale = v.timeZoom;
    }
    if (src.zones) examination::RescaleZones(*src.zones, v.timeZoom);
}

void SetTimeZoom(TraceView& v, const TraceSource& src, int zoom) {
    v.timeZoom =
        zoom == kFit ? FitTimeZoom(v, static_cast<int>(src.signal.size())) : std::max(zoom, 1);
    RebuildDisplay(v, src);
}

void SetPositionZoom(TraceView& v, const TraceSource& src, int zoom) {
    v.positionZoom = zoom == kFit ? FitPositionZoom(v, src.signalRange) : std::max(zoom, 1);
    RebuildDisplay(v, src);
}

void ResetScrolling(TraceView& v, int clientWidth, int clientHeight) {
    v.clientWidth = clientWidth;
    v.clientHeight = clientHeight;
    v.h = {0, v.displayLength, std::max(v.PlotWidth(), 0), 0};
    v.v = {0, v.displayHeight, std::max(v.PlotHeight(), 0), 0};
}

int ScrollTo(ScrollState& s, int position) {
    const int old = s.position;
    s.position = std::clamp(position, s.minimum, s.MaxPosition());
    return s.position - old;
}

int ScrollRequest(const ScrollState& s, ScrollCode code, bool horizontal, int thumb) {
    const int page = horizontal ? kPageScrollH : kPageScrollV;
    switch (code) {
        case ScrollCode::LineLeft:
            return s.position - kLineScroll;
        case ScrollCode::LineRight:
            return s.position + kLineScroll;
        case ScrollCode::PageLeft:
            return s.position - page;
        case ScrollCode::PageRight:
            return s.position + page;
        case ScrollCode::Thumb:
            return thumb;
    }
    return s.position;
}

Point ClientToDisplay(const TraceView& v, Point c) {
    return {c.x - v.marginX + v.h.position, c.y - v.marginY + v.v.position};
}

Point DisplayToClient(const TraceView& v, Point p) {
    return {p.x - v.h.position + v.marginX, p.y - v.v.position + v.marginY};
}

Point DisplayToRecording(const TraceView& v, Point p) {
    return {static_cast<int>(static_cast<long long>(p.x) * 1000 / std::max(v.timeZoom, 1)),
            static_cast<int>(static_cast<long long>(p.y) * 1000 / std::max(v.positionZoom, 1))};
}

Point RecordingToDisplay(const TraceView& v, Point r) {
    // As the display trace scales its values: by (zoom / 10) / 100.
    return {static_cast<int>(static_cast<long long>(r.x) * v.timeZoom / 1000),
            static_cast<int>(static_cast<long long>(r.y) * (v.positionZoom / 10) / 100)};
}

double DisplaySeconds(const TraceView& v, int x) {
    return x * 20.0 / std::max(v.timeZoom, 1);
}

int ScaleBarValue(const TraceView& v, float factor) {
    const double value = static_cast<double>(v.clientHeight / 2 - v.marginY) * 1000.0 *
                         static_cast<double>(factor) / std::max(v.positionZoom, 1);
    return static_cast<int>(value);
}

void PrepareContext(DeviceContext& dc, const TraceView& v) {
    dc.SetMapMode(display::MapMode::Text);
    dc.SetWindowOrg(v.h.position, v.v.position);
    dc.SetViewportOrg(v.marginX, v.marginY);
    dc.SelectPen(display::SharedPens().blue);
}

namespace {

void DrawTrace(DeviceContext& dc, const TraceView& v, const Rect& repaintClient) {
    if (v.display.empty()) return;
    const Rect logical = dc.DeviceToLogical(repaintClient);
    const int last = static_cast<int>(v.display.size()) - 1;
    const int from = std::clamp(logical.left - 1, 0, last);
    const int to = std::clamp(logical.right, 0, last);  // right is exclusive: one past the area
    std::vector<Point> points;
    points.reserve(static_cast<std::size_t>(to - from + 1));
    for (int i = from; i <= to; ++i) points.push_back({i, v.display[static_cast<std::size_t>(i)]});
    dc.SelectPen(display::SharedPens().blue);
    if (points.size() == 1) points.push_back(points.front());
    dc.Polyline(points);
}

void PaintMargins(DeviceContext& dc, const TraceView& v) {
    const display::Brush gray = display::GrayBrush();
    const int w = v.clientWidth, h = v.clientHeight;
    dc.FillRect({0, 0, w, v.marginY}, gray);
    dc.FillRect({0, h - v.marginY, w, h}, gray);
    dc.FillRect({0, v.marginY, v.marginX, h - v.marginY}, gray);
    dc.FillRect({w - v.marginX, v.marginY, w, h - v.marginY}, gray);
}

std::string Seconds(double s, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, s);
    return text;
}

}  // namespace

void PaintTraceWindow(DeviceContext& dc, const TracePaint& paint, const Rect& repaintClient) {
    const TraceView& v = *paint.view;
    dc.Save();
    const Rect plot = v.PlotRect();
    dc.SelectClipRect(&plot);
    DrawTrace(dc, v, display::Intersect(repaintClient, plot));
    if (paint.overlays) paint.overlays(dc);
    if (paint.zones)
        display::DrawZoneFrames(dc, *paint.zones, v.bandHeight, v.displayHeight - v.bandHeight);
    dc.SelectClipRect(nullptr);

    // Everything below is in device pixels of the client area.
    dc.SetWindowOrg(0, 0);
    dc.SetViewportOrg(0, 0);
    PaintMargins(dc, v);
    display::DrawTimeRuler(dc, plot.left, plot.top, plot.right, plot.bottom, v.timeZoom);

    display::SelectArialFont(dc, 10, false, false);
    dc.SetBkMode(display::BkMode::Transparent);
    dc.SetTextColor(display::Rgb(255, 255, 0));
    const int ascent = dc.GetTextMetrics().ascent;
    const int timeBaseline = v.marginY / 2 + 4;
    dc.SetTextAlign(display::kAlignLeft | display::kAlignTop);
    dc.TextOut(plot.left, timeBaseline - ascent,
               Seconds(DisplaySeconds(v, v.h.position), "%.1f  "));
    dc.SetTextAlign(display::kAlignRight | display::kAlignTop);
    dc.TextOut(plot.right, timeBaseline - ascent,
               Seconds(DisplaySeconds(v, v.h.position + v.PlotWidth()), "  %.1f"));
    dc.SetTextAlign(display::kAlignLeft | display::kAlignTop);
    dc.TextOut(plot.left, v.clientHeight - v.marginY / 2 + 2 - ascent, paint.label);
    display::ReleaseFont(dc);

    const int barX = v.clientWidth - v.marginX / 2;
    display::DrawScaleBar(dc, barX, v.marginY, barX, v.clientHeight / 2,
                          ScaleBarValue(v, paint.factor), paint.unit);
    dc.Restore();
}

int DragEdge(const TraceView& v, int clientX) {
    if (clientX <= v.marginX) return -1;
    if (clientX >= v.clientWidth - v.marginX) return 1;
    return 0;
}

}  // namespace zel::results
