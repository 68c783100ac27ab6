#include "caloric/report.h"

#include "caloric/defaults.h"
#include "caloric/indices.h"
#include "core/config.h"
#include "display/graph.h"
#include "display/testinfo.h"
#include "printing/printpage.h"

#include <algorithm>
#include <cstdio>

namespace zel::caloric {
namespace {

using display::Color;
using display::DeviceContext;
using display::Rgb;

constexpr Color kYellow = Rgb(255, 255, 0), kRed = Rgb(255, 0, 0), kBlue = Rgb(0, 0, 255),
                kMagenta = Rgb(255, 0, 255), kGreen = Rgb(0, 255, 0);
constexpr unsigned kCentre = display::kFormatCenter | display::kFormatSingleLine;
constexpr unsigned kLeft = display::kFormatLeft | display::kFormatSingleLine;
constexpr unsigned kRight = display::kFormatRight | display::kFormatSingleLine;
constexpr int kMeasureColumns[] = {5, 16, 27, 38, 49};
constexpr int kRightWarm = 0, kRightCold = 1, kLeftWarm = 2, kLeftCold = 3;

std::size_t U(int i) {
    return static_cast<std::size_t>(i);
}

std::string Printf(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void Text(DeviceContext& dc, const std::string& t, int column, int row, Color c, int columns,
          unsigned format = kCentre) {
    display::DrawTextCell(dc, t, column, row, c, columns, format);
}

void Number(DeviceContext& dc, double v, int decimals, int column, int row) {
    display::DrawNumberCell(dc, v, decimals, column, row, kBlue, 5, kCentre);
}

// One measure row: the right irrigation under "Droite", the left under "Gauche".
template <class Values>
void MeasureRow(const CaloricAnalysis& a, int row, int right, int left, Values values) {
    for (int side = 0; side < 2; ++side) {
        const int i = side == 0 ? right : left;
        if (!a.Present(i)) continue;
        values(i, row, 5 * side);
    }
}

void Headings(DeviceContext& dc, int row, const char* const (&names)[5], Color highlight,
              const char* const (&units)[5]) {
    Text(dc, "", 0, row, kBlue, 5);
    for (int k = 0; k < 5; ++k) Text(dc, names[k], kMeasureColumns[k], row, kMagenta, 10);
    Text(dc, "", 0, row + 1, kBlue, 5);
    for (int c : kMeasureColumns) {
        Text(dc, "Droite", c, row + 1, highlight, 5);
        Text(dc, "Gauche", c + 5, row + 1, highlight, 5);
    }
    Text(dc, "Froid", 0, row + 2, kBlue, 5);
    Text(dc, "Chaud", 0, row + 3, kBlue, 5);
    Text(dc, "", 0, row + 4, kBlue, 5);
    for (int k = 0; k < 5; ++k) Text(dc, units[k], kMeasureColumns[k], row + 4, highlight, 10);
}

}  // namespace

void DrawCaloricReportGrid(DeviceContext& dc, const CaloricAnalysis& a, int firstRow, bool paper,
                           const std::string& label) {
    const Color highlight = paper ? kGreen : kYellow;
    const CaloricFigures f = CaloricIndices(a);
    if (firstRow <= 0) Text(dc, label, 0, 0, highlight, 59);

    Text(dc, paper ? "Résultat à la culmination" : "Resultats à la culmination", 0, 2, kRed, 59);
    Text(dc, Printf("Fenêtre  %.0f sec", 2.0 * a.halfWidth / 50), 49, 2, kBlue, 10);
    char frequency[48];
    std::snprintf(frequency, sizeof frequency, "Fréqu.  /%d sec", a.frequencyUnit);
    const char* const culminationNames[5] = {"Vitesse", frequency, "Amplitude", "Latence", "N"};
    const char* const culminationUnits[5] = {"°/sec", "N/30sec", "°", "sec", "Nombre"};
    Headings(dc, 3, culminationNames, highlight, culminationUnits);
    const auto culmination = [&](int i, int row, int offset) {
        const std::size_t k = U(i);
        Number(dc, a.culminationVelocity[k], 1, 5 + offset, row);
        Number(dc, a.culminationFrequency[k], 1, 16 + offset, row);
        Number(dc, a.culminationAmplitude[k], 1, 27 + offset, row);
        // No culmination, no latency: a dash rather than a time before the irrigation.
        if (f.latency[k])
            Number(dc, *f.latency[k], 0, 38 + offset, row);
        else
            Text(dc, kNoFigure, 38 + offset, row, kBlue, 5);
        Number(dc, a.culminationCount[k], 0, 49 + offset, row);
    };
    MeasureRow(a, 5, kRightCold, kLeftCold, culmination);
    MeasureRow(a, 6, kRightWarm, kLeftWarm, culmination);

    Text(dc, "Résultat à la fixation", 0, 8, kRed, 59);
    const char* const fixationNames[5] = {"Vitesse", "Fréquence", "Amplitude", "IFO", "N"};
    const char* const fixationUnits[5] = {"°/sec", "N/sec", "°", "%", "Nombre"};
    Headings(dc, 9, fixationNames, highlight, fixationUnits);
    const auto fixation = [&](int i, int row, int offset) {
        const std::size_t k = U(i);
        Number(dc, a.fixationVelocity[k], 1, 5 + offset, row);
        Number(dc, a.fixationFrequency[k], 1, 16 + offset, row);
        Number(dc, a.fixationAmplitude[k], 1, 27 + offset, row);
        Number(dc, a.fixationIndex[k], 0, 38 + offset, row);
        Number(dc, a.fixationCount[k], 0, 49 + offset, row);
        if (a.referenceFromCulmination[k]) Text(dc, "C", 38 + offset, row, kRed, 1);
    };
    MeasureRow(a, 11, kRightCold, kLeftCold, fixation);
    MeasureRow(a, 12, kRightWarm, kLeftWarm, fixation);

    if (a.spontaneousOn) {
        Text(dc, "Résultat du spontané", 0, 14, kRed, 59);
        const char* const names[4] = {"Amplitude", "Fréquence", "Vitesse", "N"};
        const double values[4] = {a.spontaneous.amplitude, a.spontaneous.frequency,
                                  a.spontaneous.velocity, static_cast<double>(a.spontaneous.count)};
        for (int k = 0; k < 4; ++k) {
            Text(dc, names[k], 15 * k, 15, kBlue, 14, kLeft);
            display::DrawNumberCell(dc, values[k], k == 3 ? 0 : 1, 9 + 15 * k, 15, highlight, 4,
                                    kRight);
        }
    }

    Text(dc, "Réflectivité Vestib. ( F )", 0, 16, kMagenta, 17);
    Text(dc, ReflectivityText(true, f.reflectivityRightF), 17, 16, highlight, 10);
    Text(dc, ReflectivityText(false, f.reflectivityLeftF), 27, 16, highlight, 10);
    Text(dc, ReflectivityClass(f.reflectivityRightF), 17, 17, kBlue, 10);
    Text(dc, ReflectivityClass(f.reflectivityLeftF), 27, 17, kBlue, 10);
    Text(dc, "Réflectivité Vestib. ( V )", 0, 18, kMagenta, 17);
    Text(dc, ReflectivityText(true, f.reflectivityRightV), 17, 18, highlight, 10);
    Text(dc, ReflectivityText(false, f.reflectivityLeftV), 27, 18, highlight, 10);
    Text(dc, "", 17, 19, kBlue, 10);
    Text(dc, "", 27, 19, kBlue, 10);
    const std::pair<const char*, std::string> indices[] = {
        {"Asymétrie Labyrint. ( F )", AsymmetryText(f.asymmetryF)},
        {"Asymétrie Labyrint. ( V )", AsymmetryText(f.asymmetryV)},
        {"Prépondérance dir. ( F )", PreponderanceText(f.preponderanceF)},
        {"Prépondérance dir. ( V )", PreponderanceText(f.preponderanceV)},
        {"Prépondérance therm. ( V )", ThermalText(f.thermalV)},
    };
    for (int k = 0; k < 5; ++k) {
        Text(dc, indices[k].first, 0, 20 + k, kMagenta, 17);
        Text(dc, indices[k].second, 17, 20 + k, highlight, 20);
    }
}

std::vector<CaloricPrintout> CaloricPrintSet(const std::string& mainPath) {
    const std::string path = mainPath.empty() ? core::ConfigPath(core::kMainConfigFile) : mainPath;
    const std::pair<const char*, CaloricPrintout> keys[] = {
        {"print_text", CaloricPrintout::Report},
        {"print_alltrace", CaloricPrintout::Traces},
        {"print_culmination", CaloricPrintout::CulminationPlot},
        {"print_papillion", CaloricPrintout::Butterfly},
        {"print_culminationtrace", CaloricPrintout::CulminationTraces},
    };
    std::vector<CaloricPrintout> set;
    for (const auto& [key, printout] : keys)
        if (core::ReadIntKey(kSection, key, 1, path) != 0) set.push_back(printout);
    return set;
}

const examination::CaloricTest* DescribedIrrigation(const CaloricAnalysis& a) {
    for (int i : {kRightWarm, kRightCold, kLeftCold, kLeftWarm})
        if (a.Present(i)) return a.tests[U(i)].get();
    return nullptr;
}

namespace {

// The next half page with its title block; the graph zone of that half selected.
void StartHalf(const CaloricAnalysis& a, printing::PrintPage& page, const std::string& title,
               const std::string& third) {
    printing::NextHalfPage(page);
    const examination::CaloricTest* t = DescribedIrrigation(a);
    printing::PrintTitleBlock(page, title, t ? display::DescribeTest(t->header) : std::string(),
                              third);
    printing::SelectZone(page, page.pageState == printing::kUpperHalf ? 2 : 4);
}

void GraphMapping(printing::PrintPage& page, int windowX, int windowY) {
    DeviceContext& dc = page.dc;
    dc.SetMapMode(display::MapMode::Anisotropic);
    dc.SetWindowExt(windowX, windowY);
    dc.SetWindowOrg(0, 0);
    dc.SetViewportExt(printing::ZoneWidth(page, -1), printing::ZoneHeight(page, -1));
}

}  // namespace

void PrintCaloricReport(const CaloricAnalysis& a, printing::PrintPage& page) {
    StartHalf(a, page, "Résultat Calorique - Rapport chiffré", "");
    DeviceContext& dc = page.dc;
    display::SelectArialFont(dc, 9, false, false);
    DrawCaloricReportGrid(dc, a, 2, true);
    display::ReleaseFont(dc);
}

void PrintCaloricTraces(const CaloricAnalysis& a, printing::PrintPage& page) {
    const examination::CaloricTest* described = DescribedIrrigation(a);
    std::string third;
    if (described) DescribeCaloricTest(*described, third);
    for (int k = 0; k <= a.longest / 1000; ++k) {
        StartHalf(a, page, "Résultat Calorique - Tracé", third);
        GraphMapping(page, 1000, 4 * 3000);
        DeviceContext& dc = page.dc;
        display::SelectNewPen(dc, 1, display::PenStyle::Solid, display::kBlack);
        const int length = std::min(1000, a.longest - 1000 * k);
        for (int b = 0; b < kIrrigations; ++b) {
            if (!a.Present(b)) continue;
            const std::vector<std::int16_t>& v = a.traces[U(b)];
            for (int i = 0; i + 1 < length; ++i)
                display::DrawLine(dc, i, 3000 * b + v[U(1000 * k + i)], i + 1,
                                  3000 * b + v[U(1000 * k + i + 1)]);
        }
        display::ReleasePen(dc);
    }
}

void PrintCulminationTraces(const CaloricAnalysis& a, printing::PrintPage& page) {
    char third[48];
    std::snprintf(third, sizeof third, "Fenêtre: %d sec", 2 * a.halfWidth / 50);
    StartHalf(a, page, "Résultat Calorique - Tracé (Culmination)", third);
    const int hw = std::max(1, a.halfWidth);
    GraphMapping(page, 2 * hw, 4 * 3000);
    DeviceContext& dc = page.dc;
    display::SelectNewPen(dc, 1, display::PenStyle::Solid, display::kBlack);
    display::SelectArialFont(dc, 10, false, true);
    dc.SetBkMode(display::BkMode::Transparent);
    dc.SetTextColor(display::kBlack);
    dc.SetTextAlign(display::kAlignCenter | display::kAlignTop);
    for (int b = 0; b < kIrrigations; ++b) {
        const std::int32_t c = a.culminationTime[U(b)];
        if (!a.Present(b) || c == 0) continue;
        char text[32];
        std::snprintf(text, sizeof text, "%d sec", c / 50);
        dc.TextOut(hw, 3000 * b + 1500, text);
    }
    display::ReleaseFont(dc);
    display::SelectArialFont(dc, 9, true, false);
    dc.SetTextAlign(display::kAlignLeft | display::kAlignTop);
    const char* const codes[] = {"DC", "DF", "GC", "GF"};
    for (int b = 0; b < kIrrigations; ++b) dc.TextOut(0, 3000 * b, codes[b]);
    display::ReleaseFont(dc);
    for (int b = 0; b < kIrrigations; ++b) {
        const std::int32_t c = a.culminationTime[U(b)];
        if (!a.Present(b) || c == 0) continue;
        const std::vector<std::int16_t>& v = a.traces[U(b)];
        const std::int32_t n = a.SampleCount(b);
        for (int x = 0; x <= 2 * hw - 2; ++x) {
            const int j = x + c - hw;
            if (0 < j && j < n - 1)
                display::DrawLine(dc, x, 3000 * b + v[U(j)], x + 1, 3000 * b + v[U(j + 1)]);
        }
    }
    display::ReleasePen(dc);
}

void PrintCaloricResults(const CaloricAnalysis& a, printing::PrintPage& page) {
    for (CaloricPrintout p : CaloricPrintSet()) {
        switch (p) {
            case CaloricPrintout::Report:
                PrintCaloricReport(a, page);
                break;
            case CaloricPrintout::Traces:
                PrintCaloricTraces(a, page);
                break;
            case CaloricPrintout::CulminationPlot:
                PrintCulminationPlot(a, page);
                break;
            case CaloricPrintout::Butterfly:
                PrintButterfly(a, page);
                break;
            case CaloricPrintout::CulminationTraces:
                PrintCulminationTraces(a, page);
                break;
        }
    }
}

}  // namespace zel::caloric
