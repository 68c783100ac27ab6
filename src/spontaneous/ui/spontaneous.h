#pragma once
// The spontaneous and positional examination in the workstation: its part of the life cycle,
// its open result sets with their windows, their results dialog, and their closing.

#include "examination/ui/examinationentry.h"
#include "printing/printpage.h"
#include "spontaneous/analysis.h"
#include "spontaneous/hooks.h"

#include <QPointer>

#include <cstdint>
#include <memory>

class QWidget;

namespace zel::results::ui {
class ExaminationWindows;
}

namespace zel::spontaneous::ui {

class NystSpontWindow;
class ReportSpontWindow;

struct SpontaneousResultSet : SpontaneousResults {
    QPointer<NystSpontWindow> trace;
    QPointer<ReportSpontWindow> report;
};

// What the examination is given by the composition root: where its print jobs go.
void SetPrintServices(const printing::PrintServices* services);
const printing::PrintServices& PrintServices();

// The examination's menu popup, slot items and window classes.
results::ui::ExaminationWindows& Windows();

// The open result sets by slot (empty slots are null), in the life cycle's slots of the
// spontaneous examination.
SpontaneousResultSet* ResultInSlot(int slot);

// The opening of a result set the life cycle has put in its slot (signal of interest
// resolved, test found by its suffix): the zones, the analysis, the windows (not when
// print-only). False when the trace cannot be read (reported): the slot is emptied.
bool OpenSpontaneous(SpontaneousResultSet& r);
// The same for a stored test outside the open dialog (tests, the print-all job): into the
// first free slot; null when all five are taken or the opening failed.
SpontaneousResultSet* OpenSpontaneous(std::unique_ptr<examination::SpontaneousTest> test,
                                      std::uint32_t signalFlags, bool printOnly = false);
// Closes the result set of a slot (windows, classes, zone file) and empties the slot.
void CloseSpontaneous(int slot);
// Every open spontaneous result set (closing the patient).
void CloseAllSpontaneous();

// The windows of a result set: created when not open, nothing when they are.
void CreateTraceWindow(SpontaneousResultSet& r);
void CreateReportWindow(SpontaneousResultSet& r);
// Recomputes the figures and repaints both windows.
void Recompute(SpontaneousResultSet& r);
// Both windows repainted.
void Invalidate(SpontaneousResultSet& r);

// DLGRESSPONTANE on the result set of a slot, made current.
void RunResultsDialog(int slot);
// The print-outs of one window, and of the dialog's "Imprimer", each on one print job.
void PrintTraceJob(const SpontaneousResultSet& r);
void PrintReportJob(const SpontaneousResultSet& r);
void PrintSelectionJob(const SpontaneousResultSet& r);

// The examination in the life cycle: its hooks, DLGSPONTPARAM for "Modifier", its result
// sets, their opening and DLGRESSPONTANE for the slot items.
class SpontaneousUi : public examination::ui::ExaminationUi {
public:
    const examination::ExaminationHooks& Hooks() const override { return m_hooks; }
    void ParameterDialog(examination::TestDescriptor& d, QWidget* owner) override;
    std::unique_ptr<examination::Analysis> CreateAnalysis() const override;
    void OpenAnalysis(examination::Analysis& analysis) override;
    void ResultDialog(examination::Analysis& analysis, QWidget* owner) override;

private:
    SpontaneousHooks m_hooks;
};

}  // namespace zel::spontaneous::ui
