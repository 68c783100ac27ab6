#include "pursuit/analysis.h"

#include "examination/zonefile.h"
#include "platform/numeric.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace zel::pursuit {

namespace {

std::int16_t Clamp16(std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX));
}

std::int16_t Trunc16(double v) {
    if (!std::isfinite(v)) return 0;
    return Clamp16(static_cast<std::int64_t>(std::clamp(v, -1e9, 1e9)));
}

// The zones in sample indices, clipped to the recording.
template <class F>
void ForEachZoneSample(const examination::ZoneList& zones, std::int32_t n, F&& f) {
    examination::ZoneList z = zones;
    if (z.scale != 1000) examination::RescaleZones(z, 1000);
    const int count = std::clamp(z.count, 0, examination::kMaxZones);
    for (int k = 0; k < count; ++k) {
        const std::int32_t lo = std::max(z.start[k], 0);
        const std::int32_t hi = std::min(z.end[k], n);
        for (std::int32_t i = lo; i < hi; ++i) f(i);
    }
}

}  // namespace

std::vector<std::int16_t> EyeVelocity(const std::vector<std::int16_t>& x) {
    const std::size_t n = x.size();
    std::vector<std::int16_t> v(n, 0);
    if (n < 5) return v;
    std::vector<std::int32_t> d(n, 0);
    for (std::size_t i = 2; i + 3 <= n; ++i) d[i] = (x[i + 2] - x[i - 2]) * 10;
    for (std::size_t i = 2; i + 3 <= n; ++i) {
        const std::int32_t s = 2 * (d[i - 1] + d[i] + d[i + 1]) + d[i - 2] + d[i + 2];
        v[i] = Clamp16(s >> 3);
    }
    return v;
}

const char* MovementName(std::uint32_t movement) {
    switch (movement) {
        case examination::kSine:
            return "Sinusoïdal";
        case examination::kLinear:
            return "Linéaire";
        case examination::kSawtooth:
            return "Dents de scie";
        default:
            return "";
    }
}

void RebuildTarget(PursuitAnalysis& a) {
    const std::size_t n = a.eye.size();
    a.target.assign(n, 0);
    a.targetUnits.assign(n, 0);
    a.movementName = MovementName(a.block.movement);
    a.results.maxTargetVelocity = 0.0f;
    const float period = a.block.measuredPeriod;
    const float p = static_cast<float>(a.rate) * period;
    if (a.block.movement == examination::kSine && p > 0.0f && std::isfinite(p)) {
        const float amp = a.block.amplitude;
        const double five = 5.0 * static_cast<double>(amp);
        for (std::size_t i = 0; i < n; ++i) {
            // Single precision until the factor 2π, as integers meet a float.
            const float shifted =
                (static_cast<float>(i) - p / 4.0f) - static_cast<float>(a.block.firstTop);
            double phase = shifted * 2.0 * std::numbers::pi / p;
            if (a.block.topSide == 1) phase += std::numbers::pi;
            a.target[i] = Trunc16(std::trunc(std::sin(phase) * five + five));
        }
        a.results.maxTargetVelocity = amp * (1.0f / period) * std::numbers::pi_v<float>;
        const float scale = a.factor * 10.0f;
        if (scale != 0.0f && std::isfinite(scale)) {
            for (std::size_t i = 0; i < n; ++i)
                a.targetUnits[i] = Trunc16(std::trunc(a.target[i] / scale));
        }
    }
    a.targetVelocity = EyeVelocity(a.targetUnits);
}

