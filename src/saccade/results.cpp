#include "saccade/results.h"

#include "core/config.h"
#include "examination/eventfile.h"
#include "saccade/hooks.h"

#include <algorithm>
#include <cmath>

namespace zel::saccade {

SaccadeTolerances& CurrentSaccadeTolerances() {
    static SaccadeTolerances t;
    return t;
}

bool LoadSaccadeJumps(SaccadeResults& r) {
    examination::EventList list;
    r.jumps.clear();
    const examination::TestDescriptor* t = r.FirstTest();
    if (!t) return false;
    const bool read = examination::ReadEventFile(
        list, t->location, t->Extension(examination::FileKind::Events), t->header.SuffixChar());
    r.jumps = TargetJumps(list.Events());
    return read;
}

void AnalyseOpened(SaccadeResults& r) {
    AnalyseWithZones(r.Input(), CurrentSaccadeTolerances(), r.zones, r.analysis);
}

void ZonesChanged(SaccadeResults& r) {
    ApplySaccadeZones(r.zones, r.analysis);
    AnalyseSaccades(r.Input(), CurrentSaccadeTolerances(), r.analysis);
}

bool OpenSaccadeResults(SaccadeResults& r) {
    if (!results::LoadResultSet(r)) return false;
    // A test without its event file has no jump and so no saccade: it still opens.
    LoadSaccadeJumps(r);
    AnalyseOpened(r);
    return true;
}

PlotScale ScaleOf(PlotKind kind, std::int32_t velocityScale) {
    switch (kind) {
        case PlotKind::Velocity:
            return {velocityScale, 500, "%.0f\xC2\xB0/s", "R\xC3\xA9sultats saccade - Vitesse"};
        case PlotKind::Latency:
            return {6000, 500, "%.0fms", "R\xC3\xA9sultats saccade - Latence"};
        case PlotKind::Precision:
            return {1200, 100, "%.0f%%", "R\xC3\xA9sultats saccade - Precision"};
    }
    return {1, 1, "", ""};
}

namespace {
std::int32_t ValueOf(const SaccadeRecord& r, PlotKind kind) {
    double v = 0.0;
    switch (kind) {
        case PlotKind::Velocity:
            v = r.peakVelocity * 10.0;
            break;
        case PlotKind::Latency:
            v = r.latency * 10.0;
            break;
        case PlotKind::Precision:
            v = r.precision * 10.0;
            break;
    }
    // A damaged record must not overflow the drawing's 32 bits.
    return static_cast<std::int32_t>(std::clamp(v, -1e9, 1e9));
}
}  // namespace

std::vector<PlotMarker> PlotMarkers(const SaccadeAnalysis& an, PlotKind kind,
                                    std::int32_t velocityScale) {
    const std::int32_t top = ScaleOf(kind, velocityScale).height;
    std::vector<PlotMarker> out;
    for (int i = 0; i < an.count && i < kMaxSaccades; ++i) {
        const SaccadeRecord& r = an.records[static_cast<std::size_t>(i)];
        if (!r.Taken()) continue;
        PlotMarker m;
        m.x = static_cast<std::int32_t>(std::clamp(r.targetAmplitude, -100000, 100000) * 10);
        m.y = ValueOf(r, kind);
        if (m.y > top) {
            m.y = top;
            m.clipped = true;
        }
        out.push_back(m);
    }
    return out;
}

std::int32_t UpperNorm(int a) {
    return static_cast<std::int32_t>((-0.57 * a * a + 38.0 * a) * 10.0);
}

std::int32_t LowerNorm(int a) {
    return static_cast<std::int32_t>((-0.12 * a * a + 12.0 * a) * 10.0);
}

namespace {
constexpr float kNormLow = 3.0f, kNormHigh = 34.0f;
float Interpolate(float a, std::int32_t (*curve)(int)) {
    const int lo = static_cast<int>(std::floor(a));
    const int hi = std::min(lo + 1, static_cast<int>(kNormHigh));
    const float t = a - static_cast<float>(lo);
    return (static_cast<float>(curve(lo)) * (1.0f - t) + static_cast<float>(curve(hi)) * t) / 10.0f;
}
}  // namespace

float LowerNormAt(float a) {
    return Interpolate(std::clamp(std::fabs(a), kNormLow, kNormHigh), LowerNorm);
}

float UpperNormAt(float a) {
    return Interpolate(std::clamp(std::fabs(a), kNormLow, kNormHigh), UpperNorm);
}

MainSequence JudgeMainSequence(float amplitude, float peak) {
    const float a = std::fabs(amplitude);
    if (!(a >= kNormLow && a <= kNormHigh) || !std::isfinite(peak)) return MainSequence::NotJudged;
    if (peak < LowerNormAt(a)) return MainSequence::Slow;
    if (peak > UpperNormAt(a)) return MainSequence::Fast;
    return MainSequence::Normal;
}

PrintChoice ReadPrintChoice() {
    const std::string cfg = core::ConfigPath(core::kMainConfigFile);
    auto key = [&cfg](const char* name) { return core::ReadIntKey(kSection, name, 1, cfg) != 0; };
    PrintChoice c;
    c.text = key("print_text");
    c.allTrace = key("print_alltrace");
    c.velocity = key("print_vitesse");
    c.latency = key("print_latence");
    c.precision = key("print_precision");
    return c;
}

}  // namespace zel::saccade
