#pragma once
// The pursuit examination in the workstation: its part of the life cycle, its open result
// sets with their four windows, their results dialog, their print-outs and their closing.

#include "examination/ui/examinationentry.h"
#include "printing/printpage.h"
#include "pursuit/analysis.h"
#include "pursuit/hooks.h"
#include "results/resultset.h"

#include <QPointer>

#include <cstdint>
#include <memory>

namespace zel::results::ui {
class ExaminationWindows;
}

namespace zel::pursuit::ui {

class CoPurWindow;
class VitessePurWindow;
class ReportPurWindow;
class NuagePurWindow;

struct PursuitResultSet : results::ResultSet {
    const examination::PursuitTest* Test() const {
        return dynamic_cast<const examination::PursuitTest*>(FirstTest());
    }
    PursuitAnalysis analysis;
    QPointer<CoPurWindow> trace;
    QPointer<VitessePurWindow> velocity;
    QPointer<ReportPurWindow> report;
    QPointer<NuagePurWindow> cloud;
};

// Where the print jobs go, from the composition root.
void SetPrintServices(const printing::PrintServices* services);
const printing::PrintServices& PrintServices();

results::ui::ExaminationWindows& Windows();
PursuitResultSet* ResultInSlot(int slot);

// The opening of a result set the life cycle has put in its slot: zones, signal and factor,
// the analysis, the four windows (not when print-only). False when the trace cannot be read
// (reported): the slot is emptied.
bool OpenPursuit(PursuitResultSet& r);
// A stored test into the first free slot (tests, printing a patient file); null when no slot
// is free or the opening failed.
PursuitResultSet* OpenPursuit(std::unique_ptr<examination::PursuitTest> test,
                              std::uint32_t signalFlags, bool printOnly = false);
void ClosePursuit(int slot);
void CloseAllPursuit();

void CreateTraceWindow(PursuitResultSet& r);
void CreateVelocityWindow(PursuitResultSet& r);
void CreateReportWindow(PursuitResultSet& r);
void CreateCloudWindow(PursuitResultSet& r);
// The analysis again from the result set's zones and factor, every window repainted.
void Recompute(PursuitResultSet& r);
void Invalidate(PursuitResultSet& r);

void RunResultsDialog(int slot);
// The print-outs [PURSUIT] print_* choose, on one print job.
void PrintSelectionJob(const PursuitResultSet& r);

class PursuitUi : public examination::ui::ExaminationUi {
public:
    const examination::ExaminationHooks& Hooks() const override { return m_hooks; }
    void ParameterDialog(examination::TestDescriptor& d, QWidget* owner) override;
    std::unique_ptr<examination::Analysis> CreateAnalysis() const override;
    void OpenAnalysis(examination::Analysis& analysis) override;
    void ResultDialog(examination::Analysis& analysis, QWidget* owner) override;

private:
    PursuitHooks m_hooks;
};

}  // namespace zel::pursuit::ui
