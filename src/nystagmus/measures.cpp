#include "nystagmus/measures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace zel::nystagmus {

void MarkZoneBeats(NystagmusList& list, const ZoneView& zones) {
    for (int i = 0; i < list.count; ++i) list.flags[i] &= ~std::uint32_t{kInZone};
    if (zones.scale == 0) return;
    // Sample positions in a local copy: rescaling the caller's list there and back would lose
    // the rounding each time and let zones drift.
    for (int z = 0; z < zones.count; ++z) {
        auto toSamples = [&](std::int32_t v) {
            return static_cast<std::int64_t>(v) * 1000 / zones.scale;
        };
        const std::int64_t u = toSamples(zones.starts[z]), w = toSamples(zones.ends[z]);
        const std::int64_t lo = std::min(u, w), hi = std::max(u, w);
        for (int i = 0; i < list.count; ++i) {
            if (lo <= list.starts[i] && list.starts[i] <= hi && lo <= list.ends[i] &&
                list.ends[i] <= hi)
                list.flags[i] |= kInZone;
        }
    }
}

void MarkIsolatedBeats(NystagmusList& list) {
    if (list.count < 5) return;
    auto positive = [&](int i) { return list.slopes[i] >= 0.0f; };
    for (int i = 1; i + 1 < list.count; ++i) {
        const bool dir = positive(i);
        if (dir != positive(i - 1) && dir != positive(i + 1) && !(list.flags[i] & kHandDrawn))
            list.flags[i] |= kExcluded;
    }
}

void MarkWrongDirection(NystagmusList& list, int expectedSign) {
    for (int i = 0; i < list.count; ++i) {
        if (list.flags[i] & kExcluded) continue;
        const float s = list.slopes[i];
        if ((expectedSign > 0 && s < 0.0f) || (expectedSign < 0 && s > 0.0f))
            list.flags[i] |= kWrongDirection;
    }
}

void ExcludeBefore(NystagmusList& list, std::int32_t position) {
    for (int i = 0; i < list.count; ++i)
        if (list.starts[i] < position) list.flags[i] |= kExcluded;
}

int ToggleBeatAt(NystagmusList& list, std::int32_t position, std::int32_t value) {
    auto within = [](std::int32_t x, std::int32_t a, std::int32_t b) {
        return std::min(a, b) <= x && x <= std::max(a, b);
    };
    for (int i = 0; i < list.count; ++i) {
        if (!within(position, list.starts[i], list.ends[i]) ||
            !within(value, list.startValues[i], list.endValues[i]))
            continue;
        if (list.flags[i] & kHandDrawn)
            RemoveBeat(list, i);
        else
            list.flags[i] ^= kRejected;
        return i;
    }
    return -1;
}

namespace {

// MulDiv of non-negative operands: the quotient rounded to the nearest, halves away from zero.
std::int64_t MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c) {
    return (a * b + c / 2) / c;
}

}  // namespace

float EstimateBeatFrequency(const std::int32_t* starts, const std::int32_t* ends,
                            std::int32_t count, std::int32_t unit) {
    if (count < 3) return 0.0f;
    std::vector<std::int64_t> intervals;
    intervals.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        if (std::llabs(std::int64_t{ends[i]} - starts[i + 1]) <= 20)
            intervals.push_back(std::llabs(std::int64_t{starts[i]} - starts[i + 1]));
    }
    const std::int64_t n = static_cast<std::int64_t>(intervals.size());
    if (n < 3) return 0.0f;

    constexpr int kBins = 250;
    std::array<std::int64_t, kBins> bins{};
    std::int64_t sum = 0;
    for (std::int64_t v : intervals) {
        // Intervals of 1000 samples (20 s) and more share the last bin: the walk below then
        // always ends inside the histogram, and they still count in N and in the mean.
        bins[static_cast<std::size_t>(std::min<std::int64_t>(v / 4, kBins - 1))] += 1;
        sum += v;
    }
    const std::int64_t m = sum / n;

    const std::int64_t low10 = MulDivRound(n, 10, 100);
    const std::int64_t high90 = MulDivRound(n, 90, 100);
    std::int64_t total = 0;
    int idx = 0;
    while (total < low10 && idx < kBins) total += bins[static_cast<std::size_t>(idx++)];
    const std::int64_t lowBound = std::max<std::int64_t>(0, 4 * (idx - 1));
    while (total < high90 && idx < kBins) total += bins[static_cast<std::size_t>(idx++)];
    const std::int64_t highBound = 4 * idx;

    // The two bands around the integer mean are real-valued (m / 5 is not an integer
    // division), and the weighted mean is taken in double, rounded to single at the end.
    const double md = static_cast<double>(m);
    const double wide = md / 2.5, narrow = md / 5;
    double added = 0.0;
    std::int64_t additions = 0;
    for (std::int64_t v : intervals) {
        const double x = static_cast<double>(v);
        if (lowBound <= v && v <= highBound) added += x, ++additions;
        if (md - wide < x && x < md + wide) added += x, ++additions;
        if (md - narrow < x && x < md + narrow) added += x, ++additions;
    }
    // No term in the weighted mean, or a mean interval of 0 (beats sharing their start): the
    // frequency cannot be told, and 0 is what every other such case returns.
    if (additions == 0 || added == 0.0) return 0.0f;
    const double meanInterval = added / static_cast<double>(additions);
    return static_cast<float>(static_cast<double>(unit) * kSamplesPerSecond / meanInterval);
}

WindowMeasures MeasureWindow(const NystagmusList& list, std::int32_t from, std::int32_t to,
                             float factor, std::int32_t unit, std::uint32_t excluded,
                             std::uint32_t required) {
    std::vector<std::int32_t> starts, ends;
    double slopes = 0.0, amplitudes = 0.0;
    for (int i = 0; i < list.count; ++i) {
        const std::uint32_t f = list.flags[i];
        if (!(f & kInZone) || (f & excluded) || (f & required) != required) continue;
        if (list.starts[i] < from || list.starts[i] > to) continue;
        starts.push_back(list.starts[i]);
        ends.push_back(list.ends[i]);
        slopes += list.slopes[i];
        amplitudes += BeatAmplitude(list.startValues[i], list.endValues[i], 1.0);
    }
    WindowMeasures m;
    m.beats = static_cast<std::int32_t>(starts.size());
    if (m.beats) {
        m.velocity = SlowPhaseVelocity(1.0f, factor) * (slopes / m.beats);
        m.amplitude = amplitudes / m.beats * factor;
    }
    m.frequency = EstimateBeatFrequency(starts.data(), ends.data(), m.beats, unit);
    return m;
}

}  // namespace zel::nystagmus
