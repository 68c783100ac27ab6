#pragma once
// The virtual camera as a frame source of the grabber: board value "simulated" in [GRABBER] of
// zelmora.cfg. The applications register it at start; video itself knows only the source
// interface, so that the lab stays out of the production acquisition.

#include "sim/camera.h"
#include "video/grabber.h"
#include "video/videosettings.h"

#include <cstdint>
#include <string>

namespace zel::sim {

class SimulatedSource : public video::FrameSource {
public:
    SimulatedSource(CameraParams params, bool fast, VirtualCamera::GazeFn gaze = {});
    void Render(std::uint64_t n, int lines, std::uint8_t* dst) override;
    // The board's gain and offset act on the rendered grey levels, as on a camera signal.
    void SetGainOffset(float gain, float offset) override { m_camera.SetGainOffset(gain, offset); }
    bool FastPacing() const override { return m_fast; }
    std::string Describe() const override { return "simulated"; }
    VirtualCamera& Camera() { return m_camera; }

private:
    VirtualCamera m_camera;
    bool m_fast;
    bool m_counted = false;
    std::uint64_t m_lastCount = 0;
    std::uint64_t m_fieldOffset = 0;  // even: the board's fields keep their parity
};

// [CAMERA] of zelvirtual.cfg in the configuration directory; defaults without the file.
CameraParams ConfiguredCameraParams();

// Registers the kind "simulated" with the grabber's source registry: the virtual camera with
// the configured parameters, filming the process's virtual lab.
void RegisterSimulatedSource();

// A tracking box of 530 x 380 around the frame centre, threshold 65 and diameter 120: they hold
// the virtual camera's pupil with its default picture, for headless recordings without a
// patient's settings file. Eye, system, board, gain and offset are left as they are.
void SetSimulatedEyeBox(video::VideoSettings& s);

}  // namespace zel::sim
