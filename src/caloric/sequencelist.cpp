#include "caloric/sequencelist.h"

#include "caloric/sequence.h"
#include "platform/audio.h"
#include "stimulation/device.h"
#include "video/acquisition.h"

namespace zel::caloric {
namespace {

class StreamActions final : public CaloricStepActions {
public:
    void SetTracePen(std::uint32_t rgb) override { video::Stream().tracePen.store(rgb); }
    void StartStoring() override { video::Stream().recording.store(1); }
    void IrrigationOn() override { Call(stimulation::Entry::irrigationon); }
    void IrrigationOff() override { Call(stimulation::Entry::irrigationoff); }
    void FixationOn() override { Call(stimulation::Entry::fixationon); }
    void FixationOff() override { Call(stimulation::Entry::fixationoff); }

private:
    static void Call(stimulation::Entry e) {
        if (stimulation::StimulatorDevice* d = stimulation::CurrentDevice().load()) d->Call(e);
    }
};

}  // namespace

CaloricStepActions& AcquisitionStepActions() {
    static StreamActions actions;
    return actions;
}

CaloricSequenceList::CaloricSequenceList(examination::EventHost* host, CaloricStepActions& actions,
                                         platform::AudioPlayer* prompts, std::string sequence,
                                         std::string sequencesPath, std::string mainPath)
    : EventList(host),
      m_actions(actions),
      m_player(prompts),
      m_sequence(std::move(sequence)),
      m_sequencesPath(std::move(sequencesPath)),
      m_mainPath(std::move(mainPath)) {}

void CaloricSequenceList::Start() {
    SetFlags(examination::kHeld | examination::kTakeMarks | examination::kFrameTarget);
    SetStepIndex(0);
    m_fixationOn.store(false);
    m_recorded.store(false);
    m_kept.store(nullptr);
}

std::int32_t CaloricSequenceList::Load() {
    m_prompts.store(SequencePromptsEnabled(m_sequence, m_sequencesPath, m_mainPath));
    return LoadSequenceSteps(*this, m_sequence, m_sequencesPath);
}

void CaloricSequenceList::OnMark(std::uint32_t mark) {
    if (mark == examination::kMarkNote) AddEvent(SampleCount(), examination::kEventNoteMark, 0);
}

void CaloricSequenceList::Record() {
    // The first step runs while the recording thread still sees the list held, so the two
    // threads never step at once.
    if (!m_recorded.exchange(true) && StepIndex() == 0) {
        m_live = true;
        CaloricStep();
        m_live = false;
    }
    Release();
}

std::string CaloricSequenceList::KeptPrompt() const {
    const char* kept = m_kept.load();
    return kept ? kept : "";
}

void CaloricSequenceList::Play(const char* prompt) {
    if (prompt && m_prompts.load() && m_player) m_player->Play(prompt);
}

// The recording thread steps on the counts its frame copied, so that steps stay exactly their
// duration apart; the first step, on the user-interface thread, reads the acquisition's own.
std::int32_t CaloricSequenceList::CurrentSamples() const {
    return m_live && Host() ? Host()->StoredSamples() : SampleCount();
}

std::int32_t CaloricSequenceList::CurrentFrame() const {
    return m_live && Host() ? Host()->FrameCount() : FrameCountValue();
}

void CaloricSequenceList::CaloricStep() {
    // A step of 0 seconds is over as soon as it began: the next one follows on the same frame
    // rather than waiting for a frame count that has already gone by.
    for (;;) {
        if (Flags() & examination::kFinished) return;
        const int index = StepIndex();
        if (index < 0 || index >= StepCount()) {
            MarkFinished();
            return;
        }
        if (m_fixationOn.exchange(false)) m_actions.FixationOff();
        const examination::EventStep step = Step(index);
        const std::int32_t type = step.type;
        switch (type) {
            case kStepIrrigation:
                m_actions.SetTracePen(kPenCyan);
                m_actions.StartStoring();
                Play(kPromptIrrigation);
                AddEvent(CurrentSamples(), type, 0);
                m_actions.IrrigationOn();
                m_kept.store(kPromptEndIrrigation);
                break;
            case kStepPause:
                m_actions.SetTracePen(kPenWhite);
                m_actions.StartStoring();
                Play(kPromptPause);
                AddEvent(CurrentSamples(), type, 0);
                m_kept.store(nullptr);
                break;
            case kStepNormal:
                m_actions.SetTracePen(kPenGreen);
                m_actions.StartStoring();
                Play(m_kept.load());
                AddEvent(CurrentSamples(), type, 0);
                m_actions.IrrigationOff();
                m_kept.store(nullptr);
                break;
            case kStepEyesOpen:
                m_actions.SetTracePen(kPenYellow);
                m_actions.StartStoring();
                Play(kPromptFixation);
                AddEvent(CurrentSamples(), type, 0);
                m_actions.FixationOn();
                m_fixationOn.store(true);
                m_kept.store(kPromptEndFixation);
                break;
            default:  // the end marker
                Play(kPromptEnd);
                AddEvent(CurrentSamples(), kStepEnd, 0);
                m_kept.store(nullptr);
                MarkFinished();
                break;
        }
        SetFrameTarget(step.duration + CurrentFrame());
        SetStepIndex(index + 1);
        if (step.duration > 0 || type == kStepEnd) return;
    }
}

}  // namespace zel::caloric
