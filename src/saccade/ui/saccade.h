#pragma once
// The saccade examination in the workstation: its part of the life cycle's windows (the
// parameter dialog, the opening of a selection), its open result sets with their windows,
// the results dialog, the print jobs, and their closing.

#include "examination/ui/examinationentry.h"
#include "printing/printpage.h"
#include "saccade/hooks.h"
#include "saccade/results.h"

#include <QPointer>

#include <cstdint>
#include <memory>

namespace zel::results::ui {
class ExaminationWindows;
}

namespace zel::saccade::ui {

class CoSacWindow;
class CaSacWindow;
class ReportSacWindow;
class PlotSacWindow;

struct SaccadeResultSet : SaccadeResults {
    QPointer<CoSacWindow> trace;
    QPointer<CaSacWindow> calc;
    QPointer<ReportSacWindow> report;
    QPointer<PlotSacWindow> velocity, latency, precision, mainSequence;
};

// Where its print jobs go, given by the composition root.
void SetPrintServices(const printing::PrintServices* services);

results::ui::ExaminationWindows& Windows();

SaccadeResultSet* ResultInSlot(int slot);

// A result set in its slot of the life cycle (slot, signal of interest and test set): the
// zones, the analysis and, unless print-only, the six windows in their order, then tiles.
// False (reported, slot freed) when the trace cannot be read.
bool OpenSaccade(SaccadeResultSet& r);
// A stored test into the first free slot; null when none is free or it cannot be read.
SaccadeResultSet* OpenSaccade(std::unique_ptr<examination::SaccadeTest> test,
                              std::uint32_t signalFlags, bool printOnly = false);
// Closes a slot's result set (windows, classes, zone file) and frees the slot.
void CloseSaccade(int slot);
void CloseAllSaccades();

// Each window, created when it is not open.
void CreateTraceWindow(SaccadeResultSet& r);
void CreateCalcWindow(SaccadeResultSet& r);
void CreateReportWindow(SaccadeResultSet& r);
void CreatePlotWindow(SaccadeResultSet& r, PlotKind kind);
void CreateMainSequenceWindow(SaccadeResultSet& r);
// "COSAC", "REPORTSAC", "CASAC" and the plots repainted.
void Invalidate(SaccadeResultSet& r);

void RunResultsDialog(int slot);

void PrintTraceJob(const SaccadeResultSet& r);
void PrintReportJob(const SaccadeResultSet& r);
void PrintPlotJob(const SaccadeResultSet& r, PlotKind kind);
void PrintSelectionJob(const SaccadeResultSet& r);
void PrintEmptyJob();

// The life cycle's windows of the examination.
class SaccadeUi : public examination::ui::ExaminationUi {
public:
    const examination::ExaminationHooks& Hooks() const override { return m_hooks; }
    void ParameterDialog(examination::TestDescriptor& d, QWidget* owner) override;
    std::unique_ptr<examination::Analysis> CreateAnalysis() const override;
    void OpenAnalysis(examination::Analysis& analysis) override;
    void ResultDialog(examination::Analysis& analysis, QWidget* owner) override;

private:
    SaccadeHooks m_hooks;
};

}  // namespace zel::saccade::ui
