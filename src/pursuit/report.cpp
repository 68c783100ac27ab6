#include "pursuit/report.h"

#include "core/config.h"
#include "display/graph.h"
#include "printing/tracestrips.h"

#include <algorithm>
#include <cmath>

namespace zel::pursuit {

using display::Rgb;

namespace {

constexpr display::Color kYellow = Rgb(255, 255, 0);
constexpr display::Color kRed = Rgb(255, 0, 0);
constexpr display::Color kMagenta = Rgb(255, 0, 255);
constexpr display::Color kBlue = Rgb(0, 0, 255);
constexpr display::Color kGreen = Rgb(0, 255, 0);

void Label(display::DeviceContext& dc, int row, const char* text) {
    display::DrawTextCell(dc, text, 0, row, kBlue, 16, display::kFormatLeft);
}

void Value(display::DeviceContext& dc, int row, const std::string& text, display::Color c) {
    display::DrawTextCell(dc, text, 16, row, c, 11, display::kFormatCenter);
}

// Where a velocity of the analysis lands: its value × factor × 100, held inside 32 bits.
int Scaled(std::int16_t v, float factor) {
    const double x = static_cast<double>(v) * factor * 100.0;
    return static_cast<int>(std::clamp(x, -1e9, 1e9));
}

}  // namespace

std::string PercentText(float v) {
    return display::FormatFixed(v, 1) + " %";
}
std::string SecondsText(float v) {
    return display::FormatFixed(v, 2) + " sec";
}
std::string DegreesText(float v) {
    return display::FormatFixed(v, 1) + " °";
}
std::string VelocityText(float v) {
    return display::FormatFixed(v, 1) + " °/sec";
}

void DrawPursuitReport(display::DeviceContext& dc, const PursuitAnalysis& a,
                       const std::string& title) {
    const PursuitResults& r = a.results;
    display::DrawTextCell(dc, title, 0, 0, kYellow, 27, display::kFormatLeft);
    display::DrawTextCell(dc, kReportHeading, 0, 1, kRed, 27, display::kFormatLeft);
    Label(dc, 3, "Type mouvement cible");
    Label(dc, 4, "Période cible");
    Label(dc, 5, "Amplitude cible");
    Label(dc, 6, "Vitesse max. cible");
    Label(dc, 7, "Durée enregistrement");
    Value(dc, 3, a.movementName, kMagenta);
    Value(dc, 4, SecondsText(a.block.measuredPeriod), kMagenta);
    Value(dc, 5, DegreesText(a.block.amplitude), kMagenta);
    Value(dc, 6, VelocityText(r.maxTargetVelocity), kMagenta);
    Value(dc, 7, display::FormatFixed(RecordingDuration(a), 1) + " sec", kMagenta);
    Label(dc, 9, "Gain gauche");
    Label(dc, 10, "Gain droit");
    Label(dc, 11, "Vitesse moyenne gauche");
    Label(dc, 12, "Vitesse moyenne droite");
    Value(dc, 9, PercentText(r.gainPositive), kYellow);
    Value(dc, 10, PercentText(r.gainNegative), kYellow);
    Value(dc, 11, VelocityText(r.meanPositive), kYellow);
    Value(dc, 12, VelocityText(r.meanNegative), kYellow);
    display::DrawTextCell(dc, kDesaccadedLeft, 0, 14, kGreen, 16, display::kFormatLeft);
    display::DrawTextCell(dc, kDesaccadedRight, 0, 15, kGreen, 16, display::kFormatLeft);
    Value(dc, 14, PercentText(a.desaccaded.positive * 100.0f), kGreen);
    Value(dc, 15, PercentText(a.desaccaded.negative * 100.0f), kGreen);
    display::DrawTextCell(dc, kDesaccadedNote, 0, 16, kGreen, 40, display::kFormatLeft);
}

void DrawPursuitCloud(display::DeviceContext& dc, const PursuitAnalysis& a, int left, int top,
                      int width, int height) {
    const int s = std::max(a.cloudScale, 1) * 100;
    const int half = std::max(std::min(width, height) / 2 - 40, 1);
    dc.Save();
    // Isotropic: one logical unit as wide as high, the square on the smaller side.
    dc.SetMapMode(display::MapMode::Anisotropic);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(s, s);
    dc.SetViewportExt(half, -half);
    dc.SetViewportOrg(left + width / 2, top + height / 2);
    dc.SelectBrush(display::HollowBrush());
    dc.SelectPen(display::SharedPens().red);
    dc.Rectangle(-s, s, s, -s);
    display::DrawLine(dc, -s, 0, s, 0);
    display::DrawLine(dc, 0, -s, 0, s);
    display::DrawLine(dc, -s, -s, s, s);
    const int m = static_cast<int>(std::clamp(a.results.maxTargetVelocity * 100.0f, 0.0f, 1e9f));
    display::SelectNewPen(dc, 0, display::PenStyle::Solid, display::kGray);
    dc.Rectangle(-m, m, m, -m);
    display::ReleasePen(dc);
    const std::size_t n = std::min(a.eyeVelocity.size(), a.targetVelocity.size());
    std::vector<char> inZone(n, 0);
    examination::ZoneList zones = a.zones;
    if (zones.scale != 1000) examination::RescaleZones(zones, 1000);
    for (int k = 0; k < std::clamp(zones.count, 0, examination::kMaxZones); ++k)
        for (std::int64_t i = std::max(0, zones.start[k]);
             i < std::min<std::int64_t>(zones.end[k], static_cast<std::int64_t>(n)); ++i)
            inZone[static_cast<std::size_t>(i)] = 1;
    // The samples' device points, drawn after the mapping is put back.
    std::vector<display::Point> grey, yellow;
    for (std::size_t i = 0; i < n; ++i) {
        const int x = Scaled(a.targetVelocity[i], a.factor);
        const int y = Scaled(a.eyeVelocity[i], a.factor);
        if (std::abs(x) > s || std::abs(y) > s) continue;
        const display::Point p = dc.LogicalToDevice(display::Point{x, y});
        grey.push_back(p);
        if (inZone[i]) yellow.push_back(p);
    }
    dc.Restore();
    dc.Save();
    dc.SetMapMode(display::MapMode::Text);
    dc.SetViewportOrg(0, 0);
    dc.SetWindowOrg(0, 0);
    const int dot = std::max(display::ScreenPixels(dc, 2), 1);
    for (const auto* points : {&grey, &yellow}) {
        const display::Brush brush =
            display::SolidBrush(points == &grey ? display::kGray : kYellow);
        for (const display::Point& p : *points)
            dc.FillRect({p.x - dot / 2, p.y - dot / 2, p.x - dot / 2 + dot, p.y - dot / 2 + dot},
                        brush);
    }
    dc.Restore();
    const int cx = left + width / 2 + half + 30, cy = top + height / 2;
    display::DrawScaleBar(dc, cx, cy - half, cx, cy, a.cloudScale, "°/s");
}

void DrawPursuitVelocities(display::DeviceContext& dc, const PursuitAnalysis& a, int left, int top,
                           int width, int height) {
    const std::size_t n = std::min(a.eyeVelocity.size(), a.targetVelocity.size());
    if (n < 2) return;
    const int s = std::max(a.cloudScale, 1);
    dc.Save();
    dc.SetMapMode(display::MapMode::Anisotropic);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(static_cast<int>(n), 200 * s);
    dc.SetViewportExt(width, -height);
    dc.SetViewportOrg(left, top + height / 2);
    const display::Pen eyePen{display::PenStyle::Solid, 0, display::kBlack};
    const display::Pen targetPen{display::PenStyle::Solid, 0, kRed};
    const double limit = s;
    for (std::size_t i = 1; i < n; ++i) {
        const double e0 = a.eyeVelocity[i - 1] * static_cast<double>(a.factor);
        const double e1 = a.eyeVelocity[i] * static_cast<double>(a.factor);
        if (std::fabs(e0) > limit || std::fabs(e1) > limit) continue;
        const int x0 = static_cast<int>(i - 1), x1 = static_cast<int>(i);
        dc.SelectPen(eyePen);
        display::DrawLine(dc, x0, Scaled(a.eyeVelocity[i - 1], a.factor), x1,
                          Scaled(a.eyeVelocity[i], a.factor));
        dc.SelectPen(targetPen);
        display::DrawLine(dc, x0, Scaled(a.targetVelocity[i - 1], a.factor), x1,
                          Scaled(a.targetVelocity[i], a.factor));
    }
    dc.Restore();
}

PrintChoice ReadPrintChoice() {
    const std::string cfg = core::ConfigPath(core::kMainConfigFile);
    auto on = [&cfg](const char* key) { return core::ReadIntKey("PURSUIT", key, 1, cfg) != 0; };
    return {on("print_text"), on("print_alltrace"), on("print_cloud"), on("print_vitesse")};
}

void PrintPursuitReport(printing::PrintPage& page, const PursuitAnalysis& a,
                        const std::string& description, const std::string& summary) {
    printing::NextHalfPage(page);
    printing::PrintTitleBlock(page, kPrintReportTitle, description, summary);
    printing::SelectZone(page, page.pageState == printing::kUpperHalf ? 2 : 4);
    display::SelectArialFont(page.dc, 10, false, false);
    DrawPursuitReport(page.dc, a, kPrintReportTitle);
    display::ReleaseFont(page.dc);
}

void PrintPursuitTrace(printing::PrintPage& page, const PursuitAnalysis& a,
                       const std::string& description, const std::string& summary) {
    printing::PrintTraceStrips(page, a.eye, a.SampleCount(), kSignalRange, kPrintTraceTitle,
                               description, summary, a.factor);
}

namespace {
template <class F>
void PrintGraphPage(printing::PrintPage& page, const char* title, const std::string& description,
                    const std::string& summary, F&& draw) {
    printing::NextHalfPage(page);
    printing::PrintTitleBlock(page, title, description, summary);
    const int zone = page.pageState == printing::kUpperHalf ? 2 : 4;
    printing::SelectZone(page, zone);
    draw(printing::ZoneLeft(page, zone), printing::ZoneTop(page, zone),
         printing::ZoneWidth(page, zone), printing::ZoneHeight(page, zone));
}
}  // namespace

void PrintPursuitCloud(printing::PrintPage& page, const PursuitAnalysis& a,
                       const std::string& description, const std::string& summary) {
    PrintGraphPage(page, kPrintCloudTitle, description, summary,
                   [&](int l, int t, int w, int h) { DrawPursuitCloud(page.dc, a, l, t, w, h); });
}

void PrintPursuitVelocity(printing::PrintPage& page, const PursuitAnalysis& a,
                          const std::string& description, const std::string& summary) {
    PrintGraphPage(
        page, kPrintVelocityTitle, description, summary,
        [&](int l, int t, int w, int h) { DrawPursuitVelocities(page.dc, a, l, t, w, h); });
}

void PrintPursuit(printing::PrintPage& page, const PursuitAnalysis& a, const PrintChoice& choice,
                  const std::string& description, const std::string& summary) {
    if (choice.text) PrintPursuitReport(page, a, description, summary);
    if (choice.allTrace) PrintPursuitTrace(page, a, description, summary);
    if (choice.cloud) PrintPursuitCloud(page, a, description, summary);
    if (choice.velocity) PrintPursuitVelocity(page, a, description, summary);
}

}  // namespace zel::pursuit