void ComputePursuit(PursuitAnalysis& a) {
    PursuitResults& r = a.results;
    const float maxTarget = r.maxTargetVelocity;
    r = PursuitResults{};
    r.maxTargetVelocity = maxTarget;
    const std::int32_t n =
        std::min({a.SampleCount(), static_cast<std::int32_t>(a.eyeVelocity.size()),
                  static_cast<std::int32_t>(a.targetVelocity.size())});
    std::int64_t eyePos = 0, eyeNeg = 0;
    float gainPos = 0.0f, gainNeg = 0.0f;
    ForEachZoneSample(a.zones, n, [&](std::int32_t i) {
        const std::int32_t e = a.eyeVelocity[static_cast<std::size_t>(i)];
        const std::int32_t t = a.targetVelocity[static_cast<std::size_t>(i)];
        if (e >= 0) {
            eyePos += e;
            ++r.eyePositiveCount;
        } else {
            eyeNeg += -e;
            ++r.eyeNegativeCount;
        }
        // A sample faster than g times the target is a catch-up saccade.
        if (static_cast<float>(std::abs(e)) < a.gainFactor * static_cast<float>(std::abs(t)) &&
            t != 0) {
            const float ratio = std::fabs(static_cast<float>(e) / static_cast<float>(t));
            if (t > 0) {
                gainPos += ratio;
                ++r.gainPositiveCount;
            } else {
                gainNeg += ratio;
                ++r.gainNegativeCount;
            }
        }
    });
    if (r.gainPositiveCount > kMinGainSamples)
        r.gainPositive = gainPos * 100.0f / static_cast<float>(r.gainPositiveCount);
    if (r.gainNegativeCount > kMinGainSamples)
        r.gainNegative = gainNeg * 100.0f / static_cast<float>(r.gainNegativeCount);
    if (r.eyePositiveCount > kMinVelocitySamples)
        r.meanPositive =
            static_cast<float>(eyePos) * a.factor / static_cast<float>(r.eyePositiveCount);
    if (r.eyeNegativeCount > kMinVelocitySamples)
        r.meanNegative =
            static_cast<float>(eyeNeg) * a.factor / static_cast<float>(r.eyeNegativeCount);
    a.desaccaded = ComputeDesaccadedGains(a);
}

void AnalysePursuit(PursuitAnalysis& a) {
    a.eyeVelocity = EyeVelocity(a.eye);
    RebuildTarget(a);
    ComputePursuit(a);
}

bool OpenPursuitAnalysis(const examination::PursuitTest& test, examination::Signal signal,
                         PursuitAnalysis& a) {
    examination::TraceData trace;
    if (!examination::LoadTrace(test, trace)) return false;
    a.zones = examination::ZoneList{};
    examination::ReadZoneFile(a.zones, test.location,
                              test.Extension(examination::ZoneFileOf(signal)),
                              test.header.SuffixChar());
    a.eye = examination::SamplesOf(trace, signal);
    a.block = test.block;
    a.rate = test.header.samplingRate;
    a.factor = examination::CalibrationFactorOf(test.header, signal);
    AnalysePursuit(a);
    return true;
}

float RecordingDuration(const PursuitAnalysis& a) {
    return a.rate ? static_cast<float>(a.SampleCount()) / static_cast<float>(a.rate) : 0.0f;
}

namespace {

// Catch-up saccades come every few hundred milliseconds, closer than the reach of the
// smoothed velocity (eight samples): the desaccaded gain reads the two-sample velocity, in the
// same unit (ten times the displacement over four samples).
std::vector<double> CentralVelocity(const std::vector<std::int16_t>& x, std::int32_t n) {
    std::vector<double> v(static_cast<std::size_t>(n), 0.0);
    for (std::int32_t i = 1; i + 1 < n; ++i)
        v[static_cast<std::size_t>(i)] = (double(x[static_cast<std::size_t>(i + 1)]) -
                                          double(x[static_cast<std::size_t>(i - 1)])) *
                                         20.0;
    return v;
}

// A saccade shows on the two samples either side of it; after it, the acquisition's smoothing
// takes a few samples to catch up with the eye again.
constexpr int kReach = 2;
constexpr int kSettle = 5;
// Only the part of each half cycle where the target moves at least this fraction of its
// fastest: the turnarounds, where pursuit restarts after its latency, are left out.
constexpr double kFastFraction = 0.5;
// Eye velocity further than this fraction of the fastest target velocity from the smooth
// estimate is a saccade.
constexpr double kSaccadeFraction = 0.25;
constexpr int kMinDesaccadedSamples = 10;

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

}  // namespace

