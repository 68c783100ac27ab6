#pragma once
// Resampling a recorded signal into the zoomed trace that a window draws.

#include <cstdint>
#include <span>
#include <vector>

namespace zel::display {

// Fills destination (the display length, sample count × time zoom / 1000) from source; both
// zooms in thousandths. Enlarging repeats each sample and draws a straight line over the
// repeats when the next sample comes; shrinking picks samples. Values scale by
// (position zoom / 10) / 100 in integers, so a position zoom of 25 acts as 20. A display index
// whose source index lies past the source's end takes the last sample; a time zoom of 0 or
// below fills nothing.
void BuildDisplayTrace(std::span<std::int16_t> destination, std::span<const std::int16_t> source,
                       int timeZoom, int positionZoom);

// The display length for a sample count and time zoom.
int DisplayLength(int sampleCount, int timeZoom);

std::vector<std::int16_t> BuildDisplayTrace(std::span<const std::int16_t> source, int timeZoom,
                                            int positionZoom);

}  // namespace zel::display
