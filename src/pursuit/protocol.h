#pragma once
// The pursuit recording: the defaults of [PURSUIT], what the stimulator is told, the expected
// target curve drawn on the live trace, the event list that restarts it at every stimulator
// top, and the measured period and first top kept with the test.

#include "examination/eventlist.h"
#include "examination/testdescriptor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zel::pursuit {

inline constexpr const char* kSection = "PURSUIT";
inline constexpr const char* kDefaultDevice = "VIRTUAL";

// Orientation, movement, amplitude and period of a new test from [PURSUIT] (default_orient
// "hor"/"ver", default_type "sin"/"lin"/"saw", default_amp, default_per as "%f" texts).
void ApplyPursuitDefaults(examination::PursuitTest& test);

// The four arguments of initpursuit: period × 100, amplitude × 100 (truncated, single
// precision), movement, 1 for a vertical test.
struct InitPursuitArgs {
    std::int32_t period = 0;
    std::int32_t amplitude = 0;
    std::int32_t movement = 0;
    std::int32_t vertical = 0;
    friend bool operator==(const InitPursuitArgs&, const InitPursuitArgs&) = default;
};
InitPursuitArgs InitPursuitArguments(const examination::PursuitBlock& block);

// Side of the top from the device's toponwichside capability ("left", any case: 1, else 2).
std::uint32_t TopSideOf(const std::string& device);
std::uint32_t ParseTopSide(std::string_view text);

// The calibration factor of the recorded eye and axis, in the order left-horizontal,
// right-horizontal, left-vertical, right-vertical of the test's flags; 0 when none is set.
float RecordedFactor(const examination::TestHeader& h);

// Samples per period, in single precision.
float SamplesPerPeriod(float period, std::uint32_t rate);

// Two periods of the expected target in tracker units: a raised sine from 0 to the amplitude,
// starting at its low point (side 2) or its high point (side 1). The movement does not change
// it. Empty when the period or the factor cannot give a curve.
std::vector<std::int32_t> PursuitCurve(float factor, float period, float amplitude,
                                       std::uint32_t rate, std::uint32_t side);

// Where the list shows the target and learns whether samples are stored: the recording
// stream in a real recording, a fake in the tests.
class StimulusSink {
public:
    virtual ~StimulusSink() = default;
    virtual void ShowStimulus(bool on) = 0;
    virtual void SetStimulus(std::int32_t value) = 0;
    virtual bool Storing() = 0;
};
// The recording stream's stimulus line and recording flag.
StimulusSink& StreamStimulus();

// Watches the top (top target 1) from the start of the acquisition, not held for the record
// command. Each top is stored as an event while samples are stored, and restarts the curve in
// phase with the stimulator; from then on every frame shows the next value of the curve.
class PursuitEventList : public examination::EventList {
public:
    PursuitEventList(examination::EventHost* host, StimulusSink& sink = StreamStimulus());

    // BuildPursuitCurve: the curve, counts and index reset, the top watched.
    void BuildPursuitCurve(float factor, float period, float amplitude, std::uint32_t movement,
                           std::uint32_t rate, std::uint32_t side);
    const std::vector<std::int32_t>& Curve() const { return m_curve; }
    std::int32_t CurveIndex() const { return m_index.load(); }

    void OnTop() override;
    void OnFrameTarget() override;

private:
    StimulusSink& m_sink;
    std::vector<std::int32_t> m_curve;
    std::atomic<std::int32_t> m_index{0};
};

// The measured period and first-top index from the tops of the recording. Without tops: the
// target period and 0. With a single top there is no interval to measure: the target period,
// and the top's index.
struct MeasuredTops {
    float period = 0.0f;
    std::int32_t firstTop = 0;
};
MeasuredTops MeasureTops(const std::vector<examination::EventRecord>& events, float targetPeriod,
                         std::uint32_t rate);
// Writes them into the block (the stop of a recording).
void FinishPursuit(examination::PursuitTest& test, const examination::EventList& list);

}  // namespace zel::pursuit
