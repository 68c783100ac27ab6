#include "saccade/eventlist.h"

#include <algorithm>
#include <cmath>

namespace zel::saccade {

using examination::EventStep;

namespace {
// The step type of every saccade step, as the event type of its jump.
constexpr std::int32_t kStepType = examination::kEventSaccadeTop;
// A step of the table holds its target position in its first word, its frames in its value.
std::int32_t Position(const EventStep& s) {
    return s.duration;
}
std::int32_t Frames(const EventStep& s) {
    return s.value;
}
}  // namespace

SaccadeEventList::SaccadeEventList(examination::EventHost* host, TargetDriver* driver,
                                   std::string sequence, std::string file)
    : EventList(host), m_driver(driver), m_sequence(std::move(sequence)), m_file(std::move(file)) {}

std::int32_t SaccadeEventList::Load() {
    ClearSteps();
    for (const SaccadeStep& s : ReadSequenceSteps(m_sequence, m_file)) {
        // A step shorter than a frame would never reach its frame target: one frame at least.
        const std::int32_t frames = std::max<std::int64_t>(
            1, std::min<std::int64_t>(std::int64_t{s.duration} * kFramesPerTenth, 1 << 30));
        if (!AddStep(EventStep{s.position, kStepType, frames})) break;
    }
    return 0;
}

void SaccadeEventList::Reset(float calibrationFactor) {
    m_factor = calibrationFactor;
    SetTopTarget(1);
    SetStepIndex(0);
    SetFlags(examination::kFrameTarget);
}

void SaccadeEventList::Start() {
    if (StepCount() > 0) Command(0);
}

void SaccadeEventList::OnFrameTarget() {
    if (StepCount() > 0) Command(StepIndex());
}

void SaccadeEventList::OnMark(std::uint32_t mark) {
    if (StepCount() == 0) return;
    if (mark == examination::kMarkSaccadeStep)
        Command(StepIndex());
    else if (mark >= examination::kMarkSaccadeJump0 && mark <= examination::kMarkSaccadeJump3)
        Command(static_cast<int>(mark - examination::kMarkSaccadeJump0));
}

void SaccadeEventList::OnTop() {
    AddEvent(SampleCount(), examination::kEventSaccadeTop, m_current.load());
}

void SaccadeEventList::Command(int step) {
    const int n = StepCount();
    if (step < 0 || step >= n) step = 0;
    const int next = step + 1 < n ? step + 1 : 0;
    const EventStep& s = Step(step);
    m_current.store(Position(s));
    if (m_driver) {
        m_driver->Saccade(Position(s), Position(Step(next)));
        const float units = static_cast<float>(Position(s)) / m_factor;
        if (std::isfinite(units) && std::fabs(units) < 1e9f)
            m_driver->ShowTarget(static_cast<std::int32_t>(units));
    }
    SetFrameTarget(FrameCountValue() + Frames(s));
    SetStepIndex(next);
}

}  // namespace zel::saccade
