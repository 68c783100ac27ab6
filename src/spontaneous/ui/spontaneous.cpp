#include "spontaneous/ui/spontaneous.h"

#include "core/commandids.h"
#include "core/errors.h"
#include "nystagmus/tolerance.h"
#include "results/ui/examinationwindows.h"
#include "shell/menuresource.h"
#include "shell/workstation.h"
#include "spontaneous/report.h"
#include "spontaneous/ui/positiondialog.h"
#include "spontaneous/ui/resources.h"
#include "spontaneous/ui/resultsdialog.h"
#include "spontaneous/ui/windows.h"

namespace zel::spontaneous::ui {

namespace {

const printing::PrintServices* g_printing = nullptr;

examination::ResultSlots& TheSlots() {
    return examination::SlotsOf(examination::TestType::Spontaneous);
}

void PrintJob(const std::function<void(printing::PrintPage&)>& print) {
    printing::PrintPage page(PrintServices());
    printing::StartPrintJob(page);
    print(page);
    printing::EndPrintJob(page);
}

}  // namespace

void SetPrintServices(const printing::PrintServices* services) {
    g_printing = services;
}

const printing::PrintServices& PrintServices() {
    static const printing::PrintServices none;
    return g_printing ? *g_printing : none;
}

results::ui::ExaminationWindows& Windows() {
    static results::ui::ExaminationWindows w(
        {shell::kMenuSpontane,
         {core::kCmdSpontaneousSlot0, core::kCmdSpontaneousSlot0 + 1,
          core::kCmdSpontaneousSlot0 + 2, core::kCmdSpontaneousSlot0 + 3,
          core::kCmdSpontaneousSlot0 + 4},
         {kTraceClass, kReportClass}});
    return w;
}

SpontaneousResultSet* ResultInSlot(int slot) {
    if (slot < 0 || slot >= results::kSlotCount) return nullptr;
    return TheSlots().As<SpontaneousResultSet>(slot);
}

void CreateTraceWindow(SpontaneousResultSet& r) {
    if (r.trace || r.printOnly) return;
    TheSlots().SetCurrent(r.slot);
    auto* w = new NystSpontWindow(r);
    r.trace = w;
    Windows().CreateWindow(r, kTraceClass, kTraceTitle, results::ui::WindowKind::Trace, w);
}

void CreateReportWindow(SpontaneousResultSet& r) {
    if (r.report || r.printOnly) return;
    TheSlots().SetCurrent(r.slot);
    auto* w = new ReportSpontWindow(r);
    r.report = w;
    Windows().CreateWindow(r, kReportClass, kReportTitle, results::ui::WindowKind::Report, w);
}

void Invalidate(SpontaneousResultSet& r) {
    if (r.trace) r.trace->update();
    if (r.report) r.report->update();
}

void Recompute(SpontaneousResultSet& r) {
    ComputeSpontaneousResults(r);
    Invalidate(r);
}

bool OpenSpontaneous(SpontaneousResultSet& r) {
    Windows().Opened(r);
    if (!results::LoadResultSet(r)) {
        core::ReportError(4, 76, "SPO.OPE.REA.000");
        Windows().Closed(r);
        TheSlots().Release(r.slot);
        return false;
    }
    nystagmus::LoadToleranceSettings(nystagmus::CurrentToleranceSettings());
    AnalyseSpontaneous(r, nystagmus::CurrentToleranceSettings());
    TheSlots().SetCurrent(r.slot);
    if (!r.printOnly) {
        CreateTraceWindow(r);
        CreateReportWindow(r);
        results::ui::ExaminationWindows::TileWindows();
    }
    return true;
}

SpontaneousResultSet* OpenSpontaneous(std::unique_ptr<examination::SpontaneousTest> test,
                                      std::uint32_t signalFlags, bool printOnly) {
    auto* r = results::OccupyFreeSlot<SpontaneousResultSet>(TheSlots(), std::move(test),
                                                            signalFlags, printOnly);
    return r && OpenSpontaneous(*r) ? r : nullptr;
}

void CloseSpontaneous(int slot) {
    if (!ResultInSlot(slot)) return;
    std::unique_ptr<examination::Analysis> held = TheSlots().Release(slot);
    auto& r = static_cast<SpontaneousResultSet&>(*held);
    Windows().Closed(r);
    results::ui::CloseResultWindows(r, {r.trace.data(), r.report.data()});
}

void CloseAllSpontaneous() {
    for (int k = 0; k < results::kSlotCount; ++k) CloseSpontaneous(k);
}

void RunResultsDialog(int slot) {
    SpontaneousResultSet* r = ResultInSlot(slot);
    if (!r) return;
    TheSlots().SetCurrent(slot);
    SpontaneousResultsDialog dialog(*r, shell::MainWindowWidget());
    dialog.Exec();
}

void PrintTraceJob(const SpontaneousResultSet& r) {
    PrintJob([&r](printing::PrintPage& page) { PrintSpontaneousTrace(page, r); });
}

void PrintReportJob(const SpontaneousResultSet& r) {
    PrintJob([&r](printing::PrintPage& page) { PrintSpontaneousReport(page, r); });
}

void PrintSelectionJob(const SpontaneousResultSet& r) {
    const PrintChoice choice = ReadPrintChoice();
    PrintJob([&r, &choice](printing::PrintPage& page) { PrintSpontaneous(page, r, choice); });
}

void SpontaneousUi::ParameterDialog(examination::TestDescriptor& d, QWidget* owner) {
    if (auto* t = dynamic_cast<examination::SpontaneousTest*>(&d))
        RunPositionDialog(owner, t->block);
}

std::unique_ptr<examination::Analysis> SpontaneousUi::CreateAnalysis() const {
    return std::make_unique<SpontaneousResultSet>();
}

void SpontaneousUi::OpenAnalysis(examination::Analysis& analysis) {
    if (auto* r = dynamic_cast<SpontaneousResultSet*>(&analysis)) OpenSpontaneous(*r);
}

void SpontaneousUi::ResultDialog(examination::Analysis& analysis, QWidget*) {
    RunResultsDialog(analysis.slot);
}

}  // namespace zel::spontaneous::ui
