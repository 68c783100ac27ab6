#pragma once
// The culmination plot's beat markers and the butterfly chart's values and normal region.

#include "caloric/analysis.h"
#include "display/devicecontext.h"

#include <array>
#include <string>

namespace zel::caloric {

// One beat b of irrigation i on the culmination plot: a hollow square of device pixels at
// (side x (start - reference), -(velocity x 100)), coloured by its phase (white for a beat of
// the wrong direction); black without colour.
void DrawCulminationBeat(display::DeviceContext& dc, int sideSign, const CaloricAnalysis& a, int i,
                         int b, std::int32_t reference, bool colour, bool highlight);

// The chart's values per irrigation index: the culmination velocities truncated (velocity
// panel) or the culmination frequencies; absent irrigations 0.
std::array<int, 4> ButterflyValues(const CaloricAnalysis& a, bool velocity);

// Beyond the report's own figures, the chart shades where a normal day lies: the unilateral
// weakness and the directional preponderance within these percentages ([CALORIC]
// norm_weakness, default 25; norm_preponderance, default 30; kept nowhere else).
struct ButterflyNorms {
    int weakness = 25;
    int preponderance = 30;
};
ButterflyNorms ReadButterflyNorms(const std::string& mainPath = {});

// The butterfly window's two panels (velocity, frequency) on a client of that size.
void DrawButterfly(display::DeviceContext& dc, const CaloricAnalysis& a, int width, int height);

}  // namespace zel::caloric
