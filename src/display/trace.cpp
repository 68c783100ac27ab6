#include "display/trace.h"

#include <algorithm>

namespace zel::display {

int DisplayLength(int sampleCount, int timeZoom) {
    if (sampleCount <= 0 || timeZoom <= 0) return 0;
    return static_cast<int>(static_cast<std::int64_t>(sampleCount) * timeZoom / 1000);
}

void BuildDisplayTrace(std::span<std::int16_t> destination, std::span<const std::int16_t> source,
                       int timeZoom, int positionZoom) {
    if (timeZoom <= 0 || source.empty()) return;
    const int c = positionZoom / 10;
    const int n = static_cast<int>(destination.size());
    const std::int64_t last = static_cast<std::int64_t>(source.size()) - 1;
    auto at = [&](std::int64_t j) -> int {
        return source[static_cast<std::size_t>(std::min(j, last))];
    };
    auto scaled = [c](int v) { return static_cast<std::int16_t>(v * c / 100); };

    std::int64_t runIndex = -1;  // source index of the current run
    int runStart = 0;            // display index where it began
    for (int i = 0; i < n; ++i) {
        std::int64_t j = static_cast<std::int64_t>(i) * 1000 / timeZoom;
        if (j != runIndex) {
            int m =
                i - runStart - 1;  // repeats of the previous index, all of its run but the first
            if (runIndex >= 0 && m > 0) {
                int a = at(j - 1), b = at(j);
                for (int r = 0; r < m; ++r)
                    destination[static_cast<std::size_t>(i - m + r)] =
                        scaled(a + (r + 1) * (b - a) / (m + 1));
            }
            runIndex = j;
            runStart = i;
        }
        destination[static_cast<std::size_t>(i)] = scaled(at(j));
    }
}

std::vector<std::int16_t> BuildDisplayTrace(std::span<const std::int16_t> source, int timeZoom,
                                            int positionZoom) {
    std::vector<std::int16_t> out(
        static_cast<std::size_t>(DisplayLength(static_cast<int>(source.size()), timeZoom)));
    BuildDisplayTrace(out, source, timeZoom, positionZoom);
    return out;
}

}  // namespace zel::display
