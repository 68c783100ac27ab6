#pragma once
// Nystagmus beat detection on one recorded position signal.

#include "nystagmus/beats.h"
#include "nystagmus/tolerance.h"

#include <cstdint>

namespace zel::nystagmus {

// Least-squares line through sample[origin + direction * k], k = 0..length, in single
// precision.
struct SegmentFit {
    float r = 0.0f;  // correlation; not a number for a flat segment
    float slope = 0.0f;
    std::int32_t originIndex = 0;
    std::int32_t originValue = 0;
    std::int32_t farIndex = 0;
    std::int32_t farValue = 0;
};

SegmentFit FitSegment(const std::int16_t* samples, std::int32_t origin, std::int32_t length,
                      int direction);

// Clears the list and fills it with the beats of samples[0..n-1] under the settings given.
void DetectNystagmus(const std::int16_t* samples, std::int32_t n, NystagmusList& list,
                     const ToleranceSettings& settings);

// Under the process-wide settings.
void DetectNystagmus(const std::int16_t* samples, std::int32_t n, NystagmusList& list);

// Whether two beats stand for the same slow phase: each one's centre inside the other's box.
bool BeatsMatch(const NystagmusBeat& a, const NystagmusBeat& b);

}  // namespace zel::nystagmus
