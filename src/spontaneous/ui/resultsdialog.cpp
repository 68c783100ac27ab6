#include "spontaneous/ui/resultsdialog.h"

#include "results/ui/examinationwindows.h"
#include "results/ui/resolutiondialog.h"
#include "spontaneous/retained.h"
#include "spontaneous/ui/resources.h"
#include "spontaneous/ui/spontaneous.h"
#include "spontaneous/ui/windows.h"

#include <QApplication>

namespace zel::spontaneous::ui {

namespace {

std::vector<results::ui::WindowBox> Boxes(SpontaneousResultSet& r) {
    return {{kIdShowTrace, [&r] { return !r.trace.isNull(); }, [&r] { CreateTraceWindow(r); },
             [&r] { results::ui::CloseChildOf(r.trace); }},
            {kIdShowReport, [&r] { return !r.report.isNull(); }, [&r] { CreateReportWindow(r); },
             [&r] { results::ui::CloseChildOf(r.report); }}};
}

}  // namespace

SpontaneousResultsDialog::SpontaneousResultsDialog(SpontaneousResultSet& r, QWidget* owner)
    : ResultsDialog(kDlgResSpontane, Boxes(r), owner), m_r(r), m_slot(r.slot) {}

void SpontaneousResultsDialog::OnInit() {
    ResultsDialog::OnInit();
    const RetainedFields f = StoredFields(m_r.Test()->block);
    SetItemText(kIdRetainedAmplitude, f.amplitude);
    SetItemText(kIdRetainedVelocity, f.velocity);
    SetItemText(kIdRetainedFrequency, f.frequency);
}

void SpontaneousResultsDialog::OnCommand(int id, zel::ui::Notify what) {
    if (what != zel::ui::Notify::Clicked) return;
    switch (id) {
        case kIdRetainRight:
        case kIdRetainLeft: {
            const RetainedFields f =
                DirectionFields(id == kIdRetainRight ? m_r.right : m_r.left, m_r.Test()->block);
            SetItemText(kIdRetainedAmplitude, f.amplitude);
            SetItemText(kIdRetainedVelocity, f.velocity);
            SetItemText(kIdRetainedFrequency, f.frequency);
            return;
        }
        case kIdAccept: {
            const RetainedFields f{ItemText(kIdRetainedAmplitude), ItemText(kIdRetainedVelocity),
                                   ItemText(kIdRetainedFrequency)};
            if (AcceptRetained(*m_r.Test(), f) != AcceptResult::Stored) QApplication::beep();
            return;  // the dialog stays open
        }
        case kIdToleranceModify:
            return;  // the tolerance is reached through the trace window's menu
        default:
            ResultsDialog::OnCommand(id, what);
    }
}

void SpontaneousResultsDialog::CloseResults() {
    CloseSpontaneous(m_slot);
}

void SpontaneousResultsDialog::ChangeResolution() {
    if (!results::ui::RunResolutionDialog(this, m_r.factor)) return;
    Recompute(m_r);
}

void SpontaneousResultsDialog::PrintResults() {
    PrintSelectionJob(m_r);
}

}  // namespace zel::spontaneous::ui
