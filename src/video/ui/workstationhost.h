#pragma once
// The acquisition in the workstation: the patient's video settings, the main window's menus
// and commands, and the two live windows as children of the main window.

#include "video/acquisition.h"

#include <QMdiSubWindow>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>

class QMdiSubWindow;

namespace zel::core {
struct ShellHooks;
}

namespace zel::video::ui {

class TraceWindow;
class ControlWindow;

// The host of the workstation's one acquisition: the composition root owns it and gives it to
// the examinations, which start the acquisition with it (video::StartAcquisition).
class WorkstationHost : public AcquisitionHost {
public:
    bool LoadVideoSettings(VideoSettings& settings) override;
    void GreyMenus() override;
    void RestoreMenus() override;
    void CreateViews(const std::string& traceTitle, const VideoSettings& box) override;
    void DestroyViews() override;
    void SwitchSpotLamp(bool on) override;
    void PostCommand(std::uint32_t command) override;
    void InvalidateTrace() override;
    OverlaySink* Overlay() override;
    void DrawLiveImage(const std::uint8_t* field, const VideoSettings& box) override;

    // The composition root gives the lamp's line (the stimulation hardware); none: no lamp.
    void SetSpotLamp(std::function<void(bool on)> lamp) { m_spotLamp = std::move(lamp); }

    TraceWindow* Trace() const { return m_trace; }
    ControlWindow* Control() const { return m_control; }

private:
    // Guarded: at shutdown the main window may have taken its children with it already.
    QPointer<QMdiSubWindow> m_traceSub;
    QPointer<QMdiSubWindow> m_controlSub;
    TraceWindow* m_trace = nullptr;
    ControlWindow* m_control = nullptr;
    std::function<void(bool)> m_spotLamp;
};

// The current patient's video settings file of an eye and system.
std::string PatientVideoSettingsPath(std::uint32_t eye, std::uint32_t system);

// Start-up and shutdown of the boards as the shell's hooks; a missing board 0 greys the
// commands that need video.
void InstallGrabberHooks(core::ShellHooks& hooks);

}  // namespace zel::video::ui
