#pragma once
// The virtual lab: one per process, shared by the virtual camera (which renders the eye) and
// the VIRTUAL stimulator plug-in (which drives the virtual patient). No examination code uses
// it: examinations talk to the grabber and the stimulator only.

#include <memory>
#include <mutex>

namespace zel::sim {

// Where the virtual eye is at one instant.
struct EyeState {
    float horizontalDeg = 0.0f;  // positive towards increasing image X
    float verticalDeg = 0.0f;    // positive upwards
    float pupilScale = 1.0f;     // pupil diameter relative to the patient's nominal one
    bool blink = false;          // lid closed: no pupil visible
};

// Tells where the eye looks at time t, in seconds on the camera's field clock (field n is at
// n * 0.020 s from the start of the camera). Called with non-decreasing t.
class GazeSource {
public:
    virtual ~GazeSource() = default;
    virtual EyeState EyeAt(double t) = 0;
};

// A gaze that stays where it is told.
class FixedGaze : public GazeSource {
public:
    explicit FixedGaze(EyeState state = {}) : m_state(state) {}
    EyeState EyeAt(double) override { return m_state; }

private:
    EyeState m_state;
};

class VirtualLab {
public:
    // The eye at time t of the camera; also advances the lab's clock to it. A camera started
    // again counts its fields from 0: a time more than a second behind the clock continues
    // the lab's time from where it was, so that the patient goes on moving.
    EyeState EyeAt(double t);
    // Time of the last field asked for (the lab's "now" for the stimulator side).
    double Now() const;

    void SetGazeSource(std::shared_ptr<GazeSource> source);
    std::shared_ptr<GazeSource> Gaze() const;

    // Back to a fixed straight-ahead gaze at time 0 (tests).
    void Reset();

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<GazeSource> m_gaze = std::make_shared<FixedGaze>();
    double m_now = 0.0;
    double m_offset = 0.0;  // lab time - camera time since the camera last started again
};

VirtualLab& Lab();

}  // namespace zel::sim
