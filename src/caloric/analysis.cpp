#include "caloric/analysis.h"

#include "caloric/defaults.h"
#include "core/config.h"
#include "examination/eventfile.h"
#include "examination/zonefile.h"
#include "nystagmus/detect.h"
#include "nystagmus/measures.h"
#include "nystagmus/tolerance.h"
#include "platform/numeric.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zel::caloric {
namespace {

using nystagmus::kExcluded;
using nystagmus::kInZone;
using nystagmus::kPhase100;
using nystagmus::kPhase101;
using nystagmus::kPhase103;
using nystagmus::kRejected;
using nystagmus::kWrongDirection;

std::size_t U(int i) {
    return static_cast<std::size_t>(i);
}

// A ratio kept inside the i32 it is shown as; what no finite quotient gives is 0.
std::int32_t TruncPercent(float value) {
    if (!std::isfinite(value)) return 0;
    return platform::TruncToInt(std::clamp(value, -2.0e9f, 2.0e9f));
}

void MarkPhases(CaloricAnalysis& a, int i) {
    nystagmus::NystagmusList& list = a.beats[U(i)];
    for (int b = 0; b < list.count; ++b) list.flags[b] &= ~(kPhase100 | kPhase101 | kPhase103);
    if (!a.events[U(i)]) return;
    const std::vector<examination::EventRecord> ev = a.events[U(i)]->Events();
    for (std::size_t k = 0; k + 1 < ev.size(); ++k) {
        std::uint32_t bit = 0;
        if (ev[k].type == examination::kEventIrrigation) bit = kPhase100;
        if (ev[k].type == examination::kEventPause) bit = kPhase101;
        if (ev[k].type == examination::kEventEyesOpen) bit = kPhase103;
        if (!bit) continue;
        const std::int32_t from = ev[k].position, to = ev[k + 1].position;
        auto inside = [&](std::int32_t p) { return from <= p && p <= to; };
        for (int b = 0; b < list.count; ++b) {
            if (inside(list.starts[b]) || inside(list.ends[b])) list.flags[b] |= bit;
        }
    }
}

void Classify(CaloricAnalysis& a, int i) {
    nystagmus::NystagmusList& list = a.beats[U(i)];
    // The classification starts afresh, so a beat edit that gives a beat new neighbours
    // changes whether it is isolated.
    for (int b = 0; b < list.count; ++b) list.flags[b] &= ~(kExcluded | kWrongDirection);
    nystagmus::MarkIsolatedBeats(list);
    nystagmus::MarkWrongDirection(list, ExpectedSign(i));
    nystagmus::ExcludeBefore(list, a.FirstEvent(i, examination::kEventIrrigation));
}

void Measure(CaloricAnalysis& a, int i) {
    FindCulmination(a, i);
    MeasureCulminationWindow(a, i);
    MeasureFixation(a, i);
}

}  // namespace

int ExpectedSign(int irrigation) {
    return irrigation == 0 || irrigation == 3 ? 1 : -1;
}

std::int32_t CaloricAnalysis::SampleCount(int i) const {
    if (!Present(i)) return 0;
    const std::uint32_t n = tests[U(i)]->header.sampleCount;
    return static_cast<std::int32_t>(std::min<std::size_t>(n, traces[U(i)].size()));
}

std::int32_t CaloricAnalysis::FirstEvent(int i, std::int32_t type) const {
    if (!events[U(i)]) return 0;
    for (const examination::EventRecord& e : events[U(i)]->Events())
        if (e.type == type) return e.position;
    return 0;
}

bool AttachIrrigation(CaloricAnalysis& a, std::unique_ptr<examination::CaloricTest> test) {
    if (!test) return false;
    const int i = IrrigationIndex(test->block.irrigation);
    if (i < 0 || a.Present(i)) return false;
    a.tests[U(i)] = std::move(test);
    return true;
}

std::optional<examination::Signal> AnalysedSignal(std::uint32_t flags) {
    const bool right = flags & examination::kRightEye, left = flags & examination::kLeftEye;
    const bool h = flags & examination::kHorizontal, v = flags & examination::kVertical;
    if (right == left || h == v) return std::nullopt;
    if (right) return h ? examination::Signal::RightH : examination::Signal::RightV;
    return h ? examination::Signal::LeftH : examination::Signal::LeftV;
}

