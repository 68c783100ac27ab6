#include "pursuit/ui/resultsdialog.h"

#include "pursuit/ui/pursuit.h"
#include "pursuit/ui/resources.h"
#include "pursuit/ui/windows.h"
#include "results/ui/examinationwindows.h"
#include "results/ui/resolutiondialog.h"

namespace zel::pursuit::ui {

namespace {

template <class W>
results::ui::WindowBox Box(int id, QPointer<W>& window, void (*create)(PursuitResultSet&),
                           PursuitResultSet& r) {
    return {id, [&window] { return !window.isNull(); }, [&r, create] { create(r); },
            [&window] { results::ui::CloseChildOf(window); }};
}

std::vector<results::ui::WindowBox> Boxes(PursuitResultSet& r) {
    return {Box(kIdShowTrace, r.trace, &CreateTraceWindow, r),
            Box(kIdShowVelocity, r.velocity, &CreateVelocityWindow, r),
            Box(kIdShowReport, r.report, &CreateReportWindow, r),
            Box(kIdShowCloud, r.cloud, &CreateCloudWindow, r)};
}

}  // namespace

PursuitResultsDialog::PursuitResultsDialog(PursuitResultSet& r, QWidget* owner)
    : ResultsDialog(kDlgResPursuit, Boxes(r), owner), m_r(r), m_slot(r.slot) {}

void PursuitResultsDialog::CloseResults() {
    ClosePursuit(m_slot);
}

void PursuitResultsDialog::ChangeResolution() {
    if (!results::ui::RunResolutionDialog(this, m_r.factor)) return;
    Recompute(m_r);
}

void PursuitResultsDialog::PrintResults() {
    PrintSelectionJob(m_r);
}

}  // namespace zel::pursuit::ui
