#pragma once
// The virtual patient: where the eyes of a seated patient look, moment by moment, given what
// the lab's equipment does (sim/control.h). Eye movements are integrated on a fine time step and
// sampled at each field's time.
//
// Sources of the defaults:
//  [Carpenter]  Carpenter RHS. Movements of the Eyes, 2nd ed. London: Pion; 1988.
//  [Bahill]     Bahill AT, Clark MR, Stark L. The main sequence, a tool for studying human eye
//               movements. Math Biosci 1975;24:191-204.
//  [Becker]     Becker W. The neurobiology of saccadic eye movements. Metrics. Rev Oculomot Res
//               1989;3:13-67.
//  [LeighZee]   Leigh RJ, Zee DS. The Neurology of Eye Movements, 4th ed. Oxford University
//               Press; 2006.
//  [Lisberger]  Lisberger SG, Morris EJ, Tychsen L. Visual motion processing and sensory-motor
//               integration for smooth pursuit eye movements. Annu Rev Neurosci 1987;10:97-129.
//  [Schalen]    Schalén L. Quantification of tracking eye movements in normal subjects. Acta
//               Otolaryngol 1980;90:404-413.
//  [deBrouwer]  de Brouwer S, Yuksel D, Blohm G, Missal M, Lefèvre P. What triggers catch-up
//               saccades during visual tracking? J Neurophysiol 2002;87:1646-1650.
//  [BalohHon]   Baloh RW, Honrubia V. Clinical Neurophysiology of the Vestibular System, 3rd
//               ed. Oxford University Press; 2001.
//  [Barber]     Barber HO, Stockwell CW. Manual of Electronystagmography, 2nd ed. St Louis:
//               Mosby; 1980.
//  [Jongkees]   Jongkees LBW, Maas JPM, Philipszoon AJ. Clinical nystagmography. Pract
//               Otorhinolaryngol 1962;24:65-93.
//  [Bentivoglio] Bentivoglio AR et al. Analysis of blink rate patterns in normal subjects. Mov
//               Disord 1997;12:1028-1034.
//  [Caffier]    Caffier PP, Erdmann U, Ullsperger P. Experimental evaluation of eye-blink
//               parameters as a drowsiness measure. Eur J Appl Physiol 2003;89:319-325.

