#include "saccade/draw.h"

#include "display/graph.h"
#include "display/testinfo.h"
#include "printing/tracestrips.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zel::saccade {

using display::Color;
using display::DeviceContext;
using display::Rgb;

namespace {

constexpr Color kYellow = Rgb(255, 255, 0);
constexpr Color kRed = Rgb(255, 0, 0);
constexpr Color kMagenta = Rgb(255, 0, 255);
constexpr Color kBlue = Rgb(0, 0, 255);
constexpr Color kWhite = Rgb(255, 255, 255);
constexpr Color kTitleGray = Rgb(95, 96, 96);
constexpr Color kTitleGray2 = Rgb(96, 96, 96);

display::Pen PenOf(Color c, int width = 0) {
    return display::Pen{display::PenStyle::Solid, width, c};
}

int Scaled(std::int64_t v, int zoom) {
    return static_cast<int>(std::clamp<std::int64_t>(v * zoom / 1000, -(1 << 30), 1 << 30));
}

void TargetMark(DeviceContext& dc, const SaccadeRecord& r, float factor, int tz, int pz) {
    const int x = Scaled(r.stepTime, tz);
    const int y1 = Scaled(r.positionAtStep, pz);
    const double to = r.positionAtStep + (factor != 0.0f ? r.targetAmplitude / factor : 0.0f);
    const int y2 = Scaled(static_cast<std::int64_t>(std::clamp(to, -1e9, 1e9)), pz);
    dc.MoveTo(x, y1);
    dc.LineTo(x, y2);
    dc.MoveTo(x - 10, y1);
    dc.LineTo(x, y1);
    dc.MoveTo(x + 10, y2);
    dc.LineTo(x, y2);
}

std::string Format(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

}  // namespace

void DrawTargetMarks(DeviceContext& dc, const SaccadeAnalysis& an, float factor, int tz, int pz) {
    const display::Pen old = dc.SelectPen(display::SharedPens().yellow);
    for (int i = 0; i < an.count && i < kMaxSaccades; ++i)
        TargetMark(dc, an.records[static_cast<std::size_t>(i)], factor, tz, pz);
    dc.SelectPen(old);
}

std::vector<std::string> SaccadeTexts(const SaccadeRecord& r, float factor) {
    return {Format("Acibl %.0f \xC2\xB0", -static_cast<double>(r.targetAmplitude)),
            Format("[Aoeil %.1f \xC2\xB0", -static_cast<double>(r.EyeAmplitude(factor))),
            Format("[Vmax %.1f \xC2\xB0/s", r.peakVelocity),
            Format("[Vmoy %.1f \xC2\xB0/s", r.meanVelocity),
            Format("[P %.0f %%", r.precision),
            Format("[L %.0f ms", static_cast<double>(r.latency))};
}

void DrawDetection(DeviceContext& dc, const SaccadeAnalysis& an, float factor, int tz, int pz,
                   bool showTexts) {
    const display::Pen old = dc.SelectPen(display::SharedPens().yellow);
    for (int i = 0; i < an.count && i < kMaxSaccades; ++i) {
        const SaccadeRecord& r = an.records[static_cast<std::size_t>(i)];
        if (!r.Valid()) continue;
        dc.SelectPen(display::SharedPens().yellow);
        TargetMark(dc, r, factor, tz, pz);
        dc.SelectPen(display::SharedPens().red);
        const int xs = Scaled(r.start, tz), ys = Scaled(r.startLevel, pz);
        dc.MoveTo(xs, ys);
        dc.LineTo(xs - 12, ys);
        const int xe = Scaled(r.end, tz), ye = Scaled(r.endLevel, pz);
        dc.MoveTo(xe, ye);
        dc.LineTo(xe + 12, ye);
        // The second peak: up (or down for a negative jump) from the end level, a small ring.
        dc.SelectPen(PenOf(kWhite));
        const int xp = Scaled(r.secondPeak, tz);
        const int tip = r.targetAmplitude < 0 ? ye + 10 : ye - 10;
        dc.MoveTo(xp, ye);
        dc.LineTo(xp, tip);
        dc.Polyline({{xp - 3, tip}, {xp, tip - 2}, {xp + 3, tip}, {xp, tip + 2}, {xp - 3, tip}});
        if (!showTexts) continue;
        const Color colour = !r.Taken() ? display::kBlack : r.TowardsCentre() ? kMagenta : kBlue;
        const Color oldText = dc.SetTextColor(colour);
        const Color oldBk = dc.SetBkColor(display::kLightGray);
        const display::BkMode oldMode = dc.SetBkMode(display::BkMode::Opaque);
        const int x = Scaled(r.stepTime, tz);
        int y = 0;
        for (const std::string& line : SaccadeTexts(r, factor)) {
            dc.TextOut(x, y, line);
            y += 13;
        }
        dc.SetBkMode(oldMode);
        dc.SetBkColor(oldBk);
        dc.SetTextColor(oldText);
    }
    dc.SelectPen(old);
}

namespace {

void ReportRows(DeviceContext& dc, int first, const SaccadeAverages& a) {
    using display::kFormatCenter;
    using display::kFormatLeft;
    struct Row {
        const char* label;
        const float* values;
        const char* unit;
    };
    const Row rows[] = {{"Pr\xC3\xA9"
                         "cision moyenne",
                         a.precision, "%"},
                        {"Vitesse moyenne", a.meanVelocity, "\xC2\xB0/s"},
                        {"Vitesse max. moyenne", a.peakVelocity, "\xC2\xB0/s"},
                        {"Latence moyenne", a.latency, "ms"}};
    int row = first;
    for (const Row& r : rows) {
        display::DrawTextCell(dc, r.label, 0, row, kMagenta, 16, kFormatLeft);
        display::DrawNumberCell(dc, r.values[kGauche], 1, 16, row, kBlue, 8, kFormatCenter);
        display::DrawNumberCell(dc, r.values[kDroite], 1, 24, row, kBlue, 8, kFormatCenter);
        display::DrawTextCell(dc, r.unit, 32, row, kMagenta, 4, kFormatCenter);
        ++row;
    }
    display::DrawTextCell(dc, "#", 0, row, kMagenta, 16, kFormatLeft);
    display::DrawNumberCell(dc, a.count[kGauche], 0, 16, row, kBlue, 8, kFormatCenter);
    display::DrawNumberCell(dc, a.count[kDroite], 0, 24, row, kBlue, 8, kFormatCenter);
    display::DrawTextCell(dc, "nbr", 32, row, kMagenta, 4, kFormatCenter);
}

}  // namespace

void DrawSaccadeReport(DeviceContext& dc, const SaccadeResults& r) {
    using display::kFormatCenter;
    using display::kFormatLeft;
    display::DrawTextCell(dc, r.label, 0, 0, kYellow, 36, kFormatLeft);
    display::DrawTextCell(dc, kReportTitle, 0, 1, kRed, 36, kFormatLeft);
    display::DrawTextCell(dc, "", 0, 2, kMagenta, 16, kFormatLeft);
    display::DrawTextCell(dc, "Gauche", 16, 2, kYellow, 8, kFormatCenter);
    display::DrawTextCell(dc, "Droite", 24, 2, kYellow, 8, kFormatCenter);
    display::DrawTextCell(dc, "Unit", 32, 2, kYellow, 4, kFormatCenter);
    display::DrawTextCell(dc, "Saccades prises en compte : toutes", 0, 3, kTitleGray, 36,
                          kFormatLeft);
    ReportRows(dc, 4, r.analysis.all);
    display::DrawTextCell(dc, "Saccades prises en compte : par le centre", 0, 9, kTitleGray2, 36,
                          kFormatLeft);
    ReportRows(dc, 10, r.analysis.centre);
}

namespace {

struct PlotStyle {
    bool printed = false;
    int fontPoints = 10;
    display::Pen norms;
    int markerHalf = 5, clippedHalf = 3, frameWidth = 1;
};

// The plot in its mapping (x -350 to 350, y 0 to Y upward).
void PlotBody(DeviceContext& dc, const SaccadeAnalysis& an, PlotKind kind, std::int32_t vscale,
              const PlotStyle& st) {
    const PlotScale sc = ScaleOf(kind, vscale);
    const int top = sc.height;
    const display::Pen oldPen = dc.SelectPen(display::SharedPens().red);
    if (st.printed) {
        const display::Brush old =
            dc.SelectBrush(display::Brush{display::BrushStyle::Null, display::kWhite});
        dc.Rectangle(-350, 0, 350, top);
        dc.SelectBrush(old);
    } else {
        const display::Brush old =
            dc.SelectBrush(display::Brush{display::BrushStyle::Solid, display::kLightGray});
        dc.Rectangle(-350, 0, 350, top);
        dc.SelectBrush(old);
    }
    display::SelectArialFont(dc, st.fontPoints, false, false);
    const Color oldText = dc.SetTextColor(kRed);
    const display::BkMode oldMode = dc.SetBkMode(display::BkMode::Transparent);
    const unsigned oldAlign = dc.SetTextAlign(display::kAlignLeft | display::kAlignBaseline);
    for (int y = 0; y <= top; y += std::max(1, sc.lineStep)) {
        dc.MoveTo(-350, y);
        dc.LineTo(350, y);
        dc.TextOut(354, y, Format(sc.lineFormat, y / 10.0));
    }
    dc.SetTextAlign(display::kAlignCenter | display::kAlignBaseline);
    for (int x = -300; x <= 300; x += 50) {
        dc.MoveTo(x, 0);
        dc.LineTo(x, top);
        dc.TextOut(x, -100, Format("%.0f\xC2\xB0", -x / 10.0));
    }
    dc.SetTextAlign(oldAlign);
    if (kind == PlotKind::Velocity) {
        dc.SelectPen(st.norms);
        for (int sign : {1, -1}) {
            std::vector<display::Point> upper, lower;
            for (int a = 3; a <= 34; ++a) {
                upper.push_back({sign * 10 * a, UpperNorm(a)});
                lower.push_back({sign * 10 * a, LowerNorm(a)});
            }
            dc.Polyline(upper);
            dc.Polyline(lower);
        }
    }
    for (const PlotMarker& m : PlotMarkers(an, kind, vscale)) {
        if (m.clipped)
            display::DrawMarker(dc, m.x, m.y, st.clippedHalf, kWhite, st.frameWidth);
        else
            display::DrawMarker(dc, m.x, m.y, st.markerHalf, kYellow, st.frameWidth);
    }
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldText);
    display::ReleaseFont(dc);
    dc.SelectPen(oldPen);
}

void ScreenMapping(DeviceContext& dc, int width, int height, int top) {
    dc.SetMapMode(display::MapMode::Anisotropic);
    dc.SetWindowExt(700, top);
    dc.SetViewportExt(std::max(1, width - 110), -std::max(1, height - 80));
    dc.SetViewportOrg(width / 2, height - 40);
}

}  // namespace

