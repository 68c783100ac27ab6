#pragma once
// The spontaneous result set and its measures: the nystagmus beats of the analysed signal in
// the compute zones, counted separately for the two beat directions.

#include "examination/testdescriptor.h"
#include "nystagmus/beats.h"
#include "nystagmus/tolerance.h"
#include "results/resultset.h"

#include <cstdint>
#include <string>

namespace zel::spontaneous {

inline constexpr int kMinimumBeatCount = 5;  // fewer counted beats: frequency 0
inline constexpr int kSignalRange = 3000;

// One direction's figures.
struct DirectionResult {
    std::int32_t count = 0;
    float amplitude = 0.0f;  // mean, degrees
    float velocity = 0.0f;   // mean slow-phase velocity, degrees per second
    float frequency = 0.0f;  // beats per 30 seconds
};

enum class Direction { Right, Left };  // "Droite": slope >= 0; "Gauche": slope <= 0

struct SpontaneousResults : results::ResultSet {
    SpontaneousResults() { signalRange = kSignalRange; }
    nystagmus::NystagmusList beats;
    DirectionResult right, left;

    examination::SpontaneousTest* Test() const {
        return dynamic_cast<examination::SpontaneousTest*>(FirstTest());
    }
    const DirectionResult& Of(Direction d) const { return d == Direction::Right ? right : left; }
};

// The figures of one direction from the beats in a compute zone, neither rejected nor
// excluded, whose slope has the direction's sign (0 counts for both).
DirectionResult MeasureDirection(const nystagmus::NystagmusList& beats, float factor, Direction d);
// Both directions.
void ComputeSpontaneousResults(SpontaneousResults& r);

// Detection over the whole signal under the settings, the zones applied, the figures.
void AnalyseSpontaneous(SpontaneousResults& r, const nystagmus::ToleranceSettings& settings);

// What the listings show after the test description: "[position] ", then unless the
// position stores no results "[A: %.1f] [F: %.1f] [V: %.1f]" once accepted, otherwise
// "[Pas calculé]".
std::string SpontaneousSummary(const examination::SpontaneousTest& test);

}  // namespace zel::spontaneous
