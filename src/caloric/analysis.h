#pragma once
// One caloric analysis: up to four irrigations of one day (right warm, right cold, left warm,
// left cold), their beats, culminations, windowed measures and fixation indices.

#include "examination/eventlist.h"
#include "examination/testdescriptor.h"
#include "examination/testfiles.h"
#include "examination/zonelist.h"
#include "nystagmus/beats.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zel::caloric {

inline constexpr int kIrrigations = 4;
inline constexpr std::int32_t kDefaultHalfWidth = 750;  // samples: a 30 s window
inline constexpr std::int32_t kMinimumBeats = 7;
inline constexpr int kNoSpontaneous = 255;

// The slow-phase sign each irrigation should give: + for right warm and left cold.
int ExpectedSign(int irrigation);

// The spontaneous test of the same day taken into account in the report.
struct SpontaneousResult {
    float amplitude = 0.0f;
    float frequency = 0.0f;
    float velocity = 0.0f;
    std::int32_t count = 0;
    int suffix = kNoSpontaneous;
};

struct CaloricAnalysis {
    // Per irrigation index: 0 right warm, 1 right cold, 2 left warm, 3 left cold.
    std::array<examination::ZoneList, kIrrigations> zones{};
    std::array<nystagmus::NystagmusList, kIrrigations> beats{};

    // Display settings of the windows.
    std::int32_t timeZoom = 1000;
    std::int32_t positionZoom = 100;
    std::int32_t bandHeight = 20;
    std::int32_t plotTimeRange = 0;
    std::int32_t plotVelocityScale = 70;
    std::int32_t plotTimeGrid = 0;
    std::int32_t plotScrollStep = 250;
    std::int32_t butterflyVelocityScale = 100;
    std::int32_t butterflyFrequencyScale = 120;

    std::int32_t frequencyUnit = 30;  // seconds
    std::int32_t halfWidth = kDefaultHalfWidth;
    std::array<std::int32_t, kIrrigations> culminationTime{};
    // Whether a culmination was found (or placed by hand); without one the latency is not told.
    std::array<bool, kIrrigations> culminationFound{};
    std::array<float, kIrrigations> culminationVelocity{};   // degrees per second
    std::array<float, kIrrigations> culminationAmplitude{};  // degrees
    std::array<std::int32_t, kIrrigations> culminationCount{};
    std::array<std::int32_t, kIrrigations> referenceCount{};
    std::array<std::int32_t, kIrrigations> culminationFrequency{};  // per frequency unit, signed
    std::array<std::int32_t, kIrrigations> fixationIndex{};         // percent
    std::array<float, kIrrigations> fixationFrequency{};            // per second, signed
    std::array<float, kIrrigations> fixationVelocity{};
    std::array<float, kIrrigations> fixationAmplitude{};
    std::array<std::int32_t, kIrrigations> fixationCount{};
    std::array<bool, kIrrigations> referenceFromCulmination{};

    SpontaneousResult spontaneous;
    std::int32_t minimumBeats = kMinimumBeats;
    std::array<bool, kIrrigations> inverted{};
    bool spontaneousOn = false;

    std::array<float, kIrrigations> factor{};  // degrees per tracker unit
    float meanFactor = 0.0f;

    std::array<std::unique_ptr<examination::CaloricTest>, kIrrigations> tests;
    bool printing = false;
    int slot = 0;
    std::uint32_t signalFlags = 0;  // the signal of interest: one eye bit, one axis bit
    std::array<std::unique_ptr<examination::EventList>, kIrrigations> events;
    std::array<std::vector<std::int16_t>, kIrrigations> traces;  // each `longest` long
    std::int32_t longest = 0;

    bool Present(int i) const { return tests[static_cast<std::size_t>(i)] != nullptr; }
    // The irrigation's own sample count (its trace buffer is as long as the longest).
    std::int32_t SampleCount(int i) const;
    // Position of the irrigation's first event of that type, 0 when it has none.
    std::int32_t FirstEvent(int i, std::int32_t type) const;
};

// Attaches a stored test at the slot of its irrigation; false for an irrigation value that is
// none of the four, or a slot already taken.
bool AttachIrrigation(CaloricAnalysis& a, std::unique_ptr<examination::CaloricTest> test);

// The signal the analysis reads, from the signal of interest; none when it lacks an eye or an
// axis bit (the traces then stay all zero).
std::optional<examination::Signal> AnalysedSignal(std::uint32_t signalFlags);

// Reads the traces (each buffer as long as the longest), zones and events of the present
// irrigations, reloads the tolerance settings, takes each factor for the signal of interest,
// analyses every irrigation with detection, and sets the mean factor.
void OpenCaloricAnalysis(CaloricAnalysis& a);

// The steps of analysing irrigation i: 1 detection, 2 zones, 3 sequence phases,
// 4 classification, 5 culmination, window and fixation measures.
enum AnalysisStep {
    kStepDetect = 1,
    kStepZones = 2,
    kStepPhases = 3,
    kStepClassify = 4,
    kStepMeasure = 5
};
// Steps `from` to 5 (a tolerance or factor change from 1, a beat edit from 2, an inverted flag
// from 4).
void AnalyseIrrigation(CaloricAnalysis& a, int i, int from = kStepDetect);
// After a zone was dragged: the zones and the measures.
void ApplyZoneEdit(CaloricAnalysis& a, int i);

void FindCulmination(CaloricAnalysis& a, int i);
void MeasureCulminationWindow(CaloricAnalysis& a, int i);
void MeasureFixation(CaloricAnalysis& a, int i);
// A new culmination window half-width: the window and fixation measures of every present
// irrigation again.
void SetCulminationWindow(CaloricAnalysis& a, std::int32_t halfWidth);
// A culmination moved by hand, clamped to the recording, and its measures again.
void MoveCulmination(CaloricAnalysis& a, int i, std::int32_t time);

// Recomputes the mean of the present irrigations' factors.
void UpdateMeanFactor(CaloricAnalysis& a);

}  // namespace zel::caloric