void DrawSaccadePlot(DeviceContext& dc, const SaccadeAnalysis& an, PlotKind kind, int width,
                     int height, std::int32_t velocityScale) {
    const int saved = dc.Save();
    ScreenMapping(dc, width, height, ScaleOf(kind, velocityScale).height);
    PlotStyle st;
    st.norms = display::SharedPens().yellow;
    PlotBody(dc, an, kind, velocityScale, st);
    dc.Restore(saved);
}

void DrawMainSequencePlot(DeviceContext& dc, const SaccadeAnalysis& an, float factor, int width,
                          int height, std::int32_t velocityScale) {
    const int saved = dc.Save();
    const int top = std::max(1, velocityScale);
    ScreenMapping(dc, width, height, top);
    // The band first, in vertical strokes, so that the plot's lines stay on top of it.
    const display::Pen band = PenOf(Rgb(170, 215, 170));
    const display::Pen old = dc.SelectPen(band);
    const display::Brush oldBrush =
        dc.SelectBrush(display::Brush{display::BrushStyle::Solid, display::kLightGray});
    dc.SelectPen(display::SharedPens().red);
    dc.Rectangle(-350, 0, 350, top);
    dc.SelectPen(band);
    for (int sign : {1, -1})
        for (int x = 30; x <= 340; ++x) {
            dc.MoveTo(sign * x, static_cast<int>(LowerNormAt(x / 10.0f) * 10.0f));
            dc.LineTo(sign * x, std::min(top, static_cast<int>(UpperNormAt(x / 10.0f) * 10.0f)));
        }
    SaccadeAnalysis eye = an;
    // The same plot body, with the eye's amplitude in place of the target's.
    for (int i = 0; i < eye.count && i < kMaxSaccades; ++i) {
        SaccadeRecord& r = eye.records[static_cast<std::size_t>(i)];
        r.targetAmplitude = static_cast<std::int32_t>(std::lround(r.EyeAmplitude(factor)));
        if (!r.Valid()) r.flags &= ~kTakenIntoAccount;
    }
    PlotStyle st;
    st.norms = display::SharedPens().green;
    display::SelectArialFont(dc, 10, false, false);
    const Color oldText = dc.SetTextColor(kRed);
    const display::BkMode oldMode = dc.SetBkMode(display::BkMode::Transparent);
    const unsigned oldAlign = dc.SetTextAlign(display::kAlignLeft | display::kAlignBaseline);
    dc.SelectPen(display::SharedPens().red);
    for (int y = 0; y <= top; y += 500) {
        dc.MoveTo(-350, y);
        dc.LineTo(-340, y);
        dc.TextOut(354, y, Format("%.0f\xC2\xB0/s", y / 10.0));
    }
    dc.SetTextAlign(display::kAlignCenter | display::kAlignBaseline);
    for (int x = -300; x <= 300; x += 50) dc.TextOut(x, -100, Format("%.0f\xC2\xB0", -x / 10.0));
    dc.SetTextAlign(oldAlign);
    for (int i = 0; i < eye.count && i < kMaxSaccades; ++i) {
        const SaccadeRecord& r = eye.records[static_cast<std::size_t>(i)];
        if (!r.Taken()) continue;
        const MainSequence m =
            JudgeMainSequence(static_cast<float>(r.targetAmplitude), r.peakVelocity);
        const Color fill = m == MainSequence::Slow   ? kRed
                           : m == MainSequence::Fast ? kWhite
                                                     : kYellow;
        const int y = std::min(top, static_cast<int>(std::clamp(r.peakVelocity * 10.0, 0.0, 1e9)));
        display::DrawMarker(dc, std::clamp(r.targetAmplitude, -35, 35) * 10, y, 5, fill, 1);
    }
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldText);
    display::ReleaseFont(dc);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(old);
    dc.Restore(saved);
}

