#pragma once
// Caloric recordings made by hand: a saw tooth whose slow phases follow a caloric curve, saved
// with its events and compute zones as a recording would be.

#include "caloric/recording.h"
#include "examination/eventlist.h"
#include "examination/testdescriptor.h"
#include "examination/testfiles.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace zel::caloric::testing {

// The slow-phase slope (tracker units per sample) at sample k: peak × (x^2 e^(2(1−x))), x the
// time since the latency over the time to the culmination; scaled by `fixation` between
// eyesOpen and eyesClosed.
struct CurveShape {
    double peak = 5.0;            // units per sample at the culmination, signed
    std::int32_t latency = 1000;  // samples from the start to the first beats
    std::int32_t culmination = 3500;
    std::int32_t eyesOpen = -1, eyesClosed = -1;
    double fixation = 0.3;
};

inline double SlopeAt(const CurveShape& c, std::int32_t k) {
    const double tau = k - c.latency, peak = c.culmination - c.latency;
    if (tau <= 0 || peak <= 0) return 0.0;
    const double x = tau / peak;
    double v = c.peak * x * x * std::exp(2.0 * (1.0 - x));
    if (k >= c.eyesOpen && k < c.eyesClosed) v *= c.fixation;
    return v;
}

// Slow phases of 15 samples, fast phases of 3 back to the centre; flat where the slope is
// below one unit per sample.
inline std::vector<std::int16_t> Sawtooth(std::int32_t n, const CurveShape& c) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(n), 1500);
    std::int32_t k = 0;
    while (k < n) {
        const double v = SlopeAt(c, k);
        if (std::fabs(v) < 1.2) {
            k += 5;
            continue;
        }
        const double top = 1500 + v * 15;
        for (int j = 0; j <= 15 && k < n; ++j, ++k)
            s[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(std::lround(1500 + v * j));
        for (int j = 1; j <= 3 && k < n; ++j, ++k)
            s[static_cast<std::size_t>(k)] =
                static_cast<std::int16_t>(std::lround(top + (1500 - top) * j / 3.0));
    }
    return s;
}

// Saves one irrigation of n samples with the events given (positions in the saved trace), the
// zones of the sequence, right eye horizontal at `factor` degrees per unit.
inline examination::TestFileStatus SaveIrrigation(const examination::TestLocation& where,
                                                  std::uint32_t irrigation,
                                                  std::vector<std::int16_t> trace,
                                                  const std::vector<examination::EventRecord>& ev,
                                                  const char* sequence, float factor,
                                                  std::uint32_t saveTime) {
    examination::EventList list;
    for (const examination::EventRecord& e : ev) list.AddEvent(e.position, e.type, e.value);
    examination::CaloricTest test(where);
    test.header.signalFlags = examination::kRightEye | examination::kHorizontal;
    test.header.factorRightH = factor;
    test.block.irrigation = irrigation;
    test.block.temperature = irrigation == 3 || irrigation == 4 ? 44 : 30;
    examination::SetFieldText(test.block.sequence, sizeof test.block.sequence, sequence);
    std::vector<std::int16_t> vertical(trace.size(), 1000);
    const std::int32_t n = static_cast<std::int32_t>(trace.size());
    return SaveCaloricRecording(test, list, sequence, trace, vertical, n, std::nullopt, saveTime)
        .status;
}

}  // namespace zel::caloric::testing
