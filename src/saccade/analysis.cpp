#include "saccade/analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace zel::saccade {

namespace {

// The search window: from two samples after the step, at most 54 velocities.
constexpr std::int64_t kWindowDelay = 2;
constexpr std::int64_t kWindowEnd = 56;
constexpr int kWindowMax = static_cast<int>(kWindowEnd - kWindowDelay);
// The onset lies within this many samples before the peak.
constexpr int kOnsetReach = 9;
// Fields either side of a lost pupil that a blink disturbs.
constexpr std::int32_t kBlinkMargin = 5;
// Quiet runs are searched this many samples beyond the plateau.
constexpr int kQuietSlack = 12;

std::int32_t ClampTo(std::int32_t v, ToleranceRange r) {
    return std::clamp(v, r.low, r.high);
}

// The velocity, in tracker units per sample, beyond which a movement is no eye's.
std::int32_t ArtefactLimit(float factor) {
    if (!(factor > 0.0f) || !std::isfinite(factor)) return 0;
    const double units = kMaxEyeVelocity / (50.0 * factor);
    if (!(units < 32767.0)) return 0;
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::ceil(units)));
}

// Integer mean of count samples from first on.
std::int32_t Level(const std::int16_t* s, std::int64_t first, int count) {
    std::int32_t sum = 0;
    for (int i = 0; i < count; ++i) sum += s[first + i];
    return sum / count;
}

// A jump of one sample with the eye still on both sides: the tracker held the last position
// while the pupil was hidden (a blink) and caught up at once. No saccade is that short at 50
// fields a second; limit: the velocity from which it counts (a tenth of the artefact limit).
bool IsolatedJump(const std::int16_t* s, std::int32_t n, std::int32_t j, std::int32_t limit) {
    const std::int32_t v = Velocity(s, n, j);
    if (limit <= 0 || v < limit / 10) return false;
    return Velocity(s, n, j - 1) * 8 < v && Velocity(s, n, j + 1) * 8 < v;
}

void ClearMeasures(SaccadeRecord& r) {
    r.precision = r.peakVelocity = r.meanVelocity = 0.0f;
    r.latency = r.start = r.end = r.startLevel = r.endLevel = r.secondPeak = 0;
}

void Add(SaccadeAverages& avg, int d, const SaccadeRecord& r) {
    avg.precision[d] += r.precision;
    avg.latency[d] += static_cast<float>(r.latency);
    avg.meanVelocity[d] += r.meanVelocity;
    avg.peakVelocity[d] += r.peakVelocity;
    ++avg.count[d];
}

void Divide(SaccadeAverages& avg) {
    for (int d = 0; d < 2; ++d) {
        if (avg.count[d] == 0) continue;
        const float c = static_cast<float>(avg.count[d]);
        avg.precision[d] /= c;
        avg.latency[d] /= c;
        avg.meanVelocity[d] /= c;
        avg.peakVelocity[d] /= c;
    }
}

}  // namespace

SaccadeTolerances Clamped(SaccadeTolerances t) {
    t.plateau = ClampTo(t.plateau, kPlateauRange);
    t.fastDivisor = ClampTo(t.fastDivisor, kFastDivisorRange);
    t.slowDivisor = ClampTo(t.slowDivisor, kSlowDivisorRange);
    t.microWindow = ClampTo(t.microWindow, kMicroWindowRange);
    return t;
}

Reading LiteralReading() {
    Reading r;
    r.startAtOnset = false;
    r.quietRunBeforeStep = false;
    r.jumpBeforeStamp = false;
    r.referenceWithoutArtefacts = false;
    r.zeroStepNotValid = false;
    r.secondPeakAsSample = false;
    r.meanOverTimedSamples = false;
    return r;
}

Reading SoundReading() {
    return Reading{};
}

std::int32_t Velocity(const std::int16_t* s, std::int32_t n, std::int32_t j) {
    if (!s || j < 0 || j + 1 >= n) return 0;
    return std::abs(static_cast<std::int32_t>(s[j + 1]) - s[j]);
}

std::int32_t ReferenceVelocity(const std::int16_t* s, std::int32_t n, std::int32_t artefactLimit) {
    if (!s || n < 3) return 0;
    // Around a lost pupil (a blink) the lid drags the tracked centre for a few fields before
    // and after: those velocities are no eye's either.
    std::vector<bool> blink;
    if (artefactLimit > 0) {
        blink.assign(static_cast<std::size_t>(n), false);
        for (std::int32_t j = 0; j < n; ++j) {
            if (s[j] != 0) continue;
            const std::int32_t lo = std::max(0, j - kBlinkMargin);
            const std::int32_t hi = std::min(n - 1, j + kBlinkMargin);
            for (std::int32_t k = lo; k <= hi; ++k) blink[static_cast<std::size_t>(k)] = true;
        }
    }
    std::int32_t m = 0, q = 0;
    int settle = 0;
    for (std::int32_t j = 1; j <= n - 2; ++j) {
        const std::int32_t v = Velocity(s, n, j);
        if (artefactLimit > 0) {
            // The tracker settles over the samples after a jump it made.
            if (v >= artefactLimit || blink[static_cast<std::size_t>(j)] ||
                blink[static_cast<std::size_t>(j + 1)] || IsolatedJump(s, n, j, artefactLimit)) {
                settle = 2;
                continue;
            }
            if (settle > 0) {
                --settle;
                continue;
            }
        }
        if (v > m) {
            q = m;
            m = v;
        }
    }
    return (m + q) / 2;
}