namespace {

std::string Description(const SaccadeResults& r) {
    return r.FirstTest() ? display::DescribeTest(r.FirstTest()->header) : std::string();
}

std::string Summary(const SaccadeResults& r) {
    return r.Test() ? r.Test()->Summary() : std::string();
}

int GraphZone(const printing::PrintPage& page) {
    return page.pageState == printing::kUpperHalf ? 2 : 4;
}

}  // namespace

void PrintSaccadeReport(printing::PrintPage& page, const SaccadeResults& r) {
    printing::NextHalfPage(page);
    printing::PrintTitleBlock(page, kPrintReportTitle, Description(r), Summary(r));
    printing::SelectZone(page, GraphZone(page));
    display::SelectArialFont(page.dc, 10, false, false);
    DrawSaccadeReport(page.dc, r);
    display::ReleaseFont(page.dc);
}

void PrintSaccadeTrace(printing::PrintPage& page, const SaccadeResults& r) {
    printing::PrintTraceStrips(page, r.signal, r.sampleCount, kSignalRange, kPrintTraceTitle,
                               Description(r), Summary(r), r.factor);
}

void PrintSaccadePlot(printing::PrintPage& page, const SaccadeResults& r, PlotKind kind) {
    const PlotScale sc = ScaleOf(kind, r.velocityScale);
    printing::NextHalfPage(page);
    printing::PrintTitleBlock(page, sc.title, Description(r), Summary(r));
    const int zone = GraphZone(page);
    const int left = printing::ZoneLeft(page, zone), top = printing::ZoneTop(page, zone);
    const int w = printing::ZoneWidth(page, zone), h = printing::ZoneHeight(page, zone);
    const int saved = page.dc.Save();
    page.dc.SetMapMode(display::MapMode::Anisotropic);
    page.dc.SetWindowExt(700, sc.height);
    page.dc.SetViewportExt(w * 8 / 10, -h * 9 / 10);
    page.dc.SetViewportOrg(left + w / 2, top + h - h / 20);
    PlotStyle st;
    st.printed = true;
    st.fontPoints = 9;
    st.norms = display::SharedPens().green;
    st.markerHalf = 15;
    st.clippedHalf = 7;
    st.frameWidth = 5;
    PlotBody(page.dc, r.analysis, kind, r.velocityScale, st);
    page.dc.Restore(saved);
}

void PrintSaccades(printing::PrintPage& page, const SaccadeResults& r, const PrintChoice& c) {
    if (c.text) PrintSaccadeReport(page, r);
    if (c.allTrace) PrintSaccadeTrace(page, r);
    if (c.velocity) PrintSaccadePlot(page, r, PlotKind::Velocity);
    if (c.latency) PrintSaccadePlot(page, r, PlotKind::Latency);
    if (c.precision) PrintSaccadePlot(page, r, PlotKind::Precision);
}

}  // namespace zel::saccade
