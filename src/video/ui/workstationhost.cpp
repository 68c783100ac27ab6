#include "video/ui/workstationhost.h"

#include "core/commands.h"
#include "patients/database.h"
#include "shell/workstation.h"
#include "ui/childwindow.h"
#include "ui/menu.h"
#include "video/grabber.h"
#include "video/ui/controlwindow.h"
#include "video/ui/tracewindow.h"

#include <QMdiSubWindow>

#include <cstdlib>
#include <cstring>

namespace zel::video::ui {

std::string PatientVideoSettingsPath(std::uint32_t eye, std::uint32_t system) {
    return VideoSettingsPath(patients::CurrentDatabase().directory,
                             patients::CurrentPatient().record.Unique(), eye, system);
}

bool WorkstationHost::LoadVideoSettings(VideoSettings& s) {
    return LoadVideoSettingsFile(s, PatientVideoSettingsPath(s.eye, s.system));
}

void WorkstationHost::GreyMenus() {
    shell::GreyMenusForAcquisition();
}
void WorkstationHost::RestoreMenus() {
    shell::RestoreMenusAfterAcquisition();
}

void WorkstationHost::CreateViews(const std::string& traceTitle, const VideoSettings& box) {
    zel::ui::ClientArea* area = shell::ChildWindowParent();
    if (!area) return;
    zel::ui::WindowClasses().Register("ACQVIEW");
    zel::ui::WindowClasses().Register("TRACE");
    const int w = std::abs(box.boxRight - box.boxLeft), h = std::abs(box.boxBottom - box.boxTop);
    const int cw = area->width(), ch = area->height();
    m_trace = new TraceWindow(w, h);
    m_control = new ControlWindow(box);
    m_traceSub = area->CreateChild({"TRACE", traceTitle, 0, 64, cw - w / 2, ch - 64}, m_trace);
    m_controlSub =
        area->CreateChild({"ACQVIEW", "Control", cw - w / 2, 64, w / 2, h / 2 + 32}, m_control);
    if (m_controlSub) area->ActivateChild(m_controlSub);
    if (m_traceSub) area->ActivateChild(m_traceSub);
}

void WorkstationHost::DestroyViews() {
    // The threads are gone: nothing reaches the windows any more.
    delete m_traceSub.data();
    delete m_controlSub.data();
    m_trace = nullptr;
    m_control = nullptr;
    zel::ui::WindowClasses().Unregister("ACQVIEW");
    zel::ui::WindowClasses().Unregister("TRACE");
}

void WorkstationHost::SwitchSpotLamp(bool on) {
    if (m_spotLamp) m_spotLamp(on);
}

void WorkstationHost::PostCommand(std::uint32_t command) {
    shell::PostCommand(command);
}

void WorkstationHost::InvalidateTrace() {
    if (m_trace) m_trace->Invalidate();
}

OverlaySink* WorkstationHost::Overlay() {
    return m_control;
}

void WorkstationHost::DrawLiveImage(const std::uint8_t* field, const VideoSettings&) {
    if (m_control) m_control->ShowField(field);
}

void InstallGrabberHooks(core::ShellHooks& hooks) {
    hooks.startGrabbers = [] {
        StartGrabberBoards();
        if (VideoBoardMissing())
            if (zel::ui::MenuBar* menu = shell::MainMenu())
                for (unsigned id : kCommandsNeedingVideo)
                    menu->EnableItem(static_cast<int>(id), false);
    };
    hooks.stopGrabbers = [] { StopGrabberBoards(); };
}

}  // namespace zel::video::ui