#include "sim/control.h"
#include "sim/lab.h"

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace zel::sim {

struct PatientParameters {
    std::string name = "Patient virtuel";

    // Saccades to a target step.
    double saccadeLatency = 0.200;        // s; visually guided, 180-220 ms [Carpenter] [LeighZee]
    double saccadeLatencyJitter = 0.025;  // s, standard deviation [Carpenter]
    double saccadeUndershoot =
        0.10;  // fraction of the step; primary saccades fall ~10% short [Becker]
    double correctiveLatency =
        0.130;  // s from the end of a saccade to its correction, 100-150 ms [Becker]
    double correctiveThreshold = 0.5;   // deg of error left that is corrected [Becker]
    double durationPerDegree = 0.0022;  // s/deg: duration = 2.2 ms/deg + 21 ms [Carpenter]
    double durationIntercept = 0.021;   // s [Carpenter]; with a minimum-jerk profile the peak
                                        // velocity rises with amplitude and saturates [Bahill]

    // Smooth pursuit.
    double pursuitGain = 0.90;      // eye / target velocity, 0.2-0.5 Hz [Schalen] [LeighZee]
    double pursuitLatency = 0.130;  // s, onset of smooth tracking, 100-130 ms [Lisberger]
    double catchUpThreshold =
        1.5;  // deg of position error that triggers a catch-up saccade [deBrouwer]
    double catchUpLatency = 0.100;  // s [deBrouwer]

    // Caloric nystagmus, slow-phase velocity after the start of an irrigation. Signs by the
    // recording's convention: right warm and left cold beat with positive slow phases.
    double caloricLatency = 20.0;      // s from irrigation start to the first beats [BalohHon]
    double caloricCulmination = 70.0;  // s from irrigation start to the peak, 60-90 s [BalohHon]
    double caloricShape = 2.0;         // rise and decay exponent of the response curve (model)
    double peakRightWarm = 25.0;       // deg/s, peak slow-phase velocity; normal ~10-50 [Barber]
    double peakRightCold = 25.0;       // deg/s [Barber]; unequal ears model a canal paresis,
    double peakLeftWarm = 25.0;        // deg/s   unequal directions a directional
    double peakLeftCold = 25.0;        // deg/s   preponderance [Jongkees]
    double warmThreshold = 37.0;       // degC: water at or above body temperature warms the canal

    // Visual fixation: fraction of the vestibular slow-phase velocity left while a target or
    // the fixation light is seen; a normal fixation index is below ~0.5 [BalohHon].
    double fixationIndex = 0.30;

    // Spontaneous nystagmus, slow-phase velocity in darkness (deg/s, signed); healthy subjects
    // stay below ~4-6 deg/s [BalohHon]. One value per head position, and a default.
    double spontaneousSpv = 0.0;
    std::map<std::string, double> positionalSpv;

    // Vestibulo-ocular response to the chair in darkness: gain ~0.6-0.9 at 0.05-1 Hz with
    // alerting [BalohHon] [LeighZee]. Asymmetry a: gain (1 + a) for rotation towards positive
    // angles, (1 - a) towards negative ones.
    double vorGain = 0.70;
    double vorAsymmetry = 0.0;

    // Fast phases of nystagmus: about 2-3 beats per second at culmination [BalohHon]: a fast
    // phase when the slow phase has carried the eye half a beat from the centre.
    double beatInterval = 0.35;  // s of slow phase per beat
    double minBeat = 1.0;        // deg
    double maxBeat = 10.0;       // deg

    // Blinks: ~17 per minute at rest [Bentivoglio], lid closed ~150 ms [Caffier].
    double blinkRate = 17.0;       // per minute; 0 for none
    double blinkDuration = 0.150;  // s

    double step = 0.001;  // s, integration step
    unsigned seed = 1;    // blinks and latency jitter are reproducible
};

// Reads a virtual patient file (INI: sections SACCADE, PURSUIT, CALORIC, FIXATION,
// SPONTANEOUS, VOR, NYSTAGMUS, BLINK, MODEL). Keys not given keep their defaults; empty when
// the file cannot be read or a value is not a number (the error names the key).
std::optional<PatientParameters> ParsePatientParameters(const std::string& text,
                                                        std::string* error = nullptr);
std::optional<PatientParameters> LoadPatientFile(const std::string& path,
                                                 std::string* error = nullptr);

class VirtualPatient : public GazeSource {
public:
    explicit VirtualPatient(PatientParameters p, LabControl& control = Control());

    EyeState EyeAt(double t) override;
    const PatientParameters& Parameters() const { return m_p; }

    // Slow-phase velocity (deg/s, horizontal) that the vestibular system drives at t, before
    // fixation suppression: caloric + spontaneous + chair.
    double CaloricSpv(const LabState& s, double t) const;
    double VestibularSpv(const LabState& s, double t) const;
    // Duration of a saccade of the given amplitude (main sequence).
    double SaccadeDuration(double amplitudeDeg) const;

private:
    void Step(const LabState& s, double t, double dt);
    void StartSaccade(double t, double dh, double dv);
    void Schedule(double at, bool primary);

    PatientParameters m_p;
    LabControl& m_control;
    std::mt19937 m_rng;

    bool m_started = false;
    double m_t = 0.0;
    double m_h = 0.0, m_v = 0.0;

    bool m_inSaccade = false;
    double m_sacStart = 0.0, m_sacDuration = 0.0, m_sacDone = 0.0;
    double m_sacH = 0.0, m_sacV = 0.0;
    double m_lastSaccadeEnd = -1e9;

    bool m_pending = false;
    bool m_pendingPrimary = false;
    double m_pendingAt = 0.0;

    TargetPosition m_lastTarget;
    bool m_targetMoving = false;
    double m_moveStart = 0.0;
    double m_targetVelH = 0.0, m_targetVelV = 0.0;

    double m_nextBlink = 0.0;
    double m_blinkEnd = -1.0;
};

// A head position's name as the patient file keys it: without blanks around it and without
// the trailing "*" that marks a measured position.
std::string PositionKey(const std::string& name);

// Seats a patient in the lab: it becomes the lab's gaze source.
std::shared_ptr<VirtualPatient> SeatPatient(const PatientParameters& p);

}  // namespace zel::sim
