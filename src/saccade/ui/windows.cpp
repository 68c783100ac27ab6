#include "saccade/ui/windows.h"

#include "core/commandids.h"
#include "core/commands.h"
#include "display/graph.h"
#include "saccade/draw.h"
#include "saccade/ui/resources.h"
#include "saccade/ui/saccade.h"
#include "saccade/ui/tolerancedialog.h"
#include "shell/workstation.h"

#include <QApplication>
#include <QTimer>

namespace zel::saccade::ui {

namespace {

// From the event loop: "Fermer" in the dialog deletes the window whose menu opened it.
void OpenResultsDialogLater(int slot) {
    QTimer::singleShot(0, qApp, [slot] { RunResultsDialog(slot); });
}

// "Paramètres", "Aide" and "Imprimer" of every saccade window.
bool CommonCommand(SaccadeResultSet& r, std::uint32_t id, const std::function<void()>& print) {
    switch (core::CommandId(id)) {
        case core::kCmdResultParameters:
            OpenResultsDialogLater(r.slot);
            return true;
        case core::kCmdResultPrint:
            print();
            return true;
        case core::kCmdResultHelp:
            shell::PostCommand(core::kCmdHelp);
            return true;
        default:
            return false;
    }
}

}  // namespace

CoSacWindow::CoSacWindow(SaccadeResultSet& r, QWidget* parent)
    : TraceWindow(r, nullptr, kMenuCoSac, {}, parent), m_r(r) {}

void CoSacWindow::DrawOverlays(display::DeviceContext& dc) {
    DrawTargetMarks(dc, m_r.analysis, m_r.factor, View().timeZoom, View().positionZoom);
}

void CoSacWindow::ZonesChanged() {
    saccade::ZonesChanged(m_r);
    Invalidate(m_r);
}

void CoSacWindow::OnWindowCommand(std::uint32_t id) {
    // "Enlever zones" has no handler.
    if (core::CommandId(id) == core::kCmdResultRemoveZones) return;
    if (!CommonCommand(m_r, id, [this] { PrintTraceJob(m_r); })) TraceWindow::OnWindowCommand(id);
}

CaSacWindow::CaSacWindow(SaccadeResultSet& r, QWidget* parent)
    : TraceWindow(r, nullptr, kMenuCaSac, {.dragsZones = false}, parent), m_r(r) {
    r.showTexts = true;
}

void CaSacWindow::DrawOverlays(display::DeviceContext& dc) {
    display::SelectArialFont(dc, 8, false, false);
    DrawDetection(dc, m_r.analysis, m_r.factor, View().timeZoom, View().positionZoom,
                  m_r.showTexts);
    display::ReleaseFont(dc);
}

void CaSacWindow::OnWindowCommand(std::uint32_t id) {
    switch (core::CommandId(id)) {
        case core::kCmdSaccadeTextAndTrace:
            m_r.showTexts = true;
            update();
            return;
        case core::kCmdSaccadeTraceOnly:
            m_r.showTexts = false;
            update();
            return;
        case core::kCmdSaccadeTolerance:
            if (RunSaccadeToleranceDialog(shell::MainWindowWidget()) ==
                SaccadeToleranceDialog::kChanged) {
                AnalyseOpened(m_r);
                Invalidate(m_r);
            }
            return;
        default:
            break;
    }
    // "Imprimer" starts and ends a job with nothing on it: the calculation has no print-out.
    if (!CommonCommand(m_r, id, [this] { PrintEmptyJob(); })) TraceWindow::OnWindowCommand(id);
}

ReportSacWindow::ReportSacWindow(SaccadeResultSet& r, QWidget* parent)
    : ReportWindow(kMenuReSac, Background::Gray, parent), m_r(r) {}

void ReportSacWindow::Draw(display::DeviceContext& dc) {
    display::SelectArialFont(dc, 10, false, false);
    DrawSaccadeReport(dc, m_r);
    display::ReleaseFont(dc);
}

void ReportSacWindow::OnWindowCommand(std::uint32_t id) {
    CommonCommand(m_r, id, [this] { PrintReportJob(m_r); });
}

PlotSacWindow::PlotSacWindow(SaccadeResultSet& r, std::optional<PlotKind> kind, QWidget* parent)
    : ReportWindow(kMenuVitLatPreSac, Background::LightGray, parent), m_r(r), m_kind(kind) {
    if (kind == PlotKind::Velocity) r.velocityScale = 7000;
}

void PlotSacWindow::Draw(display::DeviceContext& dc) {
    if (m_kind)
        DrawSaccadePlot(dc, m_r.analysis, *m_kind, width(), height(), m_r.velocityScale);
    else
        DrawMainSequencePlot(dc, m_r.analysis, m_r.factor, width(), height(), m_r.velocityScale);
}

void PlotSacWindow::OnWindowCommand(std::uint32_t id) {
    CommonCommand(m_r, id, [this] {
        if (m_kind)
            PrintPlotJob(m_r, *m_kind);
        else
            PrintEmptyJob();
    });
}

}  // namespace zel::saccade::ui
