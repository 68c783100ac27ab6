#include "printing/tracestrips.h"

#include "display/graph.h"

#include <algorithm>

namespace zel::printing {

StripScale ChooseStripScale(float degreesPerUnit, int signalRange, int stripPixels) {
    StripScale best;
    if (!(degreesPerUnit > 0.0f) || signalRange <= 0 || stripPixels <= 0) return best;
    for (int degrees : {1, 2, 5, 10, 20, 50, 100}) {
        const double units = degrees / static_cast<double>(degreesPerUnit);
        const int pixels = static_cast<int>(units * stripPixels / signalRange + 0.5);
        if (pixels > stripPixels * 2 / 5) break;
        best = StripScale{degrees, pixels};
    }
    return best;
}

namespace {

// The ruler and the scale bar of one half page, in printer pixels of the page.
void DrawStripScales(PrintPage& page, int strips, int firstCount, int lastCount, int signalRange,
                     float degreesPerUnit) {
    display::DeviceContext& dc = page.dc;
    const int left = ZoneLeft(page, -1), top = ZoneTop(page, -1);
    const int width = ZoneWidth(page, -1), stripPixels = ZoneHeight(page, -1) / 2;
    const int px = std::max(1, display::ScreenPixels(dc, 1));
    const display::Pen ruler{display::PenStyle::Solid, px, display::SharedPens().gray.color};
    for (int s = 0; s < strips; ++s) {
        const int count = s + 1 == strips ? lastCount : firstCount;
        // 1000 samples span the zone's width: a time zoom of the width in thousandths. The
        // ruler runs to the strip's last sample, a tick at each end of whole seconds.
        const int stripTop = top + s * stripPixels + display::ScreenPixels(dc, 10);
        display::DrawTimeRuler(dc, left, stripTop, left + display::MulDiv(width, count, 1000) + 1,
                               stripTop + stripPixels, width, &ruler);
    }
    const StripScale scale = ChooseStripScale(degreesPerUnit, signalRange, stripPixels);
    if (scale.degrees == 0) return;
    const int x = left + width - display::ScreenPixels(dc, 24);
    const int y2 = top + stripPixels - display::ScreenPixels(dc, 14);
    const int y1 = y2 - scale.pixels - display::ScreenPixels(dc, 10);
    display::DrawScaleBar(dc, x, y1, x, y2, scale.degrees, "°");
}

}  // namespace

void PrintTraceStrips(PrintPage& page, std::span<const std::int16_t> signal, int sampleCount,
                      int signalRange, const std::string& title, const std::string& line1,
                      const std::string& line2, float degreesPerUnit) {
    const int n = std::clamp(sampleCount, 0, static_cast<int>(signal.size()));
    // Twice the range is the window's height and a strip's base adds to each sample: a range
    // beyond what 16-bit samples span would overflow them.
    signalRange = std::clamp(signalRange, 1, kMaxSignalRange);
    display::DeviceContext& dc = page.dc;
    for (int p = 0; p <= n / 2000; ++p) {
        NextHalfPage(page);
        PrintTitleBlock(page, title, line1, line2);
        SelectZone(page, page.pageState == kUpperHalf ? 2 : 4);
        dc.SetMapMode(display::MapMode::Anisotropic);
        dc.SetWindowExt(1000, 2 * signalRange);
        dc.SetWindowOrg(0, 0);
        dc.SetViewportExt(ZoneWidth(page, -1), ZoneHeight(page, -1));
        display::SelectNewPen(dc, 1, display::PenStyle::Solid, display::kBlack);
        const int remaining = n - 2000 * p;
        const int strips = remaining >= 1000 ? 2 : 1;
        for (int s = 0; s < strips; ++s) {
            const int first = 2000 * p + 1000 * s;
            const int count = std::min(1000, n - first);
            const int base = s * signalRange;
            for (int k = 0; k + 1 < count; ++k)
                display::DrawLine(dc, k, base + signal[static_cast<std::size_t>(first + k)], k + 1,
                                  base + signal[static_cast<std::size_t>(first + k + 1)]);
        }
        display::ReleasePen(dc);
        // A half page whose strips are empty (the count a multiple of 2000) has no scales.
        if (remaining > 0)
            DrawStripScales(page, strips, std::min(1000, remaining),
                            std::min(1000, remaining - 1000 * (strips - 1)), signalRange,
                            degreesPerUnit);
    }
}

}  // namespace zel::printing
