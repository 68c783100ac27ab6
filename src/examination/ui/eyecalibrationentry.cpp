#include "examination/ui/eyecalibrationentry.h"

#include "core/appstate.h"
#include "core/commandids.h"
#include "core/commands.h"
#include "examination/ui/eyecalibrationdialogs.h"
#include "examination/ui/resolutionwindow.h"
#include "shell/workstation.h"
#include "ui/childwindow.h"

#include <QApplication>
#include <QMdiSubWindow>

#include <algorithm>

namespace zel::examination::ui {

EyeCalibrationEntry::EyeCalibrationEntry(video::AcquisitionHost& acquisition)
    : m_host(acquisition) {}

EyeCalibrationEntry::~EyeCalibrationEntry() {
    Abandon();
}

void EyeCalibrationEntry::Abandon() {
    CloseResolution();
    m_run.reset();
    m_host.DestroyToolBar();
}

ResolutionWindow* EyeCalibrationEntry::Resolution() const {
    return m_resolution ? qobject_cast<ResolutionWindow*>(m_resolution->widget()) : nullptr;
}

void EyeCalibrationEntry::Command(std::uint32_t word) {
    const std::uint32_t id = core::CommandId(word);
    if (core::IsCalibrationMenuChoice(id)) {
        core::ChooseFromMenu(id);
        return;
    }
    switch (id) {
        case core::kCmdCalibNew:
            return New();
        case core::kCmdCalibStart:
            // At once, from the menus and the device's defaults, without the video check.
            if (!m_run && !core::AnyFlag(core::RecordingInProgress | core::AcquisitionRunning) &&
                core::TestFlag(core::PatientOpen))
                Begin(NewCalibration(CurrentMenuSelection(), CurrentTestLocation()));
            return;
        case core::kCmdCalibRecord:
            if (m_run) m_run->Record();
            return;
        case core::kCmdCalibStop:
            return Stop();
        case core::kCmdCalibAccept:
            return Accept();
        case core::kCmdCalibDiscard:
            return Discard();
        default:
            return;
    }
}

void EyeCalibrationEntry::New() {
    // One calibration at a time, for an open patient, while nothing else records.
    if (m_run || core::AnyFlag(core::RecordingInProgress | core::AcquisitionRunning) ||
        !core::TestFlag(core::PatientOpen))
        return;
    std::unique_ptr<CalibrationTest> c =
        NewCalibration(CurrentMenuSelection(), CurrentTestLocation());
    CalibNewDialog dialog(*c, shell::MainWindowWidget());
    if (dialog.Exec() != zel::ui::IdOk) return;
    if (CheckVideoSettings(*c, m_host) != 0) return;
    Begin(std::move(c));
}

void EyeCalibrationEntry::Begin(std::unique_ptr<CalibrationTest> c) {
    m_run = std::make_unique<EyeCalibrationRun>(std::move(c));
    if (!m_run->Start(m_host)) m_run.reset();
}

void EyeCalibrationEntry::Stop() {
    // The acquisition posts the stop at its limit; a stop already given leaves it unanswered.
    if (!m_run || !m_run->Started() || m_run->Stopped()) return;
    if (m_run->Stop(m_host))
        OpenResolution();
    else
        m_run.reset();
}

void EyeCalibrationEntry::OpenResolution() {
    m_resolutionOpen = true;
    m_host.CreateToolBar(kResolutionToolBarBitmap,
                         {0, core::kCmdCalibAccept, core::kCmdCalibDiscard, 0});
    if (zel::ui::ButtonBar* bar = m_host.ToolBar()) bar->setObjectName("RESOLUTIONTOOLBAR");
    shell::GreyMenusForAcquisition();
    zel::ui::ClientArea* area = shell::ChildWindowParent();
    if (!area) return;
    zel::ui::WindowClasses().Register(kResolutionClass);
    auto* content = new ResolutionWindow(*m_run);
    zel::ui::ChildWindowSpec child;
    child.className = kResolutionClass;
    child.title = kResolutionTitle;
    child.x = 30;
    child.y = 64;
    child.width = std::max(60, area->width() - 60);
    child.height = std::max(40, area->height() - 80);
    m_resolution = area->CreateChild(child, content);
    if (!m_resolution) return;
    // Closed by its own button: the calibration is dropped as by discard, once the window
    // has gone.
    QObject::connect(m_resolution.data(), &QObject::destroyed, qApp, [this] {
        if (m_resolutionOpen)
            QMetaObject::invokeMethod(
                qApp, [this] { Discard(); }, Qt::QueuedConnection);
    });
    area->ActivateChild(m_resolution);
}

void EyeCalibrationEntry::CloseResolution() {
    if (!m_resolutionOpen) return;
    m_resolutionOpen = false;
    delete m_resolution.data();
    zel::ui::WindowClasses().Unregister(kResolutionClass);
    m_host.DestroyToolBar();
    shell::RestoreMenusAfterAcquisition();
}

void EyeCalibrationEntry::Accept() {
    if (!m_run || !m_run->Stopped()) return;
    CloseResolution();
    m_host.DestroyToolBar();
    m_run->Accept();
    m_run.reset();
}

void EyeCalibrationEntry::Discard() {
    if (!m_run || !m_run->Stopped()) return;
    CloseResolution();
    m_host.DestroyToolBar();
    m_run.reset();
}

}  // namespace zel::examination::ui
