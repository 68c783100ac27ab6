#pragma once
// The spontaneous and positional examination in the workstation: its command entry, its
// open result sets with their windows, their results dialog, and their closing.

#include "printing/printpage.h"
#include "spontaneous/analysis.h"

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

// The open result sets by slot (empty slots are null) and the current slot.
SpontaneousResultSet* ResultInSlot(int slot);
int CurrentSlot();
void SetCurrentSlot(int slot);
int FirstFreeSlot();  // -1 when all five are taken

// Opens a stored test (found by its suffix, entry offset known) into a slot as the life cycle
// processes a selection: the signal of interest, the zones, the analysis, the windows (not
// when print-only). Null when the slot is taken or the trace cannot be read (reported).
SpontaneousResultSet* OpenSpontaneous(std::unique_ptr<examination::SpontaneousTest> test, int slot,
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

// DLGRESSPONTANE on the result set of a slot.
void RunResultsDialog(int slot);
// The print-outs of one window, and of the dialog's "Imprimer", each on one print job.
void PrintTraceJob(const SpontaneousResultSet& r);
void PrintReportJob(const SpontaneousResultSet& r);
void PrintSelectionJob(const SpontaneousResultSet& r);

// The entry of the examination's commands (the new test, its recording and the open dialog
// belong to the examination life cycle); the result slots' items open the results dialog.
void SpontaneousCommand(std::uint32_t word);

}  // namespace zel::spontaneous::ui
