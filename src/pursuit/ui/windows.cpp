#include "pursuit/ui/windows.h"

#include "core/commandids.h"
#include "core/commands.h"
#include "display/graph.h"
#include "pursuit/report.h"
#include "pursuit/ui/pursuit.h"
#include "pursuit/ui/resources.h"
#include "shell/workstation.h"

#include <QApplication>
#include <QTimer>

namespace zel::pursuit::ui {

namespace {

// From the event loop: "Fermer" in the dialog deletes the window whose menu opened it.
void OpenResultsDialogLater(int slot) {
    QTimer::singleShot(0, qApp, [slot] { RunResultsDialog(slot); });
}

// The commands every pursuit window shares; false for another one.
bool SharedCommand(PursuitResultSet& r, std::uint32_t id) {
    switch (core::CommandId(id)) {
        case core::kCmdResultParameters:
            OpenResultsDialogLater(r.slot);
            return true;
        case core::kCmdResultPrint:
            PrintSelectionJob(r);
            return true;
        case core::kCmdResultHelp:
            shell::PostCommand(core::kCmdHelp);
            return true;
        default:
            return false;
    }
}

// The velocity band lies under the signal range: its centre, in tracker units.
constexpr int kBandCentre = kSignalRange + kVelocityBand / 2;

}  // namespace

CoPurWindow::CoPurWindow(PursuitResultSet& r, QWidget* parent)
    : TraceWindow(r, nullptr, kMenuCoPur, {}, parent), m_r(r) {}

void CoPurWindow::ZonesChanged() {
    Recompute(m_r);
}

void CoPurWindow::OnWindowCommand(std::uint32_t id) {
    if (!SharedCommand(m_r, id)) TraceWindow::OnWindowCommand(id);
}

VitessePurWindow::VitessePurWindow(PursuitResultSet& r, QWidget* parent)
    : TraceWindow(r, nullptr, kMenuVitessePur, {}, parent), m_r(r) {}

void VitessePurWindow::DrawOverlays(display::DeviceContext& dc) {
    const PursuitAnalysis& a = m_r.analysis;
    const std::size_t n = a.eye.size();
    if (n < 2) return;
    const results::TraceView& v = View();
    auto polyline = [&](const std::vector<std::int16_t>& values, auto&& unitsOf) {
        std::vector<display::Point> points;
        points.reserve(values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            points.push_back(
                results::RecordingToDisplay(v, {static_cast<int>(i), unitsOf(values[i])}));
        dc.Polyline(points);
    };
    const int zoom = a.velocityZoom;
    auto band = [zoom](std::int16_t x) { return kBandCentre - x * zoom / 1000; };
    dc.SelectPen(display::Pen{display::PenStyle::Solid, 0, display::Rgb(255, 0, 0)});
    polyline(a.targetUnits, [](std::int16_t x) { return static_cast<int>(x); });
    polyline(a.targetVelocity, band);
    dc.SelectPen(display::Pen{display::PenStyle::Solid, 0, display::Rgb(0, 0, 255)});
    polyline(a.eyeVelocity, band);
    dc.SelectPen(display::Pen{display::PenStyle::Dot, 0, display::kGray});
    const display::Point l = results::RecordingToDisplay(v, {0, kBandCentre});
    const display::Point r = results::RecordingToDisplay(v, {static_cast<int>(n), kBandCentre});
    display::DrawLine(dc, l.x, l.y, r.x, r.y);
}

void VitessePurWindow::ZonesChanged() {
    Recompute(m_r);
}

void VitessePurWindow::OnWindowCommand(std::uint32_t id) {
    if (SharedCommand(m_r, id)) return;
    if (const int zoom = VelocityZoomOf(id)) {
        m_r.analysis.velocityZoom = zoom;
        update();
        return;
    }
    if (id == core::kCmdPursuitTruncateYes || id == core::kCmdPursuitTruncateNo) {
        // Stored and the eye velocity computed again; the velocity zoom stays.
        m_r.analysis.truncateFastPhases = id == core::kCmdPursuitTruncateYes;
        Recompute(m_r);
        return;
    }
    TraceWindow::OnWindowCommand(id);
}

ReportPurWindow::ReportPurWindow(PursuitResultSet& r, QWidget* parent)
    : ReportWindow(kMenuReportPur, Background::Gray, parent), m_r(r) {}

void ReportPurWindow::Draw(display::DeviceContext& dc) {
    display::SelectArialFont(dc, 10, false, false);
    DrawPursuitReport(dc, m_r.analysis, m_r.label + " " + kReportTitle);
    display::ReleaseFont(dc);
}

void ReportPurWindow::OnWindowCommand(std::uint32_t id) {
    if (SharedCommand(m_r, id)) return;
    if (const float g = GainFactorOf(id); g > 0.0f) {
        m_r.analysis.gainFactor = g;
        Recompute(m_r);
    }
}

NuagePurWindow::NuagePurWindow(PursuitResultSet& r, QWidget* parent)
    : ReportWindow(kMenuNuagePur, Background::LightGray, parent), m_r(r) {}

void NuagePurWindow::Draw(display::DeviceContext& dc) {
    DrawPursuitCloud(dc, m_r.analysis, 0, 0, width(), height());
}

void NuagePurWindow::OnWindowCommand(std::uint32_t id) {
    if (SharedCommand(m_r, id)) return;
    if (const int s = CloudScaleOf(id)) {
        m_r.analysis.cloudScale = s;
        update();
    }
}

}  // namespace zel::pursuit::ui
