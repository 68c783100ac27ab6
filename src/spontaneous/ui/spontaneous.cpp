#include "spontaneous/ui/spontaneous.h"

#include "core/commandids.h"
#include "core/errors.h"
#include "nystagmus/tolerance.h"
#include "results/ui/examinationwindows.h"
#include "shell/menuresource.h"
#include "shell/workstation.h"
#include "spontaneous/report.h"
#include "spontaneous/ui/resources.h"
#include "spontaneous/ui/resultsdialog.h"
#include "spontaneous/ui/windows.h"

#include <array>

namespace zel::spontaneous::ui {

namespace {

const printing::PrintServices* g_printing = nullptr;

// The examination's five slots until the life cycle's table takes them over.
struct Slots {
    std::array<std::unique_ptr<SpontaneousResultSet>, results::kSlotCount> sets;
    int current = 0;
};
Slots& TheSlots() {
    static Slots s;
    return s;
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
    return TheSlots().sets[static_cast<std::size_t>(slot)].get();
}

int CurrentSlot() {
    return TheSlots().current;
}

void SetCurrentSlot(int slot) {
    if (slot >= 0 && slot < results::kSlotCount) TheSlots().current = slot;
}

int FirstFreeSlot() {
    for (int k = 0; k < results::kSlotCount; ++k)
        if (!ResultInSlot(k)) return k;
    return -1;
}

void CreateTraceWindow(SpontaneousResultSet& r) {
    if (r.trace || r.printOnly) return;
    SetCurrentSlot(r.slot);
    auto* w = new NystSpontWindow(r);
    r.trace = w;
    Windows().CreateWindow(r, kTraceClass, kTraceTitle, results::ui::WindowKind::Trace, w);
}

void CreateReportWindow(SpontaneousResultSet& r) {
    if (r.report || r.printOnly) return;
    SetCurrentSlot(r.slot);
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

SpontaneousResultSet* OpenSpontaneous(std::unique_ptr<examination::SpontaneousTest> test, int slot,
                                      std::uint32_t signalFlags, bool printOnly) {
    if (!test || slot < 0 || slot >= results::kSlotCount || ResultInSlot(slot)) return nullptr;
    auto r = std::make_unique<SpontaneousResultSet>();
    r->slot = slot;
    r->printOnly = printOnly;
    r->signalFlags = signalFlags;
    r->test = std::move(test);
    Windows().Opened(*r);
    if (!results::LoadResultSet(*r)) {
        core::ReportError(4, 76, "SPO.OPE.REA.000");
        Windows().Closed(*r);
        return nullptr;
    }
    nystagmus::LoadToleranceSettings(nystagmus::CurrentToleranceSettings());
    AnalyseSpontaneous(*r, nystagmus::CurrentToleranceSettings());
    SpontaneousResultSet* out = r.get();
    TheSlots().sets[static_cast<std::size_t>(slot)] = std::move(r);
    SetCurrentSlot(slot);
    if (!printOnly) {
        CreateTraceWindow(*out);
        CreateReportWindow(*out);
        results::ui::ExaminationWindows::TileWindows();
    }
    return out;
}

void CloseSpontaneous(int slot) {
    std::unique_ptr<SpontaneousResultSet>& held =
        TheSlots()
            .sets[static_cast<std::size_t>(slot < 0 || slot >= results::kSlotCount ? 0 : slot)];
    if (slot < 0 || slot >= results::kSlotCount || !held) return;
    std::unique_ptr<SpontaneousResultSet> r = std::move(held);
    Windows().Closed(*r);
    if (!r->printOnly) {
        // The windows refer to the record: they go before it, whole child windows included.
        for (QWidget* w :
             {static_cast<QWidget*>(r->trace.data()), static_cast<QWidget*>(r->report.data())}) {
            if (!w) continue;
            QWidget* frame = w->parentWidget() ? w->parentWidget() : w;
            delete frame;
        }
        results::SaveResultZones(*r);
    }
}

void CloseAllSpontaneous() {
    for (int k = 0; k < results::kSlotCount; ++k) CloseSpontaneous(k);
}

void RunResultsDialog(int slot) {
    SpontaneousResultSet* r = ResultInSlot(slot);
    if (!r) return;
    SetCurrentSlot(slot);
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

void SpontaneousCommand(std::uint32_t word) {
    const int slot = Windows().SlotOfCommand(word);
    if (slot >= 0) RunResultsDialog(slot);
}

}  // namespace zel::spontaneous::ui
