// The culmination plot and the butterfly chart on paper.
#include "caloric/plot.h"

#include "caloric/defaults.h"
#include "caloric/report.h"
#include "core/config.h"
#include "display/graph.h"
#include "display/testinfo.h"
#include "nystagmus/beats.h"
#include "platform/numeric.h"
#include "printing/printpage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zel::caloric {
namespace {

using display::Color;
using display::DeviceContext;
using display::Rgb;

constexpr Color kRed = Rgb(255, 0, 0), kBlue = Rgb(0, 0, 255), kOrange = Rgb(255, 128, 0),
                kMagenta = Rgb(255, 0, 255), kCyan = Rgb(0, 255, 255), kYellow = Rgb(255, 255, 0),
                kGreen = Rgb(0, 255, 0), kNormalShade = Rgb(210, 240, 210);

std::size_t U(int i) {
    return static_cast<std::size_t>(i);
}

void Label(DeviceContext& dc, int x, int y, const std::string& text, unsigned align, Color c) {
    dc.SetTextAlign(align);
    dc.SetTextColor(c);
    dc.TextOut(x, y, text);
}

std::string Int(const char* format, int v) {
    char text[32];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

void StartHalf(const CaloricAnalysis& a, printing::PrintPage& page, const std::string& title) {
    printing::NextHalfPage(page);
    const examination::CaloricTest* t = DescribedIrrigation(a);
    printing::PrintTitleBlock(page, title, t ? display::DescribeTest(t->header) : std::string(),
                              "");
    printing::SelectZone(page, page.pageState == printing::kUpperHalf ? 2 : 4);
}

}  // namespace

void DrawCulminationBeat(DeviceContext& dc, int sideSign, const CaloricAnalysis& a, int i, int b,
                         std::int32_t reference, bool colour, bool highlight) {
    const nystagmus::NystagmusList& list = a.beats[U(i)];
    const std::uint32_t bits = list.flags[b];
    const int x = sideSign * (list.starts[b] - reference);
    const float velocity = list.slopes[b] * 50.0f * a.factor[U(i)] * 100.0f;
    const int y =
        std::isfinite(velocity) ? -platform::TruncToInt(std::clamp(velocity, -1.0e9f, 1.0e9f)) : 0;
    Color c = kGreen;
    const std::uint32_t phases = bits & (nystagmus::kPhase100 | nystagmus::kPhase103);
    if (bits & nystagmus::kWrongDirection)
        c = display::kWhite;
    else if (phases == nystagmus::kPhase100)
        c = kCyan;
    else if (phases == nystagmus::kPhase103)
        c = kYellow;
    if (!colour) c = display::kBlack;
    const display::Point p = dc.LogicalToDevice(display::Point{x, y});
    dc.Save();
    dc.SetMapMode(display::MapMode::Text);
    dc.SetViewportOrg(0, 0);
    dc.SetWindowOrg(0, 0);
    dc.SelectPen(display::Pen{display::PenStyle::Solid, 0, c});
    dc.SelectBrush(display::HollowBrush());
    dc.Rectangle(p.x - 2, p.y - 2, p.x + 3, p.y + 3);
    if (highlight) dc.Rectangle(p.x - 3, p.y - 3, p.x + 4, p.y + 4);
    dc.Restore();
}

void PrintCulminationPlot(const CaloricAnalysis& a, printing::PrintPage& page) {
    StartHalf(a, page, "Résultat calorique - Culmination");
    DeviceContext& dc = page.dc;
    const bool colour = page.colour != 0;
    const int T = std::max(1, a.plotTimeRange), S = std::max(1, a.plotVelocityScale);
    const int zx = printing::ZoneLeft(page, -1), zy = printing::ZoneTop(page, -1);
    const int w = printing::ZoneWidth(page, -1), h = printing::ZoneHeight(page, -1);
    dc.SetMapMode(display::MapMode::Anisotropic);
    dc.SetWindowExt(2 * T, 200 * S);
    dc.SetWindowOrg(0, 0);
    dc.SetViewportExt(w, h);
    dc.SetViewportOrg(zx + w / 2, zy + h / 2);
    display::SelectArialFont(dc, 9, false, false);
    dc.SetBkMode(display::BkMode::Transparent);
    const Color names = colour ? kOrange : display::kBlack;
    Label(dc, -T, -100 * S, "Droite Chaud", display::kAlignLeft | display::kAlignTop, names);
    Label(dc, -T, 90 * S, "Droite Froid", display::kAlignLeft | display::kAlignTop, names);
    Label(dc, T, -100 * S, "Gauche Froid", display::kAlignRight | display::kAlignTop, names);
    Label(dc, T, 90 * S, "Gauche Chaud", display::kAlignRight | display::kAlignTop, names);

    const display::Pen axes = colour ? display::SharedPens().red
                                     : display::Pen{display::PenStyle::Solid, 0, display::kBlack};
    dc.SelectPen(axes);
    display::DrawLine(dc, 0, -100 * S, 0, 100 * S);
    display::DrawLine(dc, -T, 0, T, 0);
    for (int x = 0; x < T; x += 1000) {
        display::DrawLine(dc, x, 0, x, -3 * S);
        display::DrawLine(dc, -x, 0, -x, -3 * S);
    }
    const Color values = colour ? kRed : display::kBlack;
    for (int v = 0; v < S; v += 10) {
        Label(dc, 0, 100 * v, Int("-%d ", v), display::kAlignRight | display::kAlignTop, values);
        Label(dc, 0, -100 * v, Int("%d ", v), display::kAlignRight | display::kAlignTop, values);
    }
    Label(dc, 0, -100 * S, "°/sec", display::kAlignLeft | display::kAlignTop, values);
    Label(dc, T, 0, "sec, pas 20", display::kAlignRight | display::kAlignBottom, values);

    for (int i = 0; i < kIrrigations; ++i) {
        if (!a.Present(i)) continue;
        const int sign = IsRightIrrigation(i) ? -1 : 1;
        const std::int32_t r = a.FirstEvent(i, examination::kEventIrrigation);
        const nystagmus::NystagmusList& list = a.beats[U(i)];
        for (int b = 0; b < list.count; ++b) {
            const std::uint32_t bits = list.flags[b];
            if (!(bits & nystagmus::kInZone) ||
                (bits & (nystagmus::kExcluded | nystagmus::kRejected | nystagmus::kWrongDirection)))
                continue;
            DrawCulminationBeat(dc, sign, a, i, b, r, colour, true);
        }
        dc.SelectPen(colour ? display::SharedPens().magenta
                            : display::Pen{display::PenStyle::Solid, 0, display::kBlack});
        const int xc = sign * (a.culminationTime[U(i)] - r);
        const int yv = -platform::TruncToInt(
            std::clamp(100.0f * a.culminationVelocity[U(i)], -1.0e9f, 1.0e9f));
        display::DrawLine(dc, xc, 0, xc, yv);
        display::DrawLine(dc, xc - a.halfWidth, yv, xc + a.halfWidth, yv);
    }
    display::ReleaseFont(dc);
    display::ReleasePen(dc);
}

ButterflyNorms ReadButterflyNorms(const std::string& mainPath) {
    const std::string path = mainPath.empty() ? core::ConfigPath(core::kMainConfigFile) : mainPath;
    ButterflyNorms n;
    n.weakness = static_cast<int>(core::ReadIntKey(kSection, "norm_weakness", 25, path));
    n.preponderance = static_cast<int>(core::ReadIntKey(kSection, "norm_preponderance", 30, path));
    n.weakness = std::clamp(n.weakness, 0, 100);
    n.preponderance = std::clamp(n.preponderance, 0, 100);
    return n;
}

std::array<int, 4> ButterflyValues(const CaloricAnalysis& a, bool velocity) {
    std::array<int, 4> v{};
    for (int i = 0; i < kIrrigations; ++i) {
        if (!a.Present(i)) continue;
        v[U(i)] =
            velocity
                ? platform::TruncToInt(std::clamp(a.culminationVelocity[U(i)], -1.0e6f, 1.0e6f))
                : a.culminationFrequency[U(i)];
    }
    return v;
}

namespace {

// Our addition to the chart: the lines of a normal response stay where the warm and cold
// lines keep the weakness and the preponderance within the norms. Shaded as the band around
// the mean response of the day whose half-height is the norm's share of it.
void ShadeNormalRegion(DeviceContext& dc, const std::array<int, 4>& v, int s,
                       const ButterflyNorms& norms) {
    const float sum = std::fabs(static_cast<float>(v[0])) + std::fabs(static_cast<float>(v[1])) +
                      std::fabs(static_cast<float>(v[2])) + std::fabs(static_cast<float>(v[3]));
    if (!(sum > 0.0f)) return;
    const int mean = static_cast<int>(sum / 4.0f);
    const int band = std::min(s, mean * std::max(norms.weakness, norms.preponderance) / 100);
    const display::Brush shade = display::SolidBrush(kNormalShade);
    for (int side : {1, -1}) {
        const int lo = std::clamp(side * (mean - band), -s, s);
        const int hi = std::clamp(side * (mean + band), -s, s);
        dc.FillRect(display::Rect{-100, std::max(lo, hi), 100, std::min(lo, hi)}, shade);
    }
}

// One panel; on paper (colour or not) as printed, on the screen as the window paints it.
void ButterflyPanel(DeviceContext& dc, bool screen, bool colour, int cx, int cy, int extentX,
                    int extentY, int s, const std::array<int, 4>& v, const char* title,
                    const ButterflyNorms& norms) {
    colour = colour || screen;
    const display::Pen black{display::PenStyle::Solid, 0, display::kBlack};
    const display::Pen red = colour ? display::SharedPens().red : black;
    dc.Save();
    dc.SetMapMode(display::MapMode::Anisotropic);
    dc.SetWindowExt(200, 2 * s);
    dc.SetWindowOrg(0, 0);
    dc.SetViewportExt(extentX, -extentY);
    dc.SetViewportOrg(cx, cy);
    dc.SelectPen(red);
    dc.SelectBrush(screen ? display::LightGrayBrush() : display::HollowBrush());
    dc.Rectangle(-100, s, 100, -s);
    ShadeNormalRegion(dc, v, s, norms);
    display::SelectArialFont(dc, 9, false, false);
    dc.SetBkMode(display::BkMode::Transparent);
    const display::Pen grid = screen ? red : black;
    const display::Pen gray = display::SharedPens().gray;
    for (int y = 0; y < s; y += 10) {
        dc.SelectPen(grid);
        display::DrawLine(dc, -100, y, 100, y);
        display::DrawLine(dc, -100, -y, 100, -y);
        if (y == 0) continue;
        if (screen) {
            dc.SelectPen(gray);
            display::DrawLine(dc, -97, y, 97, y);
            display::DrawLine(dc, -97, -y, 97, -y);
        }
        Label(dc, -101, y, Int("%d ", y), display::kAlignRight | display::kAlignBaseline,
              colour ? kRed : display::kBlack);
        Label(dc, -101, -y, Int("%d ", -y), display::kAlignRight | display::kAlignBaseline,
              colour ? kRed : display::kBlack);
    }
    for (int x = 0; x < 100; x += 10) {
        dc.SelectPen(grid);
        display::DrawLine(dc, x, -s, x, s);
        display::DrawLine(dc, -x, -s, -x, s);
        if (screen && x != 0) {
            dc.SelectPen(gray);
            display::DrawLine(dc, x, -(s - 2), x, s - 2);
            display::DrawLine(dc, -x, -(s - 2), -x, s - 2);
        }
    }
    dc.SelectPen(red);
    display::DrawLine(dc, 0, -s, 0, s);
    display::DrawLine(dc, -100, 0, 100, 0);
    display::ReleaseFont(dc);
    display::SelectArialFont(dc, 12, false, true);
    dc.SetBkMode(display::BkMode::Opaque);
    dc.SetBkColor(display::kLightGray);
    const unsigned centre = display::kAlignCenter | display::kAlignBaseline;
    Label(dc, -50, s / 2, "DC", centre, kRed);
    Label(dc, 50, s / 2, "GF", centre, kRed);
    Label(dc, -50, -s / 2, "DF", centre, kRed);
    Label(dc, 50, -s / 2, "GC", centre, kRed);
    dc.SetBkMode(display::BkMode::Transparent);
    dc.SelectPen(colour ? display::Pen{display::PenStyle::Solid, 1, kRed} : black);
    display::DrawLine(dc, -100, v[0], 100, v[2]);
    dc.SelectPen(colour ? display::Pen{display::PenStyle::Solid, 1, kBlue} : black);
    display::DrawLine(dc, -100, v[1], 100, v[3]);
    if (screen) {
        display::ReleaseFont(dc);
        Label(dc, 0, s + 3, title, display::kAlignCenter | display::kAlignBottom, kYellow);
    } else {
        Label(dc, 0, s + 3, title, display::kAlignCenter | display::kAlignBottom,
              colour ? kOrange : display::kBlack);
        display::ReleaseFont(dc);
    }
    display::ReleasePen(dc);
    dc.Restore();
}

}  // namespace

void PrintButterfly(const CaloricAnalysis& a, printing::PrintPage& page) {
    StartHalf(a, page, "Résultat calorique - Papillon");
    DeviceContext& dc = page.dc;
    const int zx = printing::ZoneLeft(page, -1), zy = printing::ZoneTop(page, -1);
    const int w = printing::ZoneWidth(page, -1), h = printing::ZoneHeight(page, -1);
    const ButterflyNorms norms = ReadButterflyNorms();
    const int ex = w / 2 * 9 / 10, ey = h * 9 / 10;
    const bool colour = page.colour != 0;
    ButterflyPanel(dc, false, colour, zx + w / 4, zy + h / 2, ex, ey,
                   std::max(1, a.butterflyVelocityScale), ButterflyValues(a, true), "Vitesse",
                   norms);
    ButterflyPanel(dc, false, colour, zx + 3 * w / 4, zy + h / 2, ex, ey,
                   std::max(1, a.butterflyFrequencyScale), ButterflyValues(a, false), "Fréquence",
                   norms);
}

void DrawButterfly(DeviceContext& dc, const CaloricAnalysis& a, int width, int height) {
    const ButterflyNorms norms = ReadButterflyNorms();
    const int ex = std::max(1, (width - 110) / 2), ey = std::max(1, height - 80);
    ButterflyPanel(dc, true, true, width / 4, height / 2, ex, ey,
                   std::max(1, a.butterflyVelocityScale), ButterflyValues(a, true), "Vitesse",
                   norms);
    ButterflyPanel(dc, true, true, 3 * width / 4, height / 2, ex, ey,
                   std::max(1, a.butterflyFrequencyScale), ButterflyValues(a, false), "Fréquence",
                   norms);
}

}  // namespace zel::caloric
