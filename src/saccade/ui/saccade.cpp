#include "saccade/ui/saccade.h"

#include "core/commandids.h"
#include "core/errors.h"
#include "results/ui/examinationwindows.h"
#include "saccade/draw.h"
#include "saccade/ui/paramdialog.h"
#include "saccade/ui/resources.h"
#include "saccade/ui/resultsdialog.h"
#include "saccade/ui/windows.h"
#include "shell/menuresource.h"
#include "shell/workstation.h"

namespace zel::saccade::ui {

namespace {

const printing::PrintServices* g_printing = nullptr;

examination::ResultSlots& TheSlots() {
    return examination::SlotsOf(examination::TestType::Saccade);
}

const printing::PrintServices& Services() {
    static const printing::PrintServices none;
    return g_printing ? *g_printing : none;
}

void PrintJob(const std::function<void(printing::PrintPage&)>& print) {
    printing::PrintPage page(Services());
    printing::StartPrintJob(page);
    print(page);
    printing::EndPrintJob(page);
}

bool ValidSlot(int slot) {
    return slot >= 0 && slot < results::kSlotCount;
}

template <class W, class... A>
void Create(SaccadeResultSet& r, QPointer<W>& held, const char* cls, const char* title,
            results::ui::WindowKind kind, A&&... args) {
    if (held || r.printOnly) return;
    TheSlots().SetCurrent(r.slot);
    auto* w = new W(r, std::forward<A>(args)...);
    held = w;
    Windows().CreateWindow(r, cls, title, kind, w);
}

}  // namespace

void SetPrintServices(const printing::PrintServices* services) {
    g_printing = services;
}

results::ui::ExaminationWindows& Windows() {
    static results::ui::ExaminationWindows w(
        {shell::kMenuSaccade,
         {core::kCmdSaccadeSlot0, core::kCmdSaccadeSlot0 + 1, core::kCmdSaccadeSlot0 + 2,
          core::kCmdSaccadeSlot0 + 3, core::kCmdSaccadeSlot0 + 4},
         {kTraceClass, kCalcClass, kReportClass, kPrecisionClass, kLatencyClass, kVelocityClass}});
    return w;
}

SaccadeResultSet* ResultInSlot(int slot) {
    return ValidSlot(slot) ? TheSlots().As<SaccadeResultSet>(slot) : nullptr;
}

void CreateTraceWindow(SaccadeResultSet& r) {
    Create(r, r.trace, kTraceClass, kTraceTitle, results::ui::WindowKind::Trace);
}
void CreateCalcWindow(SaccadeResultSet& r) {
    Create(r, r.calc, kCalcClass, kCalcTitle, results::ui::WindowKind::Trace);
}
void CreateReportWindow(SaccadeResultSet& r) {
    Create(r, r.report, kReportClass, kReportTitle, results::ui::WindowKind::Report);
}
void CreatePlotWindow(SaccadeResultSet& r, PlotKind kind) {
    using results::ui::WindowKind;
    const std::optional<PlotKind> k = kind;
    switch (kind) {
        case PlotKind::Velocity:
            return Create(r, r.velocity, kVelocityClass, kVelocityTitle, WindowKind::Plot, k);
        case PlotKind::Latency:
            return Create(r, r.latency, kLatencyClass, kLatencyTitle, WindowKind::Plot, k);
        case PlotKind::Precision:
            return Create(r, r.precision, kPrecisionClass, kPrecisionTitle, WindowKind::Plot, k);
    }
}
void CreateMainSequenceWindow(SaccadeResultSet& r) {
    Create(r, r.mainSequence, kMainSeqClass, kMainSeqTitle, results::ui::WindowKind::Plot,
           std::optional<PlotKind>());
}

void Invalidate(SaccadeResultSet& r) {
    for (QWidget* w :
         {static_cast<QWidget*>(r.trace.data()), static_cast<QWidget*>(r.calc.data()),
          static_cast<QWidget*>(r.report.data()), static_cast<QWidget*>(r.velocity.data()),
          static_cast<QWidget*>(r.latency.data()), static_cast<QWidget*>(r.precision.data()),
          static_cast<QWidget*>(r.mainSequence.data())})
        if (w) w->update();
}

bool OpenSaccade(SaccadeResultSet& r) {
    Windows().Opened(r);
    if (!OpenSaccadeResults(r)) {
        core::ReportError(4, 76, "SAC.OPE.REA.000");
        Windows().Closed(r);
        TheSlots().Release(r.slot);
        return false;
    }
    TheSlots().SetCurrent(r.slot);
    if (!r.printOnly) {
        CreateTraceWindow(r);
        CreateReportWindow(r);
        CreateCalcWindow(r);
        CreatePlotWindow(r, PlotKind::Velocity);
        CreatePlotWindow(r, PlotKind::Latency);
        CreatePlotWindow(r, PlotKind::Precision);
        results::ui::ExaminationWindows::TileWindows();
    }
    return true;
}

SaccadeResultSet* OpenSaccade(std::unique_ptr<examination::SaccadeTest> test,
                              std::uint32_t signalFlags, bool printOnly) {
    const int slot = TheSlots().FindFree();
    if (!test || slot < 0) return nullptr;
    auto set = std::make_unique<SaccadeResultSet>();
    set->printOnly = printOnly;
    set->signalFlags = signalFlags;
    set->SetTest(std::move(test));
    auto& r = static_cast<SaccadeResultSet&>(TheSlots().Occupy(slot, std::move(set)));
    return OpenSaccade(r) ? &r : nullptr;
}

void CloseSaccade(int slot) {
    if (!ResultInSlot(slot)) return;
    std::unique_ptr<examination::Analysis> held = TheSlots().Release(slot);
    auto& r = static_cast<SaccadeResultSet&>(*held);
    Windows().Closed(r);
    if (!r.printOnly) {
        // The windows refer to the record: they go before it.
        for (QWidget* w :
             {static_cast<QWidget*>(r.trace.data()), static_cast<QWidget*>(r.calc.data()),
              static_cast<QWidget*>(r.report.data()), static_cast<QWidget*>(r.velocity.data()),
              static_cast<QWidget*>(r.latency.data()), static_cast<QWidget*>(r.precision.data()),
              static_cast<QWidget*>(r.mainSequence.data())})
            results::ui::CloseChildOf(w);
        results::SaveResultZones(r);
    }
}

void CloseAllSaccades() {
    for (int k = 0; k < results::kSlotCount; ++k) CloseSaccade(k);
}

void RunResultsDialog(int slot) {
    SaccadeResultSet* r = ResultInSlot(slot);
    if (!r) return;
    TheSlots().SetCurrent(slot);
    SaccadeResultsDialog dialog(*r, shell::MainWindowWidget());
    dialog.Exec();
}

void PrintTraceJob(const SaccadeResultSet& r) {
    PrintJob([&r](printing::PrintPage& page) { PrintSaccadeTrace(page, r); });
}
void PrintReportJob(const SaccadeResultSet& r) {
    PrintJob([&r](printing::PrintPage& page) { PrintSaccadeReport(page, r); });
}
void PrintPlotJob(const SaccadeResultSet& r, PlotKind kind) {
    PrintJob([&r, kind](printing::PrintPage& page) { PrintSaccadePlot(page, r, kind); });
}
void PrintSelectionJob(const SaccadeResultSet& r) {
    const PrintChoice choice = ReadPrintChoice();
    PrintJob([&r, &choice](printing::PrintPage& page) { PrintSaccades(page, r, choice); });
}
void PrintEmptyJob() {
    PrintJob([](printing::PrintPage&) {});
}

void SaccadeUi::ParameterDialog(examination::TestDescriptor& d, QWidget* owner) {
    if (auto* s = dynamic_cast<examination::SaccadeTest*>(&d)) {
        SaccadeParamDialog dialog(*s, owner);
        dialog.Exec();
    }
}

std::unique_ptr<examination::Analysis> SaccadeUi::CreateAnalysis() const {
    return std::make_unique<SaccadeResultSet>();
}

void SaccadeUi::OpenAnalysis(examination::Analysis& a) {
    if (auto* r = dynamic_cast<SaccadeResultSet*>(&a)) OpenSaccade(*r);
}

void SaccadeUi::ResultDialog(examination::Analysis& a, QWidget*) {
    RunResultsDialog(a.slot);
}

}  // namespace zel::saccade::ui