DesaccadedGains ComputeDesaccadedGains(const PursuitAnalysis& a) {
    DesaccadedGains out;
    const std::int32_t n =
        std::min(a.SampleCount(), static_cast<std::int32_t>(a.targetUnits.size()));
    if (n <= 2 * kReach + 2) return out;
    const std::vector<double> e = CentralVelocity(a.eye, n);
    const std::vector<double> t = CentralVelocity(a.targetUnits, n);
    const auto at = [](const std::vector<double>& v, std::int32_t i) {
        return v[static_cast<std::size_t>(i)];
    };
    std::vector<char> inZone(static_cast<std::size_t>(n), 0);
    ForEachZoneSample(a.zones, n, [&](std::int32_t i) { inZone[static_cast<std::size_t>(i)] = 1; });
    double tmax = 0.0;
    for (std::int32_t i = 0; i < n; ++i)
        if (inZone[static_cast<std::size_t>(i)]) tmax = std::max(tmax, std::fabs(at(t, i)));
    if (tmax <= 0.0) return out;

    // Samples near a lost pupil (0) are no eye movement at all.
    std::vector<char> usable(static_cast<std::size_t>(n), 0);
    for (std::int32_t i = kReach; i < n - kReach; ++i) {
        if (!inZone[static_cast<std::size_t>(i)] || std::fabs(at(t, i)) < kFastFraction * tmax)
            continue;
        bool pupil = true;
        for (std::int32_t k = i - kReach - 1; k <= i + kReach + 1 && pupil; ++k)
            if (k >= 0 && k < n && a.eye[static_cast<std::size_t>(k)] == 0) pupil = false;
        usable[static_cast<std::size_t>(i)] = pupil;
    }
    std::vector<double> ratios[2];  // target velocity > 0, < 0
    for (std::int32_t i = 0; i < n; ++i)
        if (usable[static_cast<std::size_t>(i)])
            ratios[at(t, i) > 0 ? 0 : 1].push_back(at(e, i) / at(t, i));
    if (ratios[0].empty() && ratios[1].empty()) return out;
    // The median ratio is the smooth gain as long as saccades take less than half the time;
    // each direction has its own, for a patient whose pursuit is asymmetric.
    const double smooth[2] = {Median(ratios[0]), Median(ratios[1])};
    std::vector<char> saccade(static_cast<std::size_t>(n), 0);
    for (std::int32_t i = 0; i < n; ++i) {
        const double g = smooth[at(t, i) > 0 ? 0 : 1];
        if (std::fabs(at(e, i) - g * at(t, i)) <= kSaccadeFraction * tmax) continue;
        for (std::int32_t k = std::max(0, i - kReach); k <= std::min(n - 1, i + kSettle); ++k)
            saccade[static_cast<std::size_t>(k)] = 1;
    }
    double eyeSum[2] = {0, 0}, targetSum[2] = {0, 0};
    int count[2] = {0, 0};
    for (std::int32_t i = 0; i < n; ++i) {
        if (!usable[static_cast<std::size_t>(i)]) continue;
        if (saccade[static_cast<std::size_t>(i)]) {
            ++out.saccadeSamples;
            continue;
        }
        const int side = at(t, i) > 0 ? 0 : 1;
        eyeSum[side] += at(e, i);
        targetSum[side] += at(t, i);
        ++count[side];
    }
    out.positiveCount = count[0];
    out.negativeCount = count[1];
    if (count[0] >= kMinDesaccadedSamples)
        out.positive = static_cast<float>(eyeSum[0] / targetSum[0]);
    if (count[1] >= kMinDesaccadedSamples)
        out.negative = static_cast<float>(eyeSum[1] / targetSum[1]);
    return out;
}

}  // namespace zel::pursuit
