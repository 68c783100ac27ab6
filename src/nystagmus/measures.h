#pragma once
// Classification of detected beats and the measures built on them.

#include "nystagmus/beats.h"

#include <cstdint>
#include <iterator>

namespace zel::nystagmus {

inline constexpr int kSamplesPerSecond = 50;

// Unit conventions: factor in degrees per tracker unit.
inline double SlowPhaseVelocity(float slope, double factor) {
    return static_cast<double>(slope) * kSamplesPerSecond * factor;  // degrees per second
}
inline double BeatAmplitude(std::int32_t startValue, std::int32_t endValue, double factor) {
    const std::int64_t d = std::int64_t{endValue} - startValue;
    return static_cast<double>(d < 0 ? -d : d) * factor;  // degrees
}
inline double SampleSeconds(std::int32_t sampleIndex) {
    return static_cast<double>(sampleIndex) / kSamplesPerSecond;
}

// Compute zones as parallel start/end arrays at a scale in thousandths (a stored position is
// sample index * scale / 1000). Any zone list with count, scale, start and end fits.
struct ZoneView {
    const std::int32_t* starts = nullptr;
    const std::int32_t* ends = nullptr;
    std::int32_t count = 0;
    std::int32_t scale = 1000;
};

template <class Zones>
ZoneView ViewOf(const Zones& z) {
    // A count read from a damaged file never reaches past the arrays.
    const auto cap = static_cast<std::int32_t>(std::size(z.start));
    const std::int32_t n = z.count < 0 ? 0 : (z.count > cap ? cap : z.count);
    return {std::data(z.start), std::data(z.end), n, z.scale};
}

// Bit 1 on the beats whose two ends lie in one zone, bounds included; cleared on the others.
void MarkZoneBeats(NystagmusList& list, const ZoneView& zones);

// Bit 8 on each inner beat whose direction differs from both neighbours', unless hand-drawn;
// only for lists of 5 beats or more.
void MarkIsolatedBeats(NystagmusList& list);

// Bit 16 on the beats against the expected sign (+1 or -1), unless they carry bit 8.
void MarkWrongDirection(NystagmusList& list, int expectedSign);

// Bit 8 on every beat that starts before the position.
void ExcludeBefore(NystagmusList& list, std::int32_t position);

// The first beat whose box holds (position, value): a hand-drawn one is removed, any other has
// its rejected bit toggled. Returns the index affected, or -1.
int ToggleBeatAt(NystagmusList& list, std::int32_t position, std::int32_t value);

// Beats per `unit` seconds from the intervals between consecutive beats; 0 when it cannot be
// told.
float EstimateBeatFrequency(const std::int32_t* starts, const std::int32_t* ends,
                            std::int32_t count, std::int32_t unit);

// The beats a measure counts over one time window, and their means.
struct WindowMeasures {
    std::int32_t beats = 0;
    double velocity = 0.0;   // mean slow-phase velocity, degrees per second
    double amplitude = 0.0;  // mean amplitude, degrees
    float frequency = 0.0f;  // beats per `unit` seconds
};

inline constexpr std::uint32_t kUsualExclusions = kRejected | kExcluded | kWrongDirection;

// Counts the beats in a compute zone that carry none of the `excluded` bits, all of the
// `required` ones, and start in [from, to], bounds included; factor in degrees per tracker
// unit. A window without such a beat measures 0 everywhere.
WindowMeasures MeasureWindow(const NystagmusList& list, std::int32_t from, std::int32_t to,
                             float factor, std::int32_t unit,
                             std::uint32_t excluded = kUsualExclusions, std::uint32_t required = 0);

}  // namespace zel::nystagmus
