#pragma once
// What the virtual lab's equipment is doing: the target a stimulator shows, the fixation light,
// the irrigator and the chair, and what the operator does by hand (which ear and temperature
// the irrigator is in, the patient's head position). Written by the VIRTUAL stimulator and the
// operator's controls, read by the virtual patient. Times are on the lab's field clock.
//
// Directions: horizontal degrees grow towards increasing tracker X (for a camera facing the
// patient, the patient's left), vertical degrees upwards; chair angles grow in the same sense
// as horizontal gaze.

#include <mutex>
#include <string>

namespace zel::sim {

enum class TargetKind { None, Fixed, Square, Pursuit };

// The target's movement from `start` on; before it, the target holds its starting position.
struct TargetMotion {
    TargetKind kind = TargetKind::None;
    bool vertical = false;
    double start = 0.0;
    float position = 0.0f;   // Fixed: degrees
    float amplitude = 0.0f;  // Square, Pursuit: degrees from one extreme to the other
    float period = 0.0f;     // Square, Pursuit: seconds
    int movement = 2;        // Pursuit: 2 sine, 3 linear (triangle), 4 sawtooth
};

struct TargetPosition {
    bool visible = false;
    float horizontalDeg = 0.0f;
    float verticalDeg = 0.0f;
};

// Square and pursuit movements start each cycle at the low extreme (-amplitude / 2); a square
// target jumps to +amplitude / 2 at half the period.
TargetPosition TargetAt(const TargetMotion& motion, double t);

enum class Ear { Right, Left };

struct ChairMotion {
    enum Kind { Still, Sine, Rotation };
    Kind kind = Still;
    double start = 0.0;
    float angle = 0.0f;      // Still: the angle; Sine: the centre; Rotation: angle at start
    float amplitude = 0.0f;  // Sine: peak angle from the centre, degrees
    float period = 0.0f;     // Sine: seconds
    float velocity = 0.0f;   // Rotation: degrees per second
};

float ChairAngle(const ChairMotion& chair, double t);
float ChairVelocity(const ChairMotion& chair, double t);

struct LabState {
    TargetMotion target;
    bool fixationLight = false;
    bool irrigating = false;
    double irrigationStart = -1.0;   // last irrigationon, -1 when none yet
    Ear irrigationEar = Ear::Right;  // as the irrigator stood at irrigationon
    float irrigationTemperature = 44.0f;
    // The operator's settings.
    Ear irrigatorEar = Ear::Right;
    float irrigatorTemperature = 44.0f;
    std::string headPosition;
    ChairMotion chair;
};

class LabControl {
public:
    LabState Snapshot() const;

    void SetTarget(const TargetMotion& motion);
    void SetFixationLight(bool on);
    void StartIrrigation(double t);
    void StopIrrigation(double t);
    void SetIrrigator(Ear ear, float temperature);
    void SetHeadPosition(std::string position);
    void SetChair(const ChairMotion& chair);

    void Reset();

private:
    mutable std::mutex m_mutex;
    LabState m_state;
};

// The lab's one set of equipment, shared by the stimulator plug-in and the patient.
LabControl& Control();

}  // namespace zel::sim
