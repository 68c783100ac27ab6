#pragma once
// The pursuit analysis of one stored test: eye and target velocities, the gains per direction
// of the target, the mean eye velocities and the maximum target velocity over the compute
// zones, and our desaccaded gains. Pure: it runs on the arrays of a stored test.

#include "examination/testdescriptor.h"
#include "examination/testfiles.h"
#include "examination/zonelist.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zel::pursuit {

inline constexpr std::int32_t kSignalRange = 3000;
inline constexpr std::int32_t kVelocityBand = 2500;
inline constexpr float kDefaultGainFactor = 1.3f;
inline constexpr int kMinGainSamples = 5;       // a gain needs more than this many samples
inline constexpr int kMinVelocitySamples = 20;  // a mean velocity likewise

// Ten times the displacement over four samples, smoothed over five: zero on the two first and
// two last samples. Values beyond the 16-bit range are held at its ends.
std::vector<std::int16_t> EyeVelocity(const std::vector<std::int16_t>& x);

// "Sinusoïdal", "Linéaire", "Dents de scie"; empty for another movement.
const char* MovementName(std::uint32_t movement);

struct PursuitResults {
    float gainPositive = 0.0f;  // %, target velocity > 0 ("Gain gauche")
    float gainNegative = 0.0f;  // %, target velocity < 0 ("Gain droit")
    float maxTargetVelocity = 0.0f;
    float meanPositive = 0.0f;  // mean eye velocity where it is >= 0 ("Vitesse moyenne gauche")
    float meanNegative = 0.0f;
    int gainPositiveCount = 0, gainNegativeCount = 0;
    int eyePositiveCount = 0, eyeNegativeCount = 0;
};

// Ours: the gain with catch-up saccades, blinks and the turnarounds of the target left out,
// desaccaded eye velocity over target velocity, per direction of the target (ratios, not %).
struct DesaccadedGains {
    float positive = 0.0f;  // target velocity > 0
    float negative = 0.0f;
    int positiveCount = 0, negativeCount = 0;  // samples that made each
    int saccadeSamples = 0;                    // samples of the zones left out as saccades
};

// One slot's analysis, in its order of use.
struct PursuitAnalysis {
    examination::ZoneList zones;
    std::vector<std::int16_t> eye;  // tracker units
    std::vector<std::int16_t> eyeVelocity;
    std::vector<std::int16_t> target;          // tenths of a degree
    std::vector<std::int16_t> targetVelocity;  // as the eye velocity, of targetUnits
    std::vector<std::int16_t> targetUnits;     // tracker units
    examination::PursuitBlock block;
    std::uint32_t rate = 50;
    float factor = 0.0f;  // degrees per tracker unit
    std::string movementName;
    float gainFactor = kDefaultGainFactor;  // g
    int cloudScale = 60;                    // °/s
    int velocityZoom = 1000;                // thousandths
    bool truncateFastPhases = false;        // "Tronquer Phases rapides": kept, read by nothing
    PursuitResults results;
    DesaccadedGains desaccaded;

    std::int32_t SampleCount() const { return static_cast<std::int32_t>(eye.size()); }
};

// Rebuilds the target from the block (sine only; the other movements keep zero arrays and
// only their name) and its velocity, and sets the maximum target velocity.
void RebuildTarget(PursuitAnalysis& a);
// The gains, mean velocities and our desaccaded gains over the compute zones.
void ComputePursuit(PursuitAnalysis& a);
// Eye velocity, target, then ComputePursuit: what opening a test runs.
void AnalysePursuit(PursuitAnalysis& a);

DesaccadedGains ComputeDesaccadedGains(const PursuitAnalysis& a);

// Opening a stored test: the zone file and the samples of the signal, its calibration factor
// and the block, then AnalysePursuit. False when the trace cannot be read.
bool OpenPursuitAnalysis(const examination::PursuitTest& test, examination::Signal signal,
                         PursuitAnalysis& a);

// Recording duration n / rate, seconds.
float RecordingDuration(const PursuitAnalysis& a);

}  // namespace zel::pursuit
