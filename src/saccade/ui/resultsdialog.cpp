#include "saccade/ui/resultsdialog.h"

#include "results/ui/examinationwindows.h"
#include "results/ui/resolutiondialog.h"
#include "saccade/ui/resources.h"
#include "saccade/ui/saccade.h"
#include "saccade/ui/tolerancedialog.h"
#include "saccade/ui/windows.h"

namespace zel::saccade::ui {

namespace {

template <class W>
results::ui::WindowBox Box(int id, QPointer<W>& held, std::function<void()> create) {
    return {id, [&held] { return !held.isNull(); }, std::move(create),
            [&held] { results::ui::CloseChildOf(held); }};
}

std::vector<results::ui::WindowBox> Boxes(SaccadeResultSet& r) {
    return {Box(kIdShowCurve, r.trace, [&r] { CreateTraceWindow(r); }),
            Box(kIdShowCalc, r.calc, [&r] { CreateCalcWindow(r); }),
            Box(kIdShowReport, r.report, [&r] { CreateReportWindow(r); }),
            Box(kIdShowVelocity, r.velocity, [&r] { CreatePlotWindow(r, PlotKind::Velocity); }),
            Box(kIdShowLatency, r.latency, [&r] { CreatePlotWindow(r, PlotKind::Latency); }),
            Box(kIdShowPrecision, r.precision, [&r] { CreatePlotWindow(r, PlotKind::Precision); }),
            Box(kIdShowMainSeq, r.mainSequence, [&r] { CreateMainSequenceWindow(r); })};
}

}  // namespace

SaccadeResultsDialog::SaccadeResultsDialog(SaccadeResultSet& r, QWidget* owner)
    : ResultsDialog(kDlgResSaccade, Boxes(r), owner), m_r(r), m_slot(r.slot) {}

void SaccadeResultsDialog::OnCommand(int id, zel::ui::Notify what) {
    if (what == zel::ui::Notify::Clicked && id == kIdToleranceModify) {
        if (RunSaccadeToleranceDialog(this) == SaccadeToleranceDialog::kChanged) {
            AnalyseOpened(m_r);
            Invalidate(m_r);
        }
        return;
    }
    ResultsDialog::OnCommand(id, what);
}

void SaccadeResultsDialog::CloseResults() {
    CloseSaccade(m_slot);
}

void SaccadeResultsDialog::ChangeResolution() {
    if (!results::ui::RunResolutionDialog(this, m_r.factor, true)) return;
    AnalyseOpened(m_r);
    for (results::ui::TraceWindow* w : {static_cast<results::ui::TraceWindow*>(m_r.trace.data()),
                                        static_cast<results::ui::TraceWindow*>(m_r.calc.data())})
        if (w) w->Rebuild();
    Invalidate(m_r);
}

void SaccadeResultsDialog::PrintResults() {
    PrintSelectionJob(m_r);
}

}  // namespace zel::saccade::ui