void DetectSaccade(const SaccadeInput& in, std::int32_t reference, const SaccadeTolerances& tol,
                   const Reading& rd, SaccadeRecord& r) {
    const std::int16_t* s = in.signal;
    const std::int32_t n = s ? in.samples : 0;
    const float f = in.factor;
    const std::int64_t t = r.stepTime;
    const std::int32_t amplitude = r.targetAmplitude;
    const SaccadeTolerances k = Clamped(tol);
    const int plateau = k.plateau;
    r.flags &= ~kNotValid;
    ClearMeasures(r);
    auto notValid = [&r] { r.flags |= kNotValid; };
    if (rd.zeroStepNotValid && amplitude == 0) return notValid();

    // The window of velocities after the step.
    std::int64_t a = t + kWindowDelay;
    if (a < 1) a = 0;
    const std::int64_t b = std::min<std::int64_t>(t + kWindowEnd, n);
    if (b <= a) return notValid();
    const int size = static_cast<int>(std::min<std::int64_t>(b - a, kWindowMax));
    std::int32_t w[kWindowMax];
    for (int i = 0; i < size; ++i) w[i] = Velocity(s, n, static_cast<std::int32_t>(a + i));
    // Beyond the window (searches before the step or after its end), from the signal.
    auto vel = [&](int i) {
        if (i >= 0 && i < size) return w[i];
        return Velocity(s, n, static_cast<std::int32_t>(a + i));
    };
    const std::int32_t artefact = rd.referenceWithoutArtefacts ? ArtefactLimit(f) : 0;
    if (artefact > 0) {
        for (int i = 0; i < size; ++i)
            if (w[i] >= artefact || s[a + i] == 0) return notValid();
    }

    // Peak: the latest of the largest.
    int p = 0;
    for (int i = 0; i < size; ++i)
        if (w[i] >= w[p]) p = i;
    r.peakVelocity = static_cast<float>(w[p] * 50) * f;
    // A saccade hidden by a blink cannot be measured.
    if (artefact > 0 && IsolatedJump(s, n, static_cast<std::int32_t>(a + p), artefact))
        return notValid();
    r.secondPeak = static_cast<std::int32_t>(rd.secondPeakAsSample ? a + p : p);
    const std::int32_t fast = reference / k.fastDivisor;
    const std::int32_t slow = reference / k.slowDivisor;
    if (rd.startAtOnset && w[p] <= fast) return notValid();  // nothing rose above the onset

    // Onset, within nine samples before the peak.
    int i = p;
    while (i > 0 && i > p - kOnsetReach && w[i] > fast) --i;
    if (i == p - kOnsetReach) return notValid();
    // Under way at the window's first sample: it began at the step or before it.
    if (rd.startAtOnset && w[i] > fast) return notValid();
    const int onset = i;
    r.start = static_cast<std::int32_t>(a + onset + 1);

    // A quiet run before it.
    const int lowest = rd.quietRunBeforeStep ? static_cast<int>(1 - a) : 2;
    int count = 0, earliest = 0;
    for (i = onset - 1; count < plateau && i > (onset - 1) - plateau - kQuietSlack && i >= lowest;
         --i) {
        if (vel(i) < slow) {
            if (count == 0 && !rd.startAtOnset) r.start = static_cast<std::int32_t>(a + i);
            ++count;
            earliest = i;
        } else {
            count = 0;
        }
    }
    if (count < plateau) return notValid();
    r.startLevel = Level(s, a + earliest - 1, plateau);

    // Offset, within nine samples after the peak.
    i = p;
    while (i < p + kOnsetReach && i < size && w[i] > fast) ++i;
    const int offset = i;
    r.end = static_cast<std::int32_t>(a + offset);

    // A quiet run after it.
    count = 0;
    int last = 0;
    for (i = offset + 1;
         count < plateau && i < offset + 1 + plateau + kQuietSlack && a + i <= n - 2; ++i) {
        if (vel(i) < slow) {
            ++count;
            last = i;
        } else {
            count = 0;
        }
    }
    if (count < plateau) return notValid();
    r.endLevel = Level(s, a + last - plateau + 2, plateau);

    // The largest velocity after the saccade: a second, corrective saccade.
    std::int32_t best = 0;
    for (std::int64_t j = std::int64_t{r.end} + 2; j <= std::int64_t{r.end} + k.microWindow - 1;
         ++j) {
        const std::int32_t v = Velocity(s, n, static_cast<std::int32_t>(j));
        if (v > best) {
            best = v;
            r.secondPeak = static_cast<std::int32_t>(j);
        }
    }

    const std::int32_t delta = r.endLevel - r.startLevel;
    const float eye = static_cast<float>(std::abs(delta)) * f;
    // Over the samples it times: the levels also hold the slow ends below R / Df, and a small
    // saccade timed over one fast sample would read faster than its own peak.
    const std::int32_t moved = rd.meanOverTimedSamples ? s[r.end] - s[r.start] : delta;
    r.meanVelocity = static_cast<float>((50.0 / std::abs(r.end - r.start)) * std::abs(moved) * f);
    const std::int64_t from = rd.jumpBeforeStamp ? t - 1 : t;
    r.latency = static_cast<std::int32_t>(static_cast<double>(r.start - from) * 20.0);
    r.precision = static_cast<float>(static_cast<float>(delta) * f * 100.0 / amplitude);
    const double target = std::abs(amplitude);
    if (target * 1.3 < eye || target / 4.0 > eye) notValid();
}

