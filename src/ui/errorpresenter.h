#pragma once
// ReportError's presenter for the workstation: a modal message box owned by the main window.
// Any thread may report: a worker thread waits while the main thread shows the box.

#include "core/errors.h"

#include <QPointer>
#include <QWidget>

#include <atomic>

namespace zel::ui {

// The box of a report (caption, icon, OK), on the main thread. Returns the button pressed.
int ShowReportBox(QWidget* owner, const core::ErrorReport& report);

class GuiErrorPresenter : public core::ErrorPresenter {
public:
    GuiErrorPresenter() = default;
    // The main window, once it exists; the boxes have no owner before.
    void SetOwner(QWidget* owner) { m_owner = owner; }
    // After this, reports go to the headless presenter (the main loop no longer runs to show
    // them, so a worker would wait for ever).
    void Detach() { m_detached = true; }

    void Present(const core::ErrorReport& report) override;

private:
    QPointer<QWidget> m_owner;
    std::atomic<bool> m_detached{false};
    core::HeadlessPresenter m_fallback;
};

}  // namespace zel::ui
