#include "pursuit/protocol.h"

#include "core/config.h"
#include "platform/numeric.h"
#include "stimulation/device.h"
#include "video/acquisition.h"

#include <cmath>
#include <numbers>

namespace zel::pursuit {

using examination::PursuitBlock;
using examination::PursuitTest;

namespace {

float ReadFloatText(std::string_view key, std::string_view def) {
    const std::string path = core::ConfigPath(core::kMainConfigFile);
    float v = 0.0f;
    if (core::ScanFloat(core::ReadStringKey(kSection, key, def, 39, path), v)) return v;
    // A text that is no number leaves the default, as an unmatched "%f" leaves its variable.
    core::ScanFloat(def, v);
    return v;
}

// Curves longer than the longest trace would only exhaust memory.
constexpr double kMaxCurveValues = 1 << 22;

}  // namespace

void ApplyPursuitDefaults(PursuitTest& test) {
    const std::string path = core::ConfigPath(core::kMainConfigFile);
    PursuitBlock& b = test.block;
    const std::string orient = core::ReadStringKey(kSection, "default_orient", "hor", 39, path);
    b.orientation = core::EqualsNoCase(orient, "ver") ? examination::kOrientVertical
                                                      : examination::kOrientHorizontal;
    const std::string type = core::ReadStringKey(kSection, "default_type", "sin", 39, path);
    b.movement = core::EqualsNoCase(type, "lin")   ? examination::kLinear
                 : core::EqualsNoCase(type, "saw") ? examination::kSawtooth
                                                   : examination::kSine;
    b.amplitude = ReadFloatText("default_amp", "32.0");
    b.period = ReadFloatText("default_per", "2.5");
    b.measuredPeriod = b.period;
    b.firstTop = 0;
}

InitPursuitArgs InitPursuitArguments(const PursuitBlock& block) {
    return {stimulation::Hundredths(block.period), stimulation::Hundredths(block.amplitude),
            static_cast<std::int32_t>(block.movement),
            block.orientation == examination::kOrientVertical ? 1 : 0};
}

std::uint32_t ParseTopSide(std::string_view text) {
    return core::EqualsNoCase(text, "left") ? 1u : 2u;
}

std::uint32_t TopSideOf(const std::string& device) {
    return ParseTopSide(stimulation::ReadCapabilityText(device, "toponwichside", "right"));
}

float RecordedFactor(const examination::TestHeader& h) {
    using namespace examination;
    const std::uint32_t f = h.signalFlags;
    auto has = [f](std::uint32_t eye, std::uint32_t axis) { return (f & eye) && (f & axis); };
    if (has(kLeftEye, kHorizontal)) return h.factorLeftH;
    if (has(kRightEye, kHorizontal)) return h.factorRightH;
    if (has(kLeftEye, kVertical)) return h.factorLeftV;
    if (has(kRightEye, kVertical)) return h.factorRightV;
    return 0.0f;
}

float SamplesPerPeriod(float period, std::uint32_t rate) {
    return static_cast<float>(rate) * period;
}

std::vector<std::int32_t> PursuitCurve(float factor, float period, float amplitude,
                                       std::uint32_t rate, std::uint32_t side) {
    const float p = SamplesPerPeriod(period, rate);
    const double two = std::trunc(2.0 * static_cast<double>(p));
    // A zero or unusable factor would divide every value by zero.
    if (!(two >= 1.0 && two <= kMaxCurveValues) || !std::isfinite(factor) || factor == 0.0f)
        return {};
    const auto n = static_cast<std::size_t>(two);
    const float a2 = amplitude / 2.0f;
    std::vector<std::int32_t> curve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The sample less a quarter period in single precision, as an integer meets a float.
        double phase = (static_cast<float>(i) - p / 4.0f) * 2.0 * std::numbers::pi / p;
        if (side == 1) phase += std::numbers::pi;
        curve[i] = platform::TruncToInt((std::sin(phase) * a2 + a2) / factor);
    }
    return curve;
}

namespace {
class StreamSink : public StimulusSink {
public:
    void ShowStimulus(bool on) override { video::Stream().stimulusTrace.store(on ? 1 : 0); }
    void SetStimulus(std::int32_t value) override { video::Stream().stimulusValue.store(value); }
    bool Storing() override { return video::Stream().recording.load() != 0; }
};
}  // namespace

StimulusSink& StreamStimulus() {
    static StreamSink sink;
    return sink;
}

PursuitEventList::PursuitEventList(examination::EventHost* host, StimulusSink& sink)
    : EventList(host), m_sink(sink) {}

void PursuitEventList::BuildPursuitCurve(float factor, float period, float amplitude,
                                         std::uint32_t movement, std::uint32_t rate,
                                         std::uint32_t side) {
    (void)movement;  // the drawn target is a sine whatever the stimulator does
    SetFlags(examination::kWatchTop);
    SetTopTarget(1);
    SetFrameTarget(0);
    SetStepIndex(0);
    SetEvents(nullptr, 0);
    m_index.store(0);
    m_curve = PursuitCurve(factor, period, amplitude, rate, side);
}

void PursuitEventList::OnTop() {
    if (m_sink.Storing()) {
        AddEvent(SampleCount(), examination::kEventPursuitTop, 0);
    }
    m_index.store(0);
    SetFrameTarget(FrameCountValue() + 1);
    AddFlags(examination::kFrameTarget);
    m_sink.ShowStimulus(true);
}

void PursuitEventList::OnFrameTarget() {
    SetFrameTarget(FrameCountValue() + 1);
    if (m_curve.empty()) return;
    const std::int32_t i = m_index.load();
    m_sink.SetStimulus(m_curve[static_cast<std::size_t>(i) % m_curve.size()]);
    m_index.store(i + 1);
}

MeasuredTops MeasureTops(const std::vector<examination::EventRecord>& events, float targetPeriod,
                         std::uint32_t rate) {
    std::vector<std::int32_t> tops;
    for (const auto& e : events)
        if (e.type == examination::kEventPursuitTop) tops.push_back(e.position);
    MeasuredTops m{targetPeriod, 0};
    if (tops.empty()) return m;
    m.firstTop = tops.front();
    if (tops.size() < 2 || rate == 0) return m;
    std::int64_t sum = 0;
    for (std::size_t i = 1; i < tops.size(); ++i) sum += tops[i] - tops[i - 1];
    m.period =
        static_cast<float>(sum) / static_cast<float>(rate) / static_cast<float>(tops.size() - 1);
    return m;
}

void FinishPursuit(PursuitTest& test, const examination::EventList& list) {
    const MeasuredTops m = MeasureTops(list.Events(), test.block.period, test.header.samplingRate);
    test.block.measuredPeriod = m.period;
    test.block.firstTop = m.firstTop;
}

}  // namespace zel::pursuit
