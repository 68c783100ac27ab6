#include "examination/ui/examinationentry.h"

#include "core/appstate.h"
#include "core/commandids.h"
#include "core/commands.h"
#include "examination/ui/lifecycledialogs.h"
#include "shell/workstation.h"
#include "ui/msgbox.h"
#include "ui/toolbar.h"

#include <QApplication>
#include <QMainWindow>

namespace zel::examination::ui {

// ---- The workstation's host ----

WorkstationLifecycleHost::~WorkstationLifecycleHost() {
    DestroyToolBar();
}

bool WorkstationLifecycleHost::AskYesNo(const std::string& text) {
    return zel::ui::MessageBox(shell::MainWindowWidget(), text, "",
                               zel::ui::MbYesNo | zel::ui::MbIconStop) == zel::ui::IdYes;
}

void WorkstationLifecycleHost::PostCommand(std::uint32_t command) {
    shell::PostCommand(command);
}

void WorkstationLifecycleHost::HideInfoWindow() {
    shell::HideInfoWindow();
}

std::string ToolButtonTip(std::uint32_t id) {
    switch (id) {
        case core::kCmdCaloricRecord:
        case core::kCmdSpontaneousRecord:
        case core::kCmdPendularRecord:
        case core::kCmdSaccadeRecord:
        case core::kCmdPursuitRecord:
        case core::kCmdCalibRecord:
            return "Enregistrer";
        case core::kCmdCaloricStop:
        case core::kCmdSpontaneousStop:
        case core::kCmdPendularStop:
        case core::kCmdSaccadeStop:
        case core::kCmdPursuitStop:
        case core::kCmdCalibStop:
            return "Arrêter";
        case core::kCmdCaloricRejectUp:
        case core::kCmdSpontaneousRejectUp:
        case core::kCmdPendularRejectUp:
        case core::kCmdSaccadeRejectUp:
        case core::kCmdPursuitRejectUp:
            return "Réjection supérieure";
        case core::kCmdCaloricNoteMark:
        case core::kCmdSpontaneousNoteMark:
        case core::kCmdPendularNoteMark:
            return "Marque";
        case core::kCmdPendularFixation:
            return "Fixation";
        case core::kCmdCalibAccept:
            return "Accepter";
        case core::kCmdCalibDiscard:
            return "Rejeter";
        default:
            return std::to_string(id);
    }
}

void WorkstationLifecycleHost::CreateToolBar(int bitmap,
                                             const std::vector<std::uint32_t>& buttons) {
    DestroyToolBar();
    zel::ui::ToolBarTemplate t{"bitmap" + std::to_string(bitmap) + ".png", {}};
    for (std::uint32_t id : buttons)
        t.buttons.push_back({static_cast<int>(id), false, id ? ToolButtonTip(id) : std::string()});
    m_bar = new zel::ui::ButtonBar(t, [](std::uint32_t id) { shell::PostCommand(id); });
    m_bar->setObjectName("RECORDINGTOOLBAR");
    if (auto* main = qobject_cast<QMainWindow*>(shell::MainWindowWidget()))
        main->addToolBar(Qt::TopToolBarArea, m_bar.data());
}

void WorkstationLifecycleHost::DestroyToolBar() {
    delete m_bar.data();
}

void WorkstationLifecycleHost::Beep() {
    QApplication::beep();
}

// ---- The entry ----

ExaminationEntry::ExaminationEntry(std::unique_ptr<ExaminationUi> ui,
                                   video::AcquisitionHost& acquisition)
    : m_ui(std::move(ui)), m_host(acquisition) {}

ExaminationEntry::~ExaminationEntry() {
    Abandon();
}

void ExaminationEntry::Abandon() {
    m_run.reset();
    m_host.DestroyToolBar();
}

void ExaminationEntry::Command(std::uint32_t word) {
    const std::uint32_t id = core::CommandId(word);
    const ExaminationTable& t = Table();
    if (id == t.newCommand) return New();
    if (id == t.openCommand) return Open();
    if (const int slot = SlotOfCommand(t, id); slot >= 0) return ResultCommand(slot);
    if (m_run) {
        if (id == t.record) return m_run->Record();
        if (id == t.stop) return Stop();
        if (id == t.rejectUp) return EditUpperRejection(shell::MainWindowWidget());
        if (t.noteMark && id == t.noteMark) return m_run->NoteMark(m_host);
        if (t.fixation && id == t.fixation) return m_run->Fixation();
    }
    m_ui->Command(id);
}

void ExaminationEntry::New() {
    // One recording at a time, for an open patient.
    if (m_run || core::AnyFlag(core::RecordingInProgress | core::AcquisitionRunning) ||
        !core::TestFlag(core::PatientOpen))
        return;
    const ExaminationHooks& hooks = m_ui->Hooks();
    std::unique_ptr<TestDescriptor> d =
        NewTest(hooks, CurrentMenuSelection(), CurrentTestLocation());
    QWidget* owner = shell::MainWindowWidget();
    NewTestDialog dialog(
        Table(), *d, [this, &d](QWidget* o) { m_ui->ParameterDialog(*d, o); }, owner);
    if (dialog.Exec() != zel::ui::IdOk) return;
    if (!CheckBeforeRecording(*d, m_host)) return;
    m_run = std::make_unique<ExaminationRun>(hooks, std::move(d));
    m_run->Start(m_host);
}

void ExaminationEntry::Stop() {
    std::unique_ptr<ExaminationRun> run = std::move(m_run);
    run->StopAndSave(m_host);
}

void ExaminationEntry::Open() {
    if (core::AnyFlag(core::RecordingInProgress)) return;
    const TestLocation where = CurrentTestLocation();
    QWidget* owner = shell::MainWindowWidget();
    OpenTestDialog dialog(m_ui->Hooks(), where, owner);
    if (dialog.Exec() != zel::ui::IdOk) return;
    const OpenOutcome o =
        OpenSelection(m_ui->Hooks(), where, dialog.Selected(), false, DialogChooser(owner),
                      [this] { return m_ui->CreateAnalysis(); });
    if (o.analysis) m_ui->OpenAnalysis(*o.analysis);
}

void ExaminationEntry::ResultCommand(int slot) {
    ResultSlots& slotTable = SlotsOf(Table().type);
    Analysis* a = slotTable.At(slot);
    if (!a) return;
    slotTable.SetCurrent(slot);
    m_ui->ResultDialog(*a, shell::MainWindowWidget());
}

}  // namespace zel::examination::ui
