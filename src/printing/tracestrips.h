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
// taken within 1 to kMaxSignalRange.
void PrintTraceStrips(PrintPage& page, std::span<const std::int16_t> signal, int sampleCount,
                      int signalRange, const std::string& title, const std::string& line1,
                      const std::string& line2);

}  // namespace zel::printing
