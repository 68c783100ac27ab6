#include "nystagmus/drawbeats.h"

#include "nystagmus/measures.h"

namespace zel::nystagmus {

using display::Pen;
using display::PenStyle;
using display::Rgb;

namespace {

// Width 0 is the thin pen: one device pixel whatever the mapping.
Pen Solid(int width, display::Color c) {
    return Pen{PenStyle::Solid, width, c};
}

int Scaled(std::int32_t v, std::int32_t scale) {
    return static_cast<int>(static_cast<std::int64_t>(v) * scale / 1000);
}

}  // namespace

Pen BeatPen(std::uint32_t flags) {
    Pen pen = (flags & kInZone) ? Solid(2, Rgb(255, 255, 0)) : Solid(0, display::kBlack);
    if (flags & kHandDrawn) pen = Solid(2, Rgb(255, 0, 0));
    if (flags & kRejected) pen = Solid(0, Rgb(96, 96, 96));
    if (flags & kExcluded) pen = Solid(0, Rgb(128, 128, 128));
    if (flags & kWrongDirection) pen = Pen{PenStyle::Dot, 2, display::kWhite};
    return pen;
}

Pen BeatVelocityPen(std::uint32_t flags) {
    Pen pen = (flags & kInZone) ? Solid(0, Rgb(255, 255, 0)) : Solid(0, Rgb(128, 128, 128));
    if (flags & kHandDrawn) pen = Solid(0, Rgb(255, 0, 0));
    if (flags & kRejected) pen = Solid(0, display::kBlack);
    if (flags & kExcluded) pen = Solid(0, Rgb(128, 128, 128));
    if (flags & kWrongDirection) pen = Solid(0, display::kWhite);
    return pen;
}

void DrawBeats(const NystagmusList& list, display::DeviceContext& dc, int offset) {
    const Pen old = dc.CurrentPen();
    for (int i = 0; i < list.count; ++i) {
        dc.SelectPen(BeatPen(list.flags[i]));
        dc.MoveTo(Scaled(list.starts[i], list.timeScale),
                  offset + Scaled(list.startValues[i], list.amplitudeScale));
        dc.LineTo(Scaled(list.ends[i], list.timeScale),
                  offset + Scaled(list.endValues[i], list.amplitudeScale));
    }
    dc.SelectPen(old);
}

void DrawBeatVelocities(const NystagmusList& list, display::DeviceContext& dc, int offset,
                        float factor) {
    const Pen old = dc.CurrentPen();
    for (int i = 0; i < list.count; ++i) {
        // Degrees per second in the velocity zoom (thousandths), truncated toward zero.
        const double v = SlowPhaseVelocity(list.slopes[i], factor) * list.amplitudeScale / 1000;
        const int y = offset + TruncToInt(v);
        dc.SelectPen(BeatVelocityPen(list.flags[i]));
        dc.MoveTo(Scaled(list.starts[i], list.timeScale), y);
        dc.LineTo(Scaled(list.ends[i], list.timeScale), y);
    }
    dc.SelectPen(old);
}

}  // namespace zel::nystagmus
