#include "spontaneous/ui/windows.h"

#include "core/commandids.h"
#include "core/commands.h"
#include "display/graph.h"
#include "nystagmus/drawbeats.h"
#include "nystagmus/tolerance.h"
#include "nystagmus/ui/tolerancedialog.h"
#include "results/editing.h"
#include "shell/workstation.h"
#include "spontaneous/report.h"
#include "spontaneous/ui/resources.h"
#include "spontaneous/ui/spontaneous.h"

#include <QApplication>
#include <QTimer>

namespace zel::spontaneous::ui {

namespace {

// From the event loop: "Fermer" in the dialog deletes the window whose menu opened it.
void OpenResultsDialogLater(int slot) {
    QTimer::singleShot(0, qApp, [slot] { RunResultsDialog(slot); });
}

}  // namespace

NystSpontWindow::NystSpontWindow(SpontaneousResultSet& r, QWidget* parent)
    : TraceWindow(r, &r.beats, kMenuNySpont, {.editsBeats = true}, parent), m_r(r) {}

void NystSpontWindow::DrawOverlays(display::DeviceContext& dc) {
    nystagmus::DrawBeats(m_r.beats, dc, 0);
}

void NystSpontWindow::ZonesChanged() {
    results::ApplyZones(m_r.beats, m_r.zones);
    Recompute(m_r);
}

void NystSpontWindow::BeatsChanged() {
    ZonesChanged();
}

void NystSpontWindow::OnWindowCommand(std::uint32_t id) {
    switch (core::CommandId(id)) {
        case core::kCmdResultTolerance:
            if (nystagmus::RunToleranceDialog(shell::MainWindowWidget()) ==
                nystagmus::ToleranceDialog::kChanged) {
                AnalyseSpontaneous(m_r, nystagmus::CurrentToleranceSettings());
                Invalidate(m_r);
            }
            break;
        case core::kCmdResultParameters:
            OpenResultsDialogLater(m_r.slot);
            break;
        case core::kCmdResultPrint:
            PrintTraceJob(m_r);
            break;
        default:
            TraceWindow::OnWindowCommand(id);
    }
}

ReportSpontWindow::ReportSpontWindow(SpontaneousResultSet& r, QWidget* parent)
    : ReportWindow(kMenuRepSpont, Background::Gray, parent), m_r(r) {}

void ReportSpontWindow::Draw(display::DeviceContext& dc) {
    display::SelectArialFont(dc, 10, false, false);
    DrawSpontaneousReport(dc, m_r);
    display::ReleaseFont(dc);
}

void ReportSpontWindow::OnWindowCommand(std::uint32_t id) {
    switch (core::CommandId(id)) {
        case core::kCmdResultParameters:
            OpenResultsDialogLater(m_r.slot);
            break;
        case core::kCmdResultPrint:
            PrintReportJob(m_r);
            break;
        case core::kCmdResultHelp:
            shell::PostCommand(core::kCmdHelp);
            break;
        default:
            break;
    }
}

}  // namespace zel::spontaneous::ui
