#pragma once
// What the saccade windows and print-outs draw: the target marks and the detection on the
// trace, the numeric report, the three scatter plots and our main-sequence plot, and the
// print-outs of a result set.

#include "display/devicecontext.h"
#include "printing/printpage.h"
#include "saccade/results.h"

#include <string>

namespace zel::saccade {

inline constexpr const char* kReportTitle = "Rapport de saccade";
inline constexpr const char* kPrintReportTitle =
    "R\xC3\xA9sultats saccade - Rapport chiffr\xC3\xA9";
inline constexpr const char* kPrintTraceTitle = "R\xC3\xA9sultats saccade - Trac\xC3\xA9";

// The yellow target mark of every saccade ("Saccade - Tracé"), in display units of the time
// and position zooms (thousandths).
void DrawTargetMarks(display::DeviceContext& dc, const SaccadeAnalysis& an, float factor, int tz,
                     int pz);
// "Saccade - Calcul": for each valid saccade the target mark, the red plateaus, the white
// second-peak mark and, with texts, its six lines.
void DrawDetection(display::DeviceContext& dc, const SaccadeAnalysis& an, float factor, int tz,
                   int pz, bool showTexts);
// The six lines of one saccade, as "Saccade - Calcul" shows them.
std::vector<std::string> SaccadeTexts(const SaccadeRecord& r, float factor);

// The report grid in the selected font, 36 columns.
void DrawSaccadeReport(display::DeviceContext& dc, const SaccadeResults& r);

// The plots on a client area (device pixels) of width x height: the mapping, the frame, the
// lines and labels, the norm curves of the velocity plot and the markers.
void DrawSaccadePlot(display::DeviceContext& dc, const SaccadeAnalysis& an, PlotKind kind,
                     int width, int height, std::int32_t velocityScale = 7000);
// Ours: peak velocity against the eye's amplitude, the normal band between the norm curves
// shaded, saccades below it red, within it yellow, above it white.
void DrawMainSequencePlot(display::DeviceContext& dc, const SaccadeAnalysis& an, float factor,
                          int width, int height, std::int32_t velocityScale = 7000);

// Print-outs, each on the next half page with the title block.
void PrintSaccadeReport(printing::PrintPage& page, const SaccadeResults& r);
void PrintSaccadeTrace(printing::PrintPage& page, const SaccadeResults& r);
void PrintSaccadePlot(printing::PrintPage& page, const SaccadeResults& r, PlotKind kind);
// The dialog's "Imprimer": the chosen print-outs in their order.
void PrintSaccades(printing::PrintPage& page, const SaccadeResults& r, const PrintChoice& choice);

}  // namespace zel::saccade
