#include "sim/control.h"

#include <cmath>
#include <numbers>

namespace zel::sim {

namespace {

// Position within the cycle, 0 <= phase < 1.
double Phase(double elapsed, double period) {
    double c = elapsed / period;
    return c - std::floor(c);
}

}  // namespace

TargetPosition TargetAt(const TargetMotion& m, double t) {
    TargetPosition p;
    if (m.kind == TargetKind::None) return p;
    p.visible = true;
    const double half = m.amplitude / 2.0;
    double deg = m.position;
    if (m.kind != TargetKind::Fixed) {
        deg = -half;
        if (m.period > 0.0f && t > m.start) {
            const double ph = Phase(t - m.start, m.period);
            if (m.kind == TargetKind::Square) {
                deg = ph < 0.5 ? -half : half;
            } else if (m.movement == 3) {  // triangle
                deg = ph < 0.5 ? -half + 4.0 * half * ph : 3.0 * half - 4.0 * half * ph;
            } else if (m.movement == 4) {  // sawtooth: a ramp, then the jump back
                deg = -half + 2.0 * half * ph;
            } else {
                deg = -half * std::cos(2.0 * std::numbers::pi * ph);
            }
        }
    }
    (m.vertical ? p.verticalDeg : p.horizontalDeg) = static_cast<float>(deg);
    return p;
}

float ChairAngle(const ChairMotion& c, double t) {
    const double e = t > c.start ? t - c.start : 0.0;
    switch (c.kind) {
        case ChairMotion::Sine:
            if (c.period <= 0.0f) return c.angle;
            return static_cast<float>(
                c.angle + c.amplitude * std::sin(2.0 * std::numbers::pi * e / c.period));
        case ChairMotion::Rotation:
            return static_cast<float>(c.angle + c.velocity * e);
        default:
            return c.angle;
    }
}

float ChairVelocity(const ChairMotion& c, double t) {
    if (t < c.start) return 0.0f;
    const double e = t - c.start;
    switch (c.kind) {
        case ChairMotion::Sine:
            if (c.period <= 0.0f) return 0.0f;
            return static_cast<float>(c.amplitude * 2.0 * std::numbers::pi / c.period *
                                      std::cos(2.0 * std::numbers::pi * e / c.period));
        case ChairMotion::Rotation:
            return c.velocity;
        default:
            return 0.0f;
    }
}

LabState LabControl::Snapshot() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

void LabControl::SetTarget(const TargetMotion& motion) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.target = motion;
}

void LabControl::SetFixationLight(bool on) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.fixationLight = on;
}

void LabControl::StartIrrigation(double t) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.irrigating = true;
    m_state.irrigationStart = t;
    m_state.irrigationEar = m_state.irrigatorEar;
    m_state.irrigationTemperature = m_state.irrigatorTemperature;
}

void LabControl::StopIrrigation(double) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.irrigating = false;
}

void LabControl::SetIrrigator(Ear ear, float temperature) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.irrigatorEar = ear;
    m_state.irrigatorTemperature = temperature;
}

void LabControl::SetHeadPosition(std::string position) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.headPosition = std::move(position);
}

void LabControl::SetChair(const ChairMotion& chair) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.chair = chair;
}

void LabControl::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = LabState{};
}

LabControl& Control() {
    static LabControl control;
    return control;
}

}  // namespace zel::sim
