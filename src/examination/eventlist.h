#pragma once
// The event list of a recording: a small state machine stepped once per frame by the
// recording thread, with the examination's table of timed steps and the events that happened,
// each stamped with its sample index. Each examination specialises the virtual operations.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace zel::examination {

enum EventListFlag : std::uint32_t {
    kWatchTop = 1,     // read the stimulator's top value each frame
    kFrameTarget = 2,  // run the step operation at the frame target
    kTakeMarks = 4,    // take the pending marks
    kFinished = 8,
    kHeld = 16,  // waiting for the record command
};

// Marks the user-interface thread leaves for the next frame.
enum PendingMark : std::uint32_t {
    kMarkSaccadeStep = 1002,   // step now
    kMarkSaccadeJump0 = 1003,  // 1003 to 1006: jump to step 0 to 3
    kMarkSaccadeJump3 = 1006,
    kMarkNote = 1013,
    kMarkFixation = 1014,
};

enum EventType : std::int32_t {
    kEventPursuitTop = 1,
    kEventSaccadeTop = 2,  // value: the step's parameter
    kEventIrrigation = 100,
    kEventPause = 101,
    kEventNormal = 102,
    kEventEyesOpen = 103,
    kEventCaloricEnd = 104,
    kEventNoteMark = 107,
    kEventFixationOn = 108,
    kEventFixationOff = 109,
    kEventPendularEnd = 110,
};

// 12 bytes, also the file format.
struct EventRecord {
    std::int32_t position = 0;  // sample index within the saved trace
    std::int32_t type = 0;
    std::int32_t value = 0;
    friend bool operator==(const EventRecord&, const EventRecord&) = default;
};

struct EventStep {
    std::int32_t duration = 0;  // or the step's parameter
    std::int32_t type = 0;
    std::int32_t value = 0;
};

inline constexpr int kMaxEvents = 100;
inline constexpr int kMaxSteps = 100;

// What the per-frame step reads: the acquisition's counts and the stimulator's top value.
// Called on the recording thread.
class EventHost {
public:
    virtual ~EventHost() = default;
    virtual std::int32_t StoredSamples() = 0;
    virtual std::int32_t FrameCount() = 0;
    virtual std::int32_t ReadTop() { return 0; }
};

// The base does nothing in its operations. Specialisations override, in slot order: Start
// (the first operation of a recording), OnTop (the top value equals the top target),
// OnFrameTarget (the step operation), OnMark (a pending mark, taken once), Load (reads the
// examination's sequence, returns the samples it needs). OnFrame, the mark and the held flag
// are safe across the recording and user-interface threads; events may be added from both.
class EventList {
public:
    explicit EventList(EventHost* host = nullptr) : m_host(host) {}
    virtual ~EventList() = default;
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    virtual void Start() {}
    virtual void OnTop() {}
    virtual void OnFrameTarget() {}
    virtual void OnMark(std::uint32_t mark) { (void)mark; }
    virtual std::int32_t Load() { return 0; }
    // Whether a list without events still writes its (empty) event file.
    virtual bool WritesEmptyFile() const { return true; }

    // The per-frame step, on the recording thread.
    void OnFrame();

    // Appends an event; a 101st is refused (false) and the list keeps its 100.
    bool AddEvent(std::int32_t position, std::int32_t type, std::int32_t value);
    // Replaces the events (files being read); at most kMaxEvents are taken.
    void SetEvents(const EventRecord* events, int count);
    int EventCount() const;
    std::vector<EventRecord> Events() const;

    // Appends a step to the table; a 101st is refused (false).
    bool AddStep(const EventStep& step);
    int StepCount() const { return m_stepCount; }
    const EventStep& Step(int i) const { return m_steps[static_cast<std::size_t>(i)]; }
    void ClearSteps() { m_stepCount = 0; }

    // Setters the examinations use.
    void Release() { m_flags.fetch_and(~std::uint32_t{kHeld}); }
    void AddFlags(std::uint32_t f) { m_flags.fetch_or(f); }
    void SetFlags(std::uint32_t f) { m_flags.store(f); }
    void SetStepIndex(std::int32_t i) { m_stepIndex.store(i); }
    void SetTopTarget(std::int32_t t) { m_topTarget.store(t); }
    void SetFrameTarget(std::int32_t f) { m_frameTarget.store(f); }
    void MarkFinished() { m_flags.fetch_or(kFinished); }
    // The user-interface thread's mark; one taken per frame, pressing twice gives one.
    void RequestMark(std::uint32_t mark) { m_pendingMark.store(mark); }

    std::uint32_t Flags() const { return m_flags.load(); }
    std::int32_t TopTarget() const { return m_topTarget.load(); }
    std::uint32_t PendingMarkValue() const { return m_pendingMark.load(); }
    std::int32_t FrameTargetValue() const { return m_frameTarget.load(); }
    std::int32_t SampleCount() const { return m_sampleCount.load(); }
    std::int32_t FrameCountValue() const { return m_frameCount.load(); }
    std::int32_t LastTop() const { return m_lastTop.load(); }
    std::int32_t StepIndex() const { return m_stepIndex.load(); }

protected:
    EventHost* Host() const { return m_host; }

private:
    EventHost* m_host;
    std::atomic<std::uint32_t> m_flags{0};
    std::atomic<std::int32_t> m_topTarget{0};
    std::atomic<std::uint32_t> m_pendingMark{0};
    std::atomic<std::int32_t> m_frameTarget{0};
    std::atomic<std::int32_t> m_sampleCount{0};
    std::atomic<std::int32_t> m_frameCount{0};
    std::atomic<std::int32_t> m_lastTop{0};
    std::atomic<std::int32_t> m_stepIndex{0};
    std::array<EventStep, kMaxSteps> m_steps{};
    int m_stepCount = 0;
    // Held for the few instructions of an append or a copy only.
    mutable std::mutex m_eventsMutex;
    std::array<EventRecord, kMaxEvents> m_events{};
    int m_eventCount = 0;
};

}  // namespace zel::examination