void OpenCaloricAnalysis(CaloricAnalysis& a) {
    const std::optional<examination::Signal> signal = AnalysedSignal(a.signalFlags);
    a.frequencyUnit =
        core::ReadIntKey(kSection, "frequencyunit", 30, core::ConfigPath(core::kMainConfigFile));
    if (a.frequencyUnit <= 0) a.frequencyUnit = 30;  // a unit of none is no frequency at all

    std::array<examination::TraceData, kIrrigations> data;
    a.longest = 0;
    for (int i = 0; i < kIrrigations; ++i) {
        if (!a.Present(i)) continue;
        examination::LoadTrace(*a.tests[U(i)], data[U(i)]);
        a.longest =
            std::max<std::int32_t>(a.longest, static_cast<std::int32_t>(data[U(i)].rightH.size()));
    }
    for (int i = 0; i < kIrrigations; ++i) {
        a.traces[U(i)].assign(a.Present(i) ? U(a.longest) : 0, 0);
        if (!a.Present(i) || !signal) continue;
        const std::vector<std::int16_t>& s = examination::SamplesOf(data[U(i)], *signal);
        std::copy(s.begin(), s.begin() + std::min<std::ptrdiff_t>(s.size(), a.longest),
                  a.traces[U(i)].begin());
    }
    a.plotTimeRange = a.longest;

    for (int i = 0; i < kIrrigations; ++i) {
        a.zones[U(i)] = examination::ZoneList{};
        if (!a.Present(i) || !signal) continue;
        const examination::CaloricTest& t = *a.tests[U(i)];
        examination::ReadZoneFile(a.zones[U(i)], t.location,
                                  t.Extension(examination::ZoneFileOf(*signal)),
                                  t.header.SuffixChar());
    }

    nystagmus::LoadToleranceSettings(nystagmus::CurrentToleranceSettings());

    for (int i : {0, 1, 2, 3}) {
        if (!a.Present(i)) {
            a.events[U(i)].reset();
            continue;
        }
        const examination::CaloricTest& t = *a.tests[U(i)];
        a.factor[U(i)] = signal ? examination::CalibrationFactorOf(t.header, *signal) : 0.0f;
        a.events[U(i)] = std::make_unique<examination::EventList>();
        examination::ReadEventFile(*a.events[U(i)], t.location,
                                   t.Extension(examination::FileKind::Events),
                                   t.header.SuffixChar());
        AnalyseIrrigation(a, i);
    }
    UpdateMeanFactor(a);
}

void UpdateMeanFactor(CaloricAnalysis& a) {
    float sum = 0.0f;
    int n = 0;
    for (int i = 0; i < kIrrigations; ++i) {
        if (!a.Present(i)) continue;
        sum += a.factor[U(i)];
        ++n;
    }
    a.meanFactor = n ? sum / static_cast<float>(n) : 0.0f;
}

void AnalyseIrrigation(CaloricAnalysis& a, int i, int from) {
    if (!a.Present(i)) return;
    nystagmus::NystagmusList& list = a.beats[U(i)];
    if (from <= kStepDetect)
        nystagmus::DetectNystagmus(a.traces[U(i)].data(), a.SampleCount(i), list);
    if (from <= kStepZones) nystagmus::MarkZoneBeats(list, nystagmus::ViewOf(a.zones[U(i)]));
    if (from <= kStepPhases) MarkPhases(a, i);
    if (from <= kStepClassify) Classify(a, i);
    Measure(a, i);
}

void ApplyZoneEdit(CaloricAnalysis& a, int i) {
    if (!a.Present(i)) return;
    nystagmus::MarkZoneBeats(a.beats[U(i)], nystagmus::ViewOf(a.zones[U(i)]));
    Measure(a, i);
}

void FindCulmination(CaloricAnalysis& a, int i) {
    a.culminationTime[U(i)] = 0;
    a.culminationFound[U(i)] = false;
    const nystagmus::NystagmusList& list = a.beats[U(i)];
    if (list.count < 10) return;
    const bool inverted = a.inverted[U(i)];
    std::vector<float> s;
    std::vector<int> beat;
    for (int b = 0; b < list.count; ++b) {
        const std::uint32_t f = list.flags[b];
        if (!(f & kInZone) || (f & (kExcluded | kRejected | kPhase103))) continue;
        const bool wrong = f & kWrongDirection;
        if (wrong != inverted) continue;
        s.push_back(inverted ? -list.slopes[b] : list.slopes[b]);
        beat.push_back(b);
    }
    const std::size_t m = s.size();
    if (m < static_cast<std::size_t>(a.minimumBeats) || m < 7) return;
    std::vector<float> t(m, 0.0f);
    for (std::size_t j = 1; j + 1 < m; ++j) t[j] = (s[j - 1] + s[j] + s[j + 1]) / 3.0f;
    for (std::size_t j = 2; j + 2 < m; ++j)
        s[j] = (t[j - 2] + t[j - 1] + t[j] + t[j + 1] + t[j + 2]) / 5.0f;
    const bool smallest = i == 1 || i == 2;
    float best = smallest ? 2.0e7f : -2.0e7f;
    std::size_t at = 0;
    bool found = false;
    for (std::size_t j = 0; j < m; ++j) {
        if (smallest ? s[j] < best : s[j] > best) {
            best = s[j];
            at = j;
            found = true;
        }
    }
    if (!found) return;
    a.culminationTime[U(i)] = list.starts[beat[at]];
    a.culminationFound[U(i)] = true;
}

