#pragma once
// The numeric report of a spontaneous result set, on the screen and on paper, and the
// print-outs of the examination.

#include "display/devicecontext.h"
#include "printing/printpage.h"
#include "spontaneous/analysis.h"

#include <string>

namespace zel::spontaneous {

inline constexpr const char* kReportTitle = "Rapport du spontané";
inline constexpr const char* kPrintReportTitle = "Résultats spontané - Rapport chiffré";
inline constexpr const char* kPrintTraceTitle = "Résultats spontané - Tracé";

// The report grid in the selected font: label, title, description (unless left out on
// paper), then "Droite" and "Gauche" with frequency, amplitude, velocity and count.
void DrawSpontaneousReport(display::DeviceContext& dc, const SpontaneousResults& r,
                           bool withDescription = true);

// [SPONTANEOUS] print_text and print_alltrace (default 1 each) of zelmora.cfg.
struct PrintChoice {
    bool text = true;
    bool allTrace = true;
};
PrintChoice ReadPrintChoice(const std::string& path = {});

// The numeric report on the next half page and, when chosen, the whole signal as strips.
void PrintSpontaneousReport(printing::PrintPage& page, const SpontaneousResults& r);
void PrintSpontaneousTrace(printing::PrintPage& page, const SpontaneousResults& r);
void PrintSpontaneous(printing::PrintPage& page, const SpontaneousResults& r,
                      const PrintChoice& choice);

}  // namespace zel::spontaneous
