#include "examination/eventlist.h"

#include <algorithm>

namespace zel::examination {

void EventList::OnFrame() {
    const std::int32_t before = m_frameCount.load();
    if (m_host) {
        m_sampleCount.store(m_host->StoredSamples());
        m_frameCount.store(m_host->FrameCount());
    }
    const std::uint32_t flags = m_flags.load();
    if (flags & (kHeld | kFinished)) return;
    if (flags & kTakeMarks) {
        // Taken and cleared in one step: a mark pressed meanwhile waits for the next frame.
        if (const std::uint32_t mark = m_pendingMark.exchange(0)) OnMark(mark);
    }
    if (flags & kFrameTarget) {
        // A wake that came late sees two frames at once: a target between them is reached too.
        const std::int32_t now = m_frameCount.load(), target = m_frameTarget.load();
        if (now == target || (before < target && target < now)) OnFrameTarget();
    }
    if (flags & kWatchTop) {
        const std::int32_t top = m_host ? m_host->ReadTop() : 0;
        m_lastTop.store(top);
        if (top == m_topTarget.load()) OnTop();
    }
}

bool EventList::AddEvent(std::int32_t position, std::int32_t type, std::int32_t value) {
    std::lock_guard<std::mutex> lock(m_eventsMutex);
    if (m_eventCount >= kMaxEvents) return false;
    m_events[static_cast<std::size_t>(m_eventCount++)] = EventRecord{position, type, value};
    return true;
}

void EventList::SetEvents(const EventRecord* events, int count) {
    std::lock_guard<std::mutex> lock(m_eventsMutex);
    m_eventCount = std::clamp(count, 0, kMaxEvents);
    std::copy(events, events + m_eventCount, m_events.begin());
}

int EventList::EventCount() const {
    std::lock_guard<std::mutex> lock(m_eventsMutex);
    return m_eventCount;
}

std::vector<EventRecord> EventList::Events() const {
    std::lock_guard<std::mutex> lock(m_eventsMutex);
    return {m_events.begin(), m_events.begin() + m_eventCount};
}

bool EventList::AddStep(const EventStep& step) {
    if (m_stepCount >= kMaxSteps) return false;
    m_steps[static_cast<std::size_t>(m_stepCount++)] = step;
    return true;
}

}  // namespace zel::examination
