#include "pursuit/ui/pursuit.h"

#include "core/commandids.h"
#include "core/errors.h"
#include "display/testinfo.h"
#include "pursuit/report.h"
#include "pursuit/ui/paramdialog.h"
#include "pursuit/ui/resources.h"
#include "pursuit/ui/resultsdialog.h"
#include "pursuit/ui/windows.h"
#include "results/ui/examinationwindows.h"
#include "shell/menuresource.h"
#include "shell/workstation.h"

namespace zel::pursuit::ui {

namespace {

const printing::PrintServices* g_printing = nullptr;

examination::ResultSlots& TheSlots() {
    return examination::SlotsOf(examination::TestType::Pursuit);
}

template <class W>
void Create(PursuitResultSet& r, QPointer<W>& slot, const char* cls, const char* title,
            results::ui::WindowKind kind) {
    if (slot || r.printOnly) return;
    TheSlots().SetCurrent(r.slot);
    auto* w = new W(r);
    slot = w;
    Windows().CreateWindow(r, cls, title, kind, w);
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
        {shell::kMenuPoursuite,
         {core::kCmdPursuitSlot0, core::kCmdPursuitSlot0 + 1, core::kCmdPursuitSlot0 + 2,
          core::kCmdPursuitSlot0 + 3, core::kCmdPursuitSlot0 + 4},
         {kTraceClass, kVelocityClass, kReportClass, kCloudClass}});
    return w;
}

PursuitResultSet* ResultInSlot(int slot) {
    if (slot < 0 || slot >= results::kSlotCount) return nullptr;
    return TheSlots().As<PursuitResultSet>(slot);
}

void CreateTraceWindow(PursuitResultSet& r) {
    Create(r, r.trace, kTraceClass, kTraceTitle, results::ui::WindowKind::Trace);
}
void CreateVelocityWindow(PursuitResultSet& r) {
    Create(r, r.velocity, kVelocityClass, kVelocityTitle, results::ui::WindowKind::Trace);
}
void CreateReportWindow(PursuitResultSet& r) {
    Create(r, r.report, kReportClass, kReportTitle, results::ui::WindowKind::Report);
}
void CreateCloudWindow(PursuitResultSet& r) {
    Create(r, r.cloud, kCloudClass, kCloudTitle, results::ui::WindowKind::Plot);
}

void Invalidate(PursuitResultSet& r) {
    for (QWidget* w :
         {static_cast<QWidget*>(r.trace.data()), static_cast<QWidget*>(r.velocity.data()),
          static_cast<QWidget*>(r.report.data()), static_cast<QWidget*>(r.cloud.data())})
        if (w) w->update();
}

void Recompute(PursuitResultSet& r) {
    PursuitAnalysis& a = r.analysis;
    a.zones = r.zones;
    a.factor = r.factor;
    AnalysePursuit(a);
    Invalidate(r);
}

bool OpenPursuit(PursuitResultSet& r) {
    Windows().Opened(r);
    const examination::PursuitTest* test = r.Test();
    if (!test || !results::LoadResultSet(r)) {
        core::ReportError(4, 76, "PUR.OPE.REA.000");
        Windows().Closed(r);
        TheSlots().Release(r.slot);
        return false;
    }
    PursuitAnalysis& a = r.analysis;
    a.eye = r.signal;
    a.eye.resize(static_cast<std::size_t>(std::max(r.sampleCount, 0)));
    a.block = test->block;
    a.rate = test->header.samplingRate;
    Recompute(r);
    TheSlots().SetCurrent(r.slot);
    if (!r.printOnly) {
        CreateTraceWindow(r);
        CreateVelocityWindow(r);
        CreateReportWindow(r);
        CreateCloudWindow(r);
        results::ui::ExaminationWindows::TileWindows();
    }
    return true;
}

PursuitResultSet* OpenPursuit(std::unique_ptr<examination::PursuitTest> test,
                              std::uint32_t signalFlags, bool printOnly) {
    auto* r = results::OccupyFreeSlot<PursuitResultSet>(TheSlots(), std::move(test), signalFlags,
                                                        printOnly);
    return r && OpenPursuit(*r) ? r : nullptr;
}

void ClosePursuit(int slot) {
    if (!ResultInSlot(slot)) return;
    std::unique_ptr<examination::Analysis> held = TheSlots().Release(slot);
    auto& r = static_cast<PursuitResultSet&>(*held);
    Windows().Closed(r);
    results::ui::CloseResultWindows(
        r, {r.trace.data(), r.velocity.data(), r.report.data(), r.cloud.data()});
}

void CloseAllPursuit() {
    for (int k = 0; k < results::kSlotCount; ++k) ClosePursuit(k);
}

void RunResultsDialog(int slot) {
    PursuitResultSet* r = ResultInSlot(slot);
    if (!r) return;
    TheSlots().SetCurrent(slot);
    PursuitResultsDialog dialog(*r, shell::MainWindowWidget());
    dialog.Exec();
}

void PrintSelectionJob(const PursuitResultSet& r) {
    const PrintChoice choice = ReadPrintChoice();
    const examination::PursuitTest* t = r.Test();
    const std::string description = t ? display::DescribeTest(t->header) : std::string();
    const std::string summary = t ? t->Summary() : std::string();
    printing::PrintPage page(PrintServices());
    printing::StartPrintJob(page);
    PrintPursuit(page, r.analysis, choice, description, summary);
    printing::EndPrintJob(page);
}

void PursuitUi::ParameterDialog(examination::TestDescriptor& d, QWidget* owner) {
    if (auto* t = dynamic_cast<examination::PursuitTest*>(&d))
        RunPursuitParamDialog(owner, t->block);
}

std::unique_ptr<examination::Analysis> PursuitUi::CreateAnalysis() const {
    return std::make_unique<PursuitResultSet>();
}

void PursuitUi::OpenAnalysis(examination::Analysis& analysis) {
    if (auto* r = dynamic_cast<PursuitResultSet*>(&analysis)) OpenPursuit(*r);
}

void PursuitUi::ResultDialog(examination::Analysis& analysis, QWidget*) {
    RunResultsDialog(analysis.slot);
}

}  // namespace zel::pursuit::ui
