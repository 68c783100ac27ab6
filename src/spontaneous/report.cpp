#include "spontaneous/report.h"

#include "core/config.h"
#include "display/graph.h"
#include "display/testinfo.h"
#include "printing/tracestrips.h"
#include "spontaneous/positions.h"

namespace zel::spontaneous {

using display::Rgb;

namespace {

constexpr display::Color kYellow = Rgb(255, 255, 0);
constexpr display::Color kRed = Rgb(255, 0, 0);
constexpr display::Color kMagenta = Rgb(255, 0, 255);
constexpr display::Color kGreen = Rgb(0, 255, 0);
constexpr display::Color kBlue = Rgb(0, 0, 255);

void Row(display::DeviceContext& dc, int row, const char* name, float right, float left,
         int decimals) {
    display::DrawTextCell(dc, name, 0, row, kYellow, 8, display::kFormatLeft);
    display::DrawNumberCell(dc, right, decimals, 8, row, kBlue, 8, display::kFormatCenter);
    display::DrawNumberCell(dc, left, decimals, 16, row, kBlue, 8, display::kFormatCenter);
}

std::string Description(const SpontaneousResults& r) {
    return r.FirstTest() ? display::DescribeTest(r.FirstTest()->header) : std::string();
}

std::string Summary(const SpontaneousResults& r) {
    return r.Test() ? SpontaneousSummary(*r.Test()) : std::string();
}

}  // namespace

void DrawSpontaneousReport(display::DeviceContext& dc, const SpontaneousResults& r,
                           bool withDescription) {
    display::DrawTextCell(dc, r.label, 0, 0, kYellow, 24, display::kFormatLeft);
    display::DrawTextCell(dc, kReportTitle, 0, 1, kRed, 24, display::kFormatLeft);
    if (withDescription) {
        display::DrawTextCell(dc, "Description", 0, 2, kMagenta, 11, display::kFormatLeft);
        display::DrawTextCell(dc, r.Test() ? PositionOf(r.Test()->block) : std::string(), 11, 2,
                              kGreen, 13, display::kFormatLeft);
    }
    display::DrawTextCell(dc, "Droite", 8, 3, kMagenta, 8, display::kFormatCenter);
    display::DrawTextCell(dc, "Gauche", 16, 3, kMagenta, 8, display::kFormatCenter);
    Row(dc, 4, "Fréquence", r.right.frequency, r.left.frequency, 1);
    Row(dc, 5, "Amplitude", r.right.amplitude, r.left.amplitude, 1);
    Row(dc, 6, "Vitesse", r.right.velocity, r.left.velocity, 1);
    Row(dc, 7, "Nombre", static_cast<float>(r.right.count), static_cast<float>(r.left.count), 0);
}

PrintChoice ReadPrintChoice(const std::string& path) {
    const std::string cfg = path.empty() ? core::ConfigPath("zelmora.cfg") : path;
    return {core::ReadIntKey("SPONTANEOUS", "print_text", 1, cfg) != 0,
            core::ReadIntKey("SPONTANEOUS", "print_alltrace", 1, cfg) != 0};
}

void PrintSpontaneousReport(printing::PrintPage& page, const SpontaneousResults& r) {
    printing::NextHalfPage(page);
    printing::PrintTitleBlock(page, kPrintReportTitle, Description(r), Summary(r));
    printing::SelectZone(page, page.pageState == printing::kUpperHalf ? 2 : 4);
    display::SelectArialFont(page.dc, 10, false, false);
    DrawSpontaneousReport(page.dc, r, false);
    display::ReleaseFont(page.dc);
}

void PrintSpontaneousTrace(printing::PrintPage& page, const SpontaneousResults& r) {
    printing::PrintTraceStrips(page, r.signal, r.sampleCount, kSignalRange, kPrintTraceTitle,
                               Description(r), Summary(r));
}

void PrintSpontaneous(printing::PrintPage& page, const SpontaneousResults& r,
                      const PrintChoice& choice) {
    if (choice.text) PrintSpontaneousReport(page, r);
    if (choice.allTrace) PrintSpontaneousTrace(page, r);
}

}  // namespace zel::spontaneous
