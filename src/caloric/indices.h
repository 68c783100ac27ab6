#pragma once
// The clinical indices of a caloric analysis and the texts the report shows them with.

#include "caloric/analysis.h"

#include <array>
#include <optional>
#include <string>

namespace zel::caloric {

// Shown in place of a figure that cannot be told: an index of two sums of 0, the latency of
// an irrigation without culmination.
inline constexpr const char* kNoFigure = "—";

struct CaloricFigures {
    // Sums of absolute values, single precision; absent irrigations count 0.
    float reflectivityRightF = 0.0f;  // beats per frequency unit
    float reflectivityLeftF = 0.0f;
    float reflectivityRightV = 0.0f;  // degrees per second
    float reflectivityLeftV = 0.0f;
    // Percent, signed; none when both sums are 0.
    std::optional<float> asymmetryF, asymmetryV;          // >= 0: the left ear is the weaker
    std::optional<float> preponderanceF, preponderanceV;  // >= 0: towards the right
    std::optional<float> thermalV;                        // >= 0: warm
    // Seconds from the start of the irrigation to the culmination, per irrigation index; none
    // for an absent irrigation or one without culmination.
    std::array<std::optional<std::int32_t>, kIrrigations> latency;
};

CaloricFigures CaloricIndices(const CaloricAnalysis& a);

// "Aréflexie" below 5, "Hyporéflexie" below 30, "Normale" below 122, else "Hyperéflexie".
const char* ReflectivityClass(float sum);
// "Droite %.0f", "Gauche %.0f".
std::string ReflectivityText(bool right, float sum);
// "%.0f %% " of the magnitude and the side the sign names.
std::string AsymmetryText(const std::optional<float>& a);      // " Gauche" / " Droite"
std::string PreponderanceText(const std::optional<float>& p);  // " Droite" / " Gauche"
std::string ThermalText(const std::optional<float>& t);        // " Chaude" / " Froide"

}  // namespace zel::caloric
