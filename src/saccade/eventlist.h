#pragma once
// The event list of a saccade recording: it steps the target through the sequence on the
// stimulator and, once recording, turns each stimulator top into a target-jump event (type 2,
// value the target position after the jump) that the analysis answers.

#include "examination/eventlist.h"
#include "saccade/sequences.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace zel::saccade {

// What the list drives, called on the thread that runs the list.
class TargetDriver {
public:
    virtual ~TargetDriver() = default;
    // The plug-in's saccade entry: the target goes to current; next is the step after it.
    virtual void Saccade(std::int32_t current, std::int32_t next) = 0;
    // The target in tracker units, drawn as the live trace's second line.
    virtual void ShowTarget(std::int32_t trackerUnits) { (void)trackerUnits; }
};

// Frames a step of D tenths of a second lasts (50 frames per second).
inline constexpr std::int32_t kFramesPerTenth = 5;

class SaccadeEventList : public examination::EventList {
public:
    // sequence: the name of the descriptor's sequence; file: where Load reads it.
    SaccadeEventList(examination::EventHost* host, TargetDriver* driver, std::string sequence,
                     std::string file = SequenceFilePath());

    // Commands the first step.
    void Start() override;
    // A stimulator top while recording: the jump, at the current sample.
    void OnTop() override;
    // The step's time is up: the next step.
    void OnFrameTarget() override;
    // 1002 steps now; 1003 to 1006 jump to step 0 to 3.
    void OnMark(std::uint32_t mark) override;
    // Reads the sequence: for each step its position, type 2 and D x 5 frames. The recording
    // has no sample limit of its own: 0.
    std::int32_t Load() override;

    // Before the start: the factor of the recorded signal shows the target in tracker units;
    // top target 1; only the frame target acts until the record command.
    void Reset(float calibrationFactor);
    // The record command: from now on every top is an event.
    void StartTopWatch() { AddFlags(examination::kWatchTop); }

    // The position of the step in progress (degrees).
    std::int32_t CurrentPosition() const { return m_current.load(); }

private:
    void Command(int step);

    TargetDriver* m_driver;
    std::string m_sequence;
    std::string m_file;
    float m_factor = 0.0f;
    std::atomic<std::int32_t> m_current{0};
};

}  // namespace zel::saccade
