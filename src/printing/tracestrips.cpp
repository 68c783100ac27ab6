#include "printing/tracestrips.h"

#include "display/graph.h"

#include <algorithm>

namespace zel::printing {

void PrintTraceStrips(PrintPage& page, std::span<const std::int16_t> signal, int sampleCount,
                      int signalRange, const std::string& title, const std::string& line1,
                      const std::string& line2) {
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
    }
}

}  // namespace zel::printing