void AverageSaccades(SaccadeAnalysis& an) {
    an.all = SaccadeAverages{};
    an.centre = SaccadeAverages{};
    for (int i = 0; i < an.count && i < kMaxSaccades; ++i) {
        const SaccadeRecord& r = an.records[static_cast<std::size_t>(i)];
        if (!r.Valid() || !r.Taken()) continue;
        const int d = r.targetAmplitude >= 0 ? kGauche : kDroite;
        Add(an.all, d, r);
        if (r.TowardsCentre()) Add(an.centre, d, r);
    }
    Divide(an.all);
    Divide(an.centre);
}

void AnalyseSaccades(const SaccadeInput& in, const SaccadeTolerances& tol, SaccadeAnalysis& an,
                     const Reading& reading) {
    const std::int32_t n = in.signal ? in.samples : 0;
    an.reference = ReferenceVelocity(
        in.signal, n, reading.referenceWithoutArtefacts ? ArtefactLimit(in.factor) : 0);
    const int events = static_cast<int>(std::min<std::size_t>(in.events.size(), kMaxSaccades));
    an.count = std::max(events - 1, 0);
    for (int i = 0; i + 1 < events; ++i) {
        const examination::EventRecord& before = in.events[static_cast<std::size_t>(i)];
        const examination::EventRecord& jump = in.events[static_cast<std::size_t>(i + 1)];
        SaccadeRecord& r = an.records[static_cast<std::size_t>(i)];
        r.stepTime = jump.position;
        // Targets are degrees far inside 32 bits; a damaged file must not overflow.
        r.targetAmplitude = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::int64_t{jump.value} - before.value, -100000, 100000));
        r.positionAtStep = jump.position >= 0 && jump.position < n ? in.signal[jump.position] : 0;
        if (jump.value == 0) r.flags |= kTowardsCentre;
        DetectSaccade(in, an.reference, tol, reading, r);
    }
    AverageSaccades(an);
}

void ApplySaccadeZones(examination::ZoneList& zones, SaccadeAnalysis& an) {
    const std::int32_t scale = zones.scale;
    examination::RescaleZones(zones, 1000);
    const int count = std::clamp(an.count, 0, kMaxSaccades);
    for (int i = 0; i < count; ++i)
        an.records[static_cast<std::size_t>(i)].flags &= ~kTakenIntoAccount;
    for (int z = 0; z < zones.count && z < examination::kMaxZones; ++z) {
        const std::int32_t lo = std::min(zones.start[z], zones.end[z]);
        const std::int32_t hi = std::max(zones.start[z], zones.end[z]);
        for (int i = 0; i < count; ++i) {
            SaccadeRecord& r = an.records[static_cast<std::size_t>(i)];
            if (r.stepTime >= lo && r.stepTime <= hi) r.flags |= kTakenIntoAccount;
        }
    }
    examination::RescaleZones(zones, scale);
}

void AnalyseWithZones(const SaccadeInput& in, const SaccadeTolerances& tol,
                      examination::ZoneList& zones, SaccadeAnalysis& an, const Reading& reading) {
    AnalyseSaccades(in, tol, an, reading);
    ApplySaccadeZones(zones, an);
    AnalyseSaccades(in, tol, an, reading);
}

std::vector<examination::EventRecord> TargetJumps(const std::vector<examination::EventRecord>& e) {
    std::vector<examination::EventRecord> out;
    for (const auto& ev : e) {
        if (ev.type != examination::kEventSaccadeTop) continue;
        out.push_back(ev);
        if (static_cast<int>(out.size()) >= kMaxSaccades) break;
    }
    return out;
}

}  // namespace zel::saccade
