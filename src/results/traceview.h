#pragma once
// The state of one trace window: zooms, the display trace built from the analysed signal,
// the two scroll states, margins, and the conversions between client pixels, display units
// and recording units (sample index, tracker units). Pure, so that tests and benchmarks drive
// and paint it without a window.

#include "display/devicecontext.h"
#include "examination/zonelist.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zel::nystagmus {
struct NystagmusList;
}

namespace zel::results {

struct ScrollState {
    int minimum = 0;
    int maximum = 0;
    int page = 0;
    int position = 0;
    // The largest position: a page ending at the maximum.
    int MaxPosition() const;
    // Nothing to scroll: the page shows everything.
    bool Disabled() const { return page >= maximum - minimum; }
};

inline constexpr int kMarginX = 50;
inline constexpr int kMarginY = 40;
inline constexpr int kBandHeight = 20;
inline constexpr int kLineScroll = 1;
inline constexpr int kPageScrollH = 10;
inline constexpr int kPageScrollV = 15;
inline constexpr int kFit = -1;

struct TraceView {
    int timeZoom = 1000;     // thousandths: 1000 shows one sample per display unit
    int positionZoom = 100;  // thousandths of the signal scale
    std::vector<std::int16_t> display;
    int displayLength = 0;
    int displayHeight = 0;
    ScrollState h, v;
    int marginX = kMarginX;
    int marginY = kMarginY;
    int bandHeight = kBandHeight;
    int clientWidth = 0;  // device pixels of the client area (without the scroll bars)
    int clientHeight = 0;
    bool selecting = false;
    bool drawing = false;

    int PlotWidth() const { return clientWidth - 2 * marginX; }
    int PlotHeight() const { return clientHeight - 2 * marginY; }
    display::Rect PlotRect() const {
        return {marginX, marginY, clientWidth - marginX, clientHeight - marginY};
    }
};

// What a trace is drawn from.
struct TraceSource {
    std::span<const std::int16_t> signal;
    int signalRange = 3000;
    examination::ZoneList* zones = nullptr;     // converted to the time zoom
    nystagmus::NystagmusList* beats = nullptr;  // gets the zooms as its display scales
};

// Zoom values of the window menus: the time zoom, the position zoom, or both; kFit fits.
struct ZoomCommand {
    std::uint32_t id;
    std::optional<int> time;
    std::optional<int> position;
};
std::optional<ZoomCommand> FindZoomCommand(std::uint32_t id);

// The fitted zooms: the plot width over the recording, the plot height over the signal range
// (integer division, at least 1 thousandth so that a display is never empty).
int FitTimeZoom(const TraceView& v, int sampleCount);
int FitPositionZoom(const TraceView& v, int signalRange);

// Display length and height, display trace, the beats' display scales, the zones' scale.
void RebuildDisplay(TraceView& v, const TraceSource& source);
// Stores a zoom (kFit fits) and rebuilds; the caller then resizes (ResetScrolling).
void SetTimeZoom(TraceView& v, const TraceSource& source, int zoom);
void SetPositionZoom(TraceView& v, const TraceSource& source, int zoom);

// A client size: both positions back to 0, both scroll states from the plot and display sizes.
void ResetScrolling(TraceView& v, int clientWidth, int clientHeight);
// Sets a position, clamped as a scroll bar clamps it; returns the shift (new − old).
int ScrollTo(ScrollState& s, int position);

enum class ScrollCode { LineLeft, LineRight, PageLeft, PageRight, Thumb };
// The new position a scroll request asks for (before clamping).
int ScrollRequest(const ScrollState& s, ScrollCode code, bool horizontal, int thumb = 0);

// Client pixels to display units (the window origin is the scroll position, the viewport
// origin the margins) and back.
display::Point ClientToDisplay(const TraceView& v, display::Point client);
display::Point DisplayToClient(const TraceView& v, display::Point logical);
// Display units to recording units: x × 1000 / time zoom, y × 1000 / position zoom.
display::Point DisplayToRecording(const TraceView& v, display::Point logical);
display::Point RecordingToDisplay(const TraceView& v, display::Point recording);

// Seconds of a display position: x × 20.0 / time zoom.
double DisplaySeconds(const TraceView& v, int x);
// The scale bar's value: (half the client height − margin y) × 1000 × factor / position zoom.
int ScaleBarValue(const TraceView& v, float factor);

// The own context of a trace window: text mapping, window origin at the scroll positions,
// viewport origin at the margins.
void PrepareContext(display::DeviceContext& dc, const TraceView& v);

// Paints a trace window on a context prepared by PrepareContext: the trace in the repaint
// rectangle (client pixels), the overlays, the zones, then the margins, the time ruler, the
// edge times, the label and the scale bar. overlays draws in display units.
struct TracePaint {
    const TraceView* view = nullptr;
    const examination::ZoneList* zones = nullptr;  // null: the window keeps no zones
    std::string label;
    float factor = 0.0f;
    std::string unit = "°";
    std::function<void(display::DeviceContext&)> overlays;
};
void PaintTraceWindow(display::DeviceContext& dc, const TracePaint& paint,
                      const display::Rect& repaintClient);

// The edge a cursor is at or past while a zone is dragged: -1 left, +1 right, 0 inside.
int DragEdge(const TraceView& v, int clientX);

}  // namespace zel::results
