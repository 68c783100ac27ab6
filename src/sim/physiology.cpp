#include "sim/patient.h"

#include <algorithm>
#include <cmath>

namespace zel::sim {

namespace {

// Minimum-jerk position profile, 0..1 over the movement.
double MinJerk(double s) {
    s = std::clamp(s, 0.0, 1.0);
    return s * s * s * (10.0 - 15.0 * s + 6.0 * s * s);
}

// A target step faster than this within one integration step is a jump, not a movement.
constexpr double kJumpDeg = 0.5;
// Below this the vestibular drive is too weak to beat.
constexpr double kMinBeatingSpv = 0.5;

}  // namespace

VirtualPatient::VirtualPatient(PatientParameters p, LabControl& control)
    : m_p(std::move(p)), m_control(control), m_rng(m_p.seed) {
    if (!(m_p.step > 0.0)) m_p.step = 0.001;
}

double VirtualPatient::SaccadeDuration(double amplitudeDeg) const {
    return m_p.durationPerDegree * std::fabs(amplitudeDeg) + m_p.durationIntercept;
}

double VirtualPatient::CaloricSpv(const LabState& s, double t) const {
    if (s.irrigationStart < 0.0) return 0.0;
    const double tau = t - s.irrigationStart - m_p.caloricLatency;
    const double tauPeak = m_p.caloricCulmination - m_p.caloricLatency;
    if (tau <= 0.0 || tauPeak <= 0.0) return 0.0;
    const double x = tau / tauPeak;
    const double k = m_p.caloricShape;
    const double curve = std::pow(x, k) * std::exp(k * (1.0 - x));  // 1 at the culmination
    const bool warm = s.irrigationTemperature >= m_p.warmThreshold;
    const bool right = s.irrigationEar == Ear::Right;
    double peak = right ? (warm ? m_p.peakRightWarm : m_p.peakRightCold)
                        : (warm ? m_p.peakLeftWarm : m_p.peakLeftCold);
    // Warm water excites the irrigated canal: slow phases away from that ear; cold water the
    // reverse. Right warm and left cold drift towards increasing X.
    const double sign = (right == warm) ? 1.0 : -1.0;
    return sign * std::fabs(peak) * curve;
}

double VirtualPatient::VestibularSpv(const LabState& s, double t) const {
    double spv = CaloricSpv(s, t);
    auto it = m_p.positionalSpv.find(PositionKey(s.headPosition));
    spv += it != m_p.positionalSpv.end() ? it->second : m_p.spontaneousSpv;
    const double w = ChairVelocity(s.chair, t);
    const double g = m_p.vorGain * (w > 0.0 ? 1.0 + m_p.vorAsymmetry : 1.0 - m_p.vorAsymmetry);
    spv -= g * w;  // compensatory: against the chair
    return spv;
}

void VirtualPatient::StartSaccade(double t, double dh, double dv) {
    m_inSaccade = true;
    m_sacStart = t;
    m_sacDuration = SaccadeDuration(std::hypot(dh, dv));
    m_sacDone = 0.0;
    m_sacH = dh;
    m_sacV = dv;
}

void VirtualPatient::Schedule(double at, bool primary) {
    m_pending = true;
    m_pendingAt = at;
    m_pendingPrimary = primary;
}

void VirtualPatient::Step(const LabState& s, double t0, double dt) {
    const double t = t0 + dt;
    TargetPosition tgt = TargetAt(s.target, t);
    // With no target, a lit fixation light is a target straight ahead.
    if (!tgt.visible && s.fixationLight) tgt = TargetPosition{true, 0.0f, 0.0f};

    double vest = VestibularSpv(s, t);
    double smoothH = 0.0, smoothV = 0.0;

    if (tgt.visible) {
        vest *= m_p.fixationIndex;
        const double dh = tgt.horizontalDeg - m_lastTarget.horizontalDeg;
        const double dv = tgt.verticalDeg - m_lastTarget.verticalDeg;
        if (!m_lastTarget.visible || std::hypot(dh, dv) > kJumpDeg) {
            // A step (or a target appearing): a primary saccade after the reaction time.
            std::normal_distribution<double> jitter(0.0, m_p.saccadeLatencyJitter);
            double latency =
                m_p.saccadeLatency + (m_p.saccadeLatencyJitter > 0.0 ? jitter(m_rng) : 0.0);
            latency = std::max(latency, 0.08);
            // The step came at the latest at the start of this integration step.
            Schedule(t0 + latency, true);
            m_targetMoving = false;
            m_targetVelH = m_targetVelV = 0.0;
        } else {
            m_targetVelH = dh / dt;
            m_targetVelV = dv / dt;
            const bool moving = std::hypot(m_targetVelH, m_targetVelV) > 0.5;
            if (moving && !m_targetMoving) m_moveStart = t;
            m_targetMoving = moving;
            if (moving && t - m_moveStart >= m_p.pursuitLatency) {
                smoothH = m_p.pursuitGain * m_targetVelH;
                smoothV = m_p.pursuitGain * m_targetVelV;
            }
        }
        if (!m_inSaccade && !m_pending) {
            const double err = std::hypot(tgt.horizontalDeg - m_h, tgt.verticalDeg - m_v);
            if (m_targetMoving && err > m_p.catchUpThreshold)
                Schedule(std::max(t + m_p.catchUpLatency, m_lastSaccadeEnd + m_p.correctiveLatency),
                         false);
            else if (!m_targetMoving && err > m_p.correctiveThreshold)
                Schedule(std::max(t, m_lastSaccadeEnd + m_p.correctiveLatency), false);
        }
        if (m_pending && !m_inSaccade && t >= m_pendingAt) {
            double eh = tgt.horizontalDeg - m_h, ev = tgt.verticalDeg - m_v;
            if (m_pendingPrimary) {
                eh *= 1.0 - m_p.saccadeUndershoot;
                ev *= 1.0 - m_p.saccadeUndershoot;
            } else if (m_targetMoving) {
                // Aim where the target will be, less what pursuit covers meanwhile.
                const double d = SaccadeDuration(std::hypot(eh, ev));
                eh += (1.0 - m_p.pursuitGain) * m_targetVelH * d;
                ev += (1.0 - m_p.pursuitGain) * m_targetVelV * d;
            }
            m_pending = false;
            if (std::hypot(eh, ev) > 0.05) StartSaccade(t, eh, ev);
        }
    } else {
        m_pending = false;
        m_targetMoving = false;
        // Nystagmus in darkness: the slow phase carries the eye off, a fast phase resets it.
        if (!m_inSaccade && std::fabs(vest) > kMinBeatingSpv) {
            const double dir = vest > 0.0 ? 1.0 : -1.0;
            const double beat =
                std::clamp(std::fabs(vest) * m_p.beatInterval, m_p.minBeat, m_p.maxBeat);
            if (dir * m_h >= beat / 2.0) StartSaccade(t, -dir * beat, 0.0);
        }
    }

    m_h += (smoothH + vest) * dt;
    m_v += smoothV * dt;

    if (m_inSaccade) {
        const double done = m_sacDuration > 0.0 ? (t - m_sacStart) / m_sacDuration : 1.0;
        const double inc = MinJerk(done) - MinJerk(m_sacDone);
        m_h += m_sacH * inc;
        m_v += m_sacV * inc;
        m_sacDone = done;
        if (done >= 1.0) {
            m_inSaccade = false;
            m_lastSaccadeEnd = t;
        }
    }

    if (m_p.blinkRate > 0.0 && t >= m_nextBlink) {
        m_blinkEnd = t + m_p.blinkDuration;
        std::exponential_distribution<double> gap(m_p.blinkRate / 60.0);
        m_nextBlink = t + m_p.blinkDuration + gap(m_rng);
    }
    m_lastTarget = tgt;
}

EyeState VirtualPatient::EyeAt(double t) {
    const LabState s = m_control.Snapshot();
    if (!m_started) {
        m_started = true;
        m_t = t;
        TargetPosition tgt = TargetAt(s.target, t);
        m_h = tgt.visible ? tgt.horizontalDeg : 0.0;
        m_v = tgt.visible ? tgt.verticalDeg : 0.0;
        m_lastTarget = tgt;
        if (m_p.blinkRate > 0.0) {
            std::exponential_distribution<double> gap(m_p.blinkRate / 60.0);
            m_nextBlink = t + gap(m_rng);
        }
    }
    const double dt = m_p.step;
    while (t - m_t >= dt * (1.0 - 1e-9)) {
        Step(s, m_t, dt);
        m_t += dt;
    }
    if (t - m_t > 1e-9) {
        Step(s, m_t, t - m_t);
        m_t = t;
    }
    EyeState e;
    e.horizontalDeg = static_cast<float>(m_h);
    e.verticalDeg = static_cast<float>(m_v);
    e.blink = m_t < m_blinkEnd;
    return e;
}

std::string PositionKey(const std::string& name) {
    std::size_t a = 0, b = name.size();
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (a < b && blank(name[a])) ++a;
    while (b > a && (blank(name[b - 1]) || name[b - 1] == '*')) --b;
    return name.substr(a, b - a);
}

std::shared_ptr<VirtualPatient> SeatPatient(const PatientParameters& p) {
    auto patient = std::make_shared<VirtualPatient>(p);
    Lab().SetGazeSource(patient);
    return patient;
}

}  // namespace zel::sim
