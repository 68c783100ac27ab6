#pragma once
// The strip print-out of a whole recording: 1000 samples per strip width, two strips per half
// page.

#include "printing/printpage.h"

#include <cstdint>
#include <span>
#include <string>

namespace zel::printing {

inline constexpr int kMaxSignalRange = 1 << 20;

// signal holds at least sampleCount values; a shorter span prints what it holds. signalRange is
// taken within 1 to kMaxSignalRange. Each strip carries a time ruler (one tick a second) along
// its top; with the signal's calibration factor (degrees per tracker unit, 0 when it has none)
// the first strip of each half page carries a scale bar of a round number of degrees at its
// right end.
void PrintTraceStrips(PrintPage& page, std::span<const std::int16_t> signal, int sampleCount,
                      int signalRange, const std::string& title, const std::string& line1,
                      const std::string& line2, float degreesPerUnit = 0.0f);

// The scale bar of a strip: the largest of 1, 2, 5, 10, 20, 50, 100 degrees whose bar takes at
// most 40 % of the strip's height, and that height in device pixels; 0 degrees when none fits
// or the factor is unknown.
struct StripScale {
    int degrees = 0;
    int pixels = 0;
};
StripScale ChooseStripScale(float degreesPerUnit, int signalRange, int stripPixels);

}  // namespace zel::printing
