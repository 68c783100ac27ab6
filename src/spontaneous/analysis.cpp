#include "spontaneous/analysis.h"

#include "nystagmus/detect.h"
#include "nystagmus/measures.h"
#include "results/editing.h"

#include <array>
#include <cstdlib>

namespace zel::spontaneous {

DirectionResult MeasureDirection(const nystagmus::NystagmusList& beats, float factor, Direction d) {
    static thread_local std::array<std::int32_t, nystagmus::NystagmusList::kCapacity> starts, ends;
    DirectionResult out;
    float slopes = 0.0f;
    std::int64_t amplitudes = 0;
    const int n =
        beats.count < 0 ? 0 : (beats.count > beats.kCapacity ? beats.kCapacity : beats.count);
    for (int i = 0; i < n; ++i) {
        const std::uint32_t f = beats.flags[static_cast<std::size_t>(i)];
        if (!(f & nystagmus::kInZone) || (f & (nystagmus::kRejected | nystagmus::kExcluded)))
            continue;
        const float slope = beats.slopes[static_cast<std::size_t>(i)];
        if (d == Direction::Right ? !(slope >= 0.0f) : !(slope <= 0.0f)) continue;
        slopes += slope;
        amplitudes += std::llabs(std::int64_t{beats.endValues[static_cast<std::size_t>(i)]} -
                                 beats.startValues[static_cast<std::size_t>(i)]);
        starts[static_cast<std::size_t>(out.count)] = beats.starts[static_cast<std::size_t>(i)];
        ends[static_cast<std::size_t>(out.count)] = beats.ends[static_cast<std::size_t>(i)];
        ++out.count;
    }
    if (out.count == 0) return out;
    const float k = static_cast<float>(out.count);
    out.velocity = slopes / k * 50.0f * factor;
    out.amplitude = static_cast<float>(amplitudes) / k * factor;
    out.frequency = out.count < kMinimumBeatCount ? 0.0f
                                                  : nystagmus::EstimateBeatFrequency(
                                                        starts.data(), ends.data(), out.count, 30);
    return out;
}

void ComputeSpontaneousResults(SpontaneousResults& r) {
    r.right = MeasureDirection(r.beats, r.factor, Direction::Right);
    r.left = MeasureDirection(r.beats, r.factor, Direction::Left);
}

void AnalyseSpontaneous(SpontaneousResults& r, const nystagmus::ToleranceSettings& settings) {
    nystagmus::DetectNystagmus(r.signal.data(), static_cast<std::int32_t>(r.signal.size()), r.beats,
                               settings);
    results::ApplyZones(r.beats, r.zones);
    ComputeSpontaneousResults(r);
}

std::string SpontaneousSummary(const examination::SpontaneousTest& test) {
    return test.Summary();
}

}  // namespace zel::spontaneous
