#pragma once
// The nystagmus beats of one signal: each a straight slow-phase segment in recorded units
// (sample index, tracker units).

#include "platform/numeric.h"

#include <array>
#include <cstdint>

namespace zel::nystagmus {

// Classification bits of a beat.
enum BeatFlag : std::uint32_t {
    kInZone = 1,
    kHandDrawn = 2,
    kRejected = 4,
    kExcluded = 8,
    kWrongDirection = 16,
    kPhase100 = 256,
    kPhase101 = 512,
    kPhase103 = 1024,
};

struct NystagmusBeat {
    float slope = 0.0f;  // tracker units per sample
    std::uint32_t flags = 0;
    std::int32_t start = 0;
    std::int32_t startValue = 0;
    std::int32_t end = 0;
    std::int32_t endValue = 0;
};

// Fixed capacity so that detection allocates nothing per beat; the beats are parallel arrays
// kept sorted by start.
struct NystagmusList {
    static constexpr int kCapacity = 1024;

    std::int32_t count = 0;
    std::int32_t amplitudeScale = 1000;  // thousandths, for drawing
    std::int32_t timeScale = 1000;       // thousandths, for drawing
    std::array<float, kCapacity> slopes{};
    std::array<std::uint32_t, kCapacity> flags{};
    std::array<std::int32_t, kCapacity> starts{};
    std::array<std::int32_t, kCapacity> startValues{};
    std::array<std::int32_t, kCapacity> ends{};
    std::array<std::int32_t, kCapacity> endValues{};

    NystagmusBeat Beat(int i) const {
        return {slopes[i], flags[i], starts[i], startValues[i], ends[i], endValues[i]};
    }
    void Clear() { count = 0; }
};

enum class AddResult { Added, AddedNan, Full };

// Inserts one beat in start order (ends ordered, a slope of exactly 0.0 replaced by the slope
// through the two ends). A full list drops the beat and reports the overflow; a slope that is
// not a number is reported and kept.
AddResult AddBeat(NystagmusList& list, std::uint32_t flags, float slope, std::int32_t start,
                  std::int32_t startValue, std::int32_t end, std::int32_t endValue);

// As AddBeat, without any report: the caller decides what to tell.
AddResult InsertBeat(NystagmusList& list, std::uint32_t flags, float slope, std::int32_t start,
                     std::int32_t startValue, std::int32_t end, std::int32_t endValue);

void ReportSlopeNan();
void ReportListOverflow();

// Removes beat i, the later beats moving down so that the order is kept.
void RemoveBeat(NystagmusList& list, int i);

using platform::TruncToInt;

}  // namespace zel::nystagmus
