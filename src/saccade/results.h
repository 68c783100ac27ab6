#pragma once
// The saccade result set: one opened saccade test, its analysed signal, target jumps, zones
// and analysis; the figures the plots and the report draw from it, and the print choice.

#include "examination/testdescriptor.h"
#include "results/resultset.h"
#include "saccade/analysis.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zel::saccade {

inline constexpr int kSignalRange = 3200;  // the printed trace's signal range

struct SaccadeResults : results::ResultSet {
    SaccadeResults() { signalRange = kSignalRange; }
    std::vector<examination::EventRecord> jumps;  // the target jumps of the event file
    SaccadeAnalysis analysis;
    bool showTexts = true;              // the six lines of each saccade in "Saccade - Calcul"
    std::int32_t velocityScale = 7000;  // the velocity plot's height, tenths of degree/s

    examination::SaccadeTest* Test() const {
        return dynamic_cast<examination::SaccadeTest*>(FirstTest());
    }
    SaccadeInput Input() const {
        return {signal.data(), static_cast<std::int32_t>(signal.size()), factor, jumps};
    }
};

// The tolerances every saccade result set is analysed with, until "Défaut" or the dialog.
SaccadeTolerances& CurrentSaccadeTolerances();

// After the common opening (LoadResultSet): the jumps of the test's event file.
bool LoadSaccadeJumps(SaccadeResults& r);
// Analyse, apply the zones, analyse again: on opening and after the resolution.
void AnalyseOpened(SaccadeResults& r);
// After a zone drag: apply the zones, analyse.
void ZonesChanged(SaccadeResults& r);
// LoadResultSet, the jumps and AnalyseOpened; false when the trace cannot be read.
bool OpenSaccadeResults(SaccadeResults& r);

// ---- Plots ----

enum class PlotKind { Velocity, Latency, Precision };

struct PlotScale {
    std::int32_t height;  // Y, in plot units
    std::int32_t lineStep;
    const char* lineFormat;  // of y / 10
    const char* title;       // the print-out's title
};
PlotScale ScaleOf(PlotKind kind, std::int32_t velocityScale = 7000);

// A marker of a saccade taken into account: at x = amplitude x 10 and its value x 10; one
// above the plot is drawn small and white at its top.
struct PlotMarker {
    std::int32_t x = 0, y = 0;
    bool clipped = false;  // white, at the top
};
// The markers of the saccades taken into account, valid or not, in record order.
std::vector<PlotMarker> PlotMarkers(const SaccadeAnalysis& an, PlotKind kind,
                                    std::int32_t velocityScale = 7000);

// The velocity plot's norm curves at A degrees (3 to 34), tenths of a degree per second.
std::int32_t UpperNorm(int a);
std::int32_t LowerNorm(int a);

// Our addition, the main sequence: peak velocity against amplitude, with the band between
// the norm curves as the normal range. Amplitudes outside 3-34 degrees are not judged.
enum class MainSequence { Normal, Slow, Fast, NotJudged };
MainSequence JudgeMainSequence(float amplitudeDegrees, float peakVelocity);
// The band at a fractional amplitude (degrees per second), linear between whole degrees.
float LowerNormAt(float a);
float UpperNormAt(float a);

// ---- Print choice ----

// The print_… keys of [SACCADE], each 1 unless set to 0.
struct PrintChoice {
    bool text = true, allTrace = true, velocity = true, latency = true, precision = true;
};
PrintChoice ReadPrintChoice();

}  // namespace zel::saccade
