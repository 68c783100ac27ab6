#pragma once
// The entry operation of an examination in the workstation: "Nouveau" with its dialogs and
// checks, the recording tool bar's commands, "Ouvrir" with its selection, and the result
// dialog commands. One ExaminationEntry per examination, owned by the composition root.

#include "examination/lifecycle.h"
#include "ui/toolbar.h"

#include <QPointer>

#include <cstdint>
#include <memory>

class QWidget;

namespace zel::video {
class AcquisitionHost;
}

namespace zel::examination::ui {

// What the examination's windows add to the cycle. Everything has the common behaviour as
// its default: an examination overrides what its own Part adds.
class ExaminationUi {
public:
    virtual ~ExaminationUi() = default;
    virtual const ExaminationHooks& Hooks() const = 0;
    // "Modifier" of the new-test dialog: the parameter dialog on the new test, modal.
    virtual void ParameterDialog(TestDescriptor& d, QWidget* owner) {
        (void)d;
        (void)owner;
    }
    // The examination's result set for a selection.
    virtual std::unique_ptr<Analysis> CreateAnalysis() const {
        return std::make_unique<Analysis>();
    }
    // The selection is in its slot (current, signal of interest resolved): the analysis and
    // its result windows.
    virtual void OpenAnalysis(Analysis& analysis) { (void)analysis; }
    // A result-dialog command of the column: the result dialog of that slot's analysis.
    virtual void ResultDialog(Analysis& analysis, QWidget* owner) {
        (void)analysis;
        (void)owner;
    }
    // A command of the examination's owner that the cycle does not know (further tool-bar
    // buttons, result windows): true when handled.
    virtual bool Command(std::uint32_t id) {
        (void)id;
        return false;
    }
};

// An examination without windows of its own beyond the cycle's.
class CommonUi : public ExaminationUi {
public:
    explicit CommonUi(TestType type) : m_hooks(type) {}
    const ExaminationHooks& Hooks() const override { return m_hooks; }

private:
    CommonHooks m_hooks;
};

// The workstation's side of the cycle: the prompts over the main window, the main window's
// commands, the information window and the recording tool bar.
class WorkstationLifecycleHost : public LifecycleHost {
public:
    explicit WorkstationLifecycleHost(video::AcquisitionHost& acquisition)
        : m_acquisition(acquisition) {}
    ~WorkstationLifecycleHost() override;
    video::AcquisitionHost& Acquisition() override { return m_acquisition; }
    bool AskYesNo(const std::string& text) override;
    void PostCommand(std::uint32_t command) override;
    void HideInfoWindow() override;
    void CreateToolBar(int bitmap, const std::vector<std::uint32_t>& buttons) override;
    void DestroyToolBar() override;
    void Beep() override;
    zel::ui::ButtonBar* ToolBar() const { return m_bar.data(); }

private:
    video::AcquisitionHost& m_acquisition;
    QPointer<zel::ui::ButtonBar> m_bar;
};

// The tip of a tool-bar button of the cycle ("Enregistrer", ...).
std::string ToolButtonTip(std::uint32_t id);

class ExaminationEntry {
public:
    ExaminationEntry(std::unique_ptr<ExaminationUi> ui, video::AcquisitionHost& acquisition);
    ~ExaminationEntry();
    ExaminationEntry(const ExaminationEntry&) = delete;
    ExaminationEntry& operator=(const ExaminationEntry&) = delete;

    // Every command word of the examination's owner.
    void Command(std::uint32_t word);

    // The test being recorded, or null.
    ExaminationRun* Running() const { return m_run.get(); }
    const ExaminationTable& Table() const { return m_ui->Hooks().Table(); }
    ExaminationUi& Ui() const { return *m_ui; }
    WorkstationLifecycleHost& Host() { return m_host; }
    // Stops a running recording without saving (shutdown).
    void Abandon();

private:
    void New();
    void Stop();
    void Open();
    void ResultCommand(int slot);

    std::unique_ptr<ExaminationUi> m_ui;
    WorkstationLifecycleHost m_host;
    std::unique_ptr<ExaminationRun> m_run;
};

}  // namespace zel::examination::ui
