#pragma once
// The event list of a caloric recording: the sequence's timed steps, each switching the
// irrigator and the fixation light, playing its prompt, colouring the live trace and leaving an
// event; note marks become events too.

#include "examination/eventlist.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace zel::platform {
class AudioPlayer;
}

namespace zel::caloric {

// What a step does to the lab, the acquisition and the loudspeaker; called on the thread that
// runs the step (the user-interface thread for the first, the recording thread after).
class CaloricStepActions {
public:
    virtual ~CaloricStepActions() = default;
    virtual void SetTracePen(std::uint32_t rgb) = 0;  // the live trace's colour
    virtual void StartStoring() = 0;                  // samples stored from now on
    virtual void IrrigationOn() = 0;
    virtual void IrrigationOff() = 0;
    virtual void FixationOn() = 0;
    virtual void FixationOff() = 0;
};

// The process-wide recording stream and the running examination's stimulator.
CaloricStepActions& AcquisitionStepActions();

class CaloricSequenceList : public examination::EventList {
public:
    // host: the acquisition's counts; prompts may be null (no sound at all).
    CaloricSequenceList(examination::EventHost* host, CaloricStepActions& actions,
                        platform::AudioPlayer* prompts, std::string sequence,
                        std::string sequencesPath = {}, std::string mainPath = {});

    // Held, marks and the frame target on, step 0, fixation off.
    void Start() override;
    void OnFrameTarget() override { CaloricStep(); }
    void OnMark(std::uint32_t mark) override;
    // The sequence's steps; the sum of their durations in samples.
    std::int32_t Load() override;
    bool WritesEmptyFile() const override { return false; }

    // The record command: the first step runs at once, unless one ran already, then the list is
    // released for the recording thread.
    void Record();
    // Runs the next step.
    void CaloricStep();

    bool PromptsEnabled() const { return m_prompts.load(); }
    bool FixationOnFlag() const { return m_fixationOn.load(); }
    // The prompt kept for the next "NORMAL" step, empty for none.
    std::string KeptPrompt() const;
    const std::string& Sequence() const { return m_sequence; }

private:
    void Play(const char* prompt);
    std::int32_t CurrentSamples() const;
    std::int32_t CurrentFrame() const;

    CaloricStepActions& m_actions;
    platform::AudioPlayer* m_player;
    std::string m_sequence;
    std::string m_sequencesPath;
    std::string m_mainPath;
    std::atomic<bool> m_prompts{false};
    std::atomic<bool> m_fixationOn{false};
    std::atomic<bool> m_recorded{false};
    std::atomic<const char*> m_kept{nullptr};
    bool m_live = false;  // the step runs on the record command
};

}  // namespace zel::caloric
