#pragma once
// The saccade analysis: for each target jump of a recording, the eye saccade that answers it,
// its latency, precision, peak and mean velocity and validity, and the averages per direction
// over every saccade taken into account and over those towards the centre.

#include "examination/eventlist.h"
#include "examination/zonelist.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zel::saccade {

// The four search tolerances of "DLGTOLSAC".
struct SaccadeTolerances {
    std::int32_t plateau = 4;       // quiet samples required before and after, 2 to 12
    std::int32_t fastDivisor = 6;   // start and end where the velocity falls to R / this, 2-12
    std::int32_t slowDivisor = 12;  // quiet below R / this, 6 to 25
    std::int32_t microWindow = 22;  // samples searched for a second peak after, 8 to 30
    friend bool operator==(const SaccadeTolerances&, const SaccadeTolerances&) = default;
};
struct ToleranceRange {
    std::int32_t low, high;
};
inline constexpr ToleranceRange kPlateauRange{2, 12};
inline constexpr ToleranceRange kFastDivisorRange{2, 12};
inline constexpr ToleranceRange kSlowDivisorRange{6, 25};
inline constexpr ToleranceRange kMicroWindowRange{8, 30};
// Every value brought into its range.
SaccadeTolerances Clamped(SaccadeTolerances t);

enum SaccadeFlag : std::int32_t {
    kNotValid = 1,
    kTakenIntoAccount = 2,  // its step lies inside a zone
    kTowardsCentre = 4,     // the target went to 0
};

struct SaccadeRecord {
    std::int32_t stepTime = 0;         // sample index of the target jump
    std::int32_t targetAmplitude = 0;  // degrees; >= 0 "Gauche", < 0 "Droite"
    std::int32_t positionAtStep = 0;   // signal at the step, tracker units
    float precision = 0.0f;            // eye amplitude x 100 / target amplitude, signed
    float peakVelocity = 0.0f;         // degrees per second
    float meanVelocity = 0.0f;         // degrees per second
    std::int32_t latency = 0;          // ms from the step to the start
    std::int32_t start = 0;            // sample indices
    std::int32_t end = 0;
    std::int32_t startLevel = 0;  // mean position before and after, tracker units
    std::int32_t endLevel = 0;
    std::int32_t flags = 0;
    std::int32_t secondPeak = 0;  // sample index of the largest velocity after the saccade
    bool Valid() const { return !(flags & kNotValid); }
    bool Taken() const { return flags & kTakenIntoAccount; }
    bool TowardsCentre() const { return flags & kTowardsCentre; }
    // Degrees the eye moved, signed like the target.
    float EyeAmplitude(float factor) const {
        return static_cast<float>(endLevel - startLevel) * factor;
    }
};

// Index 0: amplitude >= 0 ("Gauche"); 1: amplitude < 0 ("Droite").
enum Direction : int { kGauche = 0, kDroite = 1 };
struct SaccadeAverages {
    float precision[2] = {};
    float latency[2] = {};
    float meanVelocity[2] = {};
    float peakVelocity[2] = {};
    std::int32_t count[2] = {};
};

inline constexpr int kMaxSaccades = 100;

// How the searches are read. The literal reading follows the search as first written; the
// sound reading (the default) mends where that gives wrong clinical figures:
struct Reading {
    // The start is the onset (the last sample before the velocity rises above R / Df), not
    // the latest sample of the quiet run found before it, which lies two samples earlier and
    // makes every latency 40 ms too short and every mean velocity too slow.
    bool startAtOnset = true;
    // The quiet run before a saccade may lie in the fixation before the step; held inside the
    // window, it needs an onset 180 ms after the step and drops every shorter latency.
    bool quietRunBeforeStep = true;
    // The target jumps as soon as the sample before the top's stamp is taken (the stamp is
    // the count of stored samples, the index of the next one): latencies count from there.
    bool jumpBeforeStamp = true;
    // R leaves out velocities no eye reaches (beyond 1000 degrees a second, around a lost
    // pupil, and one-sample jumps where the tracker caught up after a blink), so one blink does
    // not raise every threshold of the test; a saccade with such a velocity in its search
    // cannot be measured and is not valid.
    bool referenceWithoutArtefacts = true;
    // A step to the same target (amplitude 0) has no saccade to answer it: not valid.
    bool zeroStepNotValid = true;
    // Without any velocity after the saccade the second peak is the saccade's own peak
    // sample, not its index in the search window.
    bool secondPeakAsSample = true;
    // The mean velocity is the distance covered from start to end over that time, so that it
    // never exceeds the peak; the levels hold the slow ends outside that time too.
    bool meanOverTimedSamples = true;
};
Reading LiteralReading();
Reading SoundReading();

// The fastest eye movement that is still an eye's: beyond it a velocity is an artefact.
inline constexpr float kMaxEyeVelocity = 1000.0f;  // degrees per second

struct SaccadeAnalysis {
    std::array<SaccadeRecord, kMaxSaccades> records{};
    std::int32_t count = 0;
    std::int32_t reference = 0;  // R, tracker units per sample
    SaccadeAverages all;         // "toutes"
    SaccadeAverages centre;      // "par le centre"
};

// The input of an analysis: the analysed signal with its factor and the test's events.
struct SaccadeInput {
    const std::int16_t* signal = nullptr;
    std::int32_t samples = 0;
    float factor = 0.0f;                           // degrees per tracker unit
    std::vector<examination::EventRecord> events;  // the target jumps, type 2, in order
};

// v(j) = |s(j + 1) - s(j)|, 0 where there is no next sample.
std::int32_t Velocity(const std::int16_t* s, std::int32_t n, std::int32_t j);

// R over the whole signal: (maximum + the maximum before it was last raised) / 2. With
// artefactLimit > 0, velocities at or above it (and the two samples after them) are left out.
std::int32_t ReferenceVelocity(const std::int16_t* s, std::int32_t n,
                               std::int32_t artefactLimit = 0);

// Searches the saccade of one record (step time and target amplitude set) and measures it.
void DetectSaccade(const SaccadeInput& in, std::int32_t reference, const SaccadeTolerances& tol,
                   const Reading& reading, SaccadeRecord& r);

// Fills the records from the events (one per jump after the first) and the averages of the
// valid saccades taken into account. Flags 2 (zones) stay as they were.
void AnalyseSaccades(const SaccadeInput& in, const SaccadeTolerances& tol,
                     SaccadeAnalysis& analysis, const Reading& reading = SoundReading());

// Only the averages, from the records as they are.
void AverageSaccades(SaccadeAnalysis& analysis);

// Sets flag 2 of every saccade whose step lies in a zone (bounds inclusive) and clears it
// elsewhere; the list is read in sample numbers and left at its scale.
void ApplySaccadeZones(examination::ZoneList& zones, SaccadeAnalysis& analysis);

// What a result set runs on opening and after the resolution: analyse, apply the zones,
// analyse again so that the averages see the zones.
void AnalyseWithZones(const SaccadeInput& in, const SaccadeTolerances& tol,
                      examination::ZoneList& zones, SaccadeAnalysis& analysis,
                      const Reading& reading = SoundReading());

// The target jumps of an event list: its events of type 2, in order, at most 100.
std::vector<examination::EventRecord> TargetJumps(const std::vector<examination::EventRecord>& e);

}  // namespace zel::saccade