void MeasureCulminationWindow(CaloricAnalysis& a, int i) {
    a.culminationVelocity[U(i)] = 0.0f;
    a.culminationAmplitude[U(i)] = 0.0f;
    a.culminationFrequency[U(i)] = 0;
    const std::int32_t c = a.culminationTime[U(i)];
    const nystagmus::WindowMeasures m =
        nystagmus::MeasureWindow(a.beats[U(i)], c - a.halfWidth, c + a.halfWidth, a.factor[U(i)],
                                 a.frequencyUnit, kExcluded | kRejected | kPhase103);
    a.culminationCount[U(i)] = m.beats;
    if (m.beats < a.minimumBeats) return;
    a.culminationVelocity[U(i)] = static_cast<float>(m.velocity);
    a.culminationAmplitude[U(i)] = static_cast<float>(m.amplitude);
    std::int32_t f = TruncPercent(m.frequency);
    if (a.culminationVelocity[U(i)] < 0.0f) f = -std::abs(f);
    a.culminationFrequency[U(i)] = f;
}

void MeasureFixation(CaloricAnalysis& a, int i) {
    a.fixationVelocity[U(i)] = 0.0f;
    a.fixationAmplitude[U(i)] = 0.0f;
    a.fixationFrequency[U(i)] = 0.0f;
    a.fixationIndex[U(i)] = 0;
    a.referenceFromCulmination[U(i)] = false;
    const nystagmus::NystagmusList& list = a.beats[U(i)];
    constexpr std::int32_t kAll = std::numeric_limits<std::int32_t>::max();
    const nystagmus::WindowMeasures fix = nystagmus::MeasureWindow(
        list, -kAll, kAll, a.factor[U(i)], 1, kWrongDirection | kExcluded | kRejected, kPhase103);
    a.fixationCount[U(i)] = fix.beats;
    if (fix.beats < a.minimumBeats) return;
    a.fixationVelocity[U(i)] = static_cast<float>(fix.velocity);
    a.fixationAmplitude[U(i)] = static_cast<float>(fix.amplitude);
    a.fixationFrequency[U(i)] =
        a.fixationVelocity[U(i)] < 0.0f ? -std::fabs(fix.frequency) : fix.frequency;

    // The eyes-closed reference: the 15 s before the eyes open, not before the irrigation.
    const std::int32_t open = a.FirstEvent(i, examination::kEventEyesOpen);
    const std::int32_t from =
        std::max({open - kDefaultHalfWidth, 0, a.FirstEvent(i, examination::kEventIrrigation)});
    const nystagmus::WindowMeasures ref =
        nystagmus::MeasureWindow(list, from, open, a.factor[U(i)], a.frequencyUnit,
                                 kWrongDirection | kExcluded | kRejected | kPhase103);
    float reference = 0.0f;
    if (ref.beats >= a.minimumBeats) {
        reference = static_cast<float>(ref.velocity);
        a.referenceFromCulmination[U(i)] = false;
        a.referenceCount[U(i)] = ref.beats;
    } else {
        reference = a.culminationVelocity[U(i)];
        a.referenceFromCulmination[U(i)] = true;
        a.referenceCount[U(i)] = a.culminationCount[U(i)];
    }
    if (reference != 0.0f)
        a.fixationIndex[U(i)] = TruncPercent(a.fixationVelocity[U(i)] / reference * 100.0f);
}

void SetCulminationWindow(CaloricAnalysis& a, std::int32_t halfWidth) {
    a.halfWidth = halfWidth;
    for (int i = 0; i < kIrrigations; ++i) {
        if (!a.Present(i)) continue;
        MeasureCulminationWindow(a, i);
        MeasureFixation(a, i);
    }
}

void MoveCulmination(CaloricAnalysis& a, int i, std::int32_t time) {
    if (!a.Present(i)) return;
    const std::int32_t n = a.SampleCount(i);
    a.culminationTime[U(i)] = std::clamp(time, 0, std::max(n - 1, 0));
    a.culminationFound[U(i)] = true;
    MeasureCulminationWindow(a, i);
    MeasureFixation(a, i);
}

}  // namespace zel::caloric
