#pragma once
// The caloric report grid (the numeric report window and its print-out draw the same cells)
// and the caloric print-outs: the print set of [CALORIC] and its five half pages.

#include "caloric/analysis.h"
#include "display/devicecontext.h"

#include <string>
#include <vector>

namespace zel::printing {
struct PrintPage;
}

namespace zel::caloric {

// The cells of the report from row `firstRow` on (0 in the window, 2 on paper); paper draws
// green where the window draws yellow and heads row 2 "Résultat à la culmination". label is
// row 0's text.
void DrawCaloricReportGrid(display::DeviceContext& dc, const CaloricAnalysis& a, int firstRow,
                           bool paper, const std::string& label = {});

// The print set of [CALORIC], each key defaulting to 1, in the order it prints.
enum class CaloricPrintout { Report, Traces, CulminationPlot, Butterfly, CulminationTraces };
std::vector<CaloricPrintout> CaloricPrintSet(const std::string& mainPath = {});

// The description line of every caloric print-out: the first present irrigation in the order
// right warm, right cold, left cold, left warm.
const examination::CaloricTest* DescribedIrrigation(const CaloricAnalysis& a);

void PrintCaloricResults(const CaloricAnalysis& a, printing::PrintPage& page);
void PrintCaloricReport(const CaloricAnalysis& a, printing::PrintPage& page);
// One half page per strip of 1000 samples of the longest trace.
void PrintCaloricTraces(const CaloricAnalysis& a, printing::PrintPage& page);
void PrintCulminationTraces(const CaloricAnalysis& a, printing::PrintPage& page);
void PrintCulminationPlot(const CaloricAnalysis& a, printing::PrintPage& page);
void PrintButterfly(const CaloricAnalysis& a, printing::PrintPage& page);

}  // namespace zel::caloric
