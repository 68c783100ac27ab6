#include "sim/simulatedsource.h"

#include "core/config.h"
#include "platform/files.h"
#include "video/sources.h"

#include <memory>
#include <optional>

namespace zel::sim {

SimulatedSource::SimulatedSource(CameraParams params, bool fast, VirtualCamera::GazeFn gaze)
    : m_camera(params, std::move(gaze)), m_fast(fast) {}

void SimulatedSource::Render(std::uint64_t n, int lines, std::uint8_t* dst) {
    if (lines == kCameraFrameLines)
        m_camera.RenderFrame(n, dst);
    else
        m_camera.RenderField(n, dst);
}

CameraParams ConfiguredCameraParams() {
    std::optional<std::string> text = platform::ReadWholeFile(core::ConfigPath("zelvirtual.cfg"));
    return text ? ParseCameraParams(*text) : CameraParams{};
}

void RegisterSimulatedSource() {
    video::RegisterFrameSource(
        "simulated", [](const video::SourceRequest& q) -> std::unique_ptr<video::FrameSource> {
            if (!q.argument.empty()) return nullptr;  // "simulated" takes no argument
            return std::make_unique<SimulatedSource>(ConfiguredCameraParams(), q.fast);
        });
}

void SetSimulatedEyeBox(video::VideoSettings& s) {
    s.boxLeft = 119;
    s.boxTop = 98;
    s.boxRight = 649;
    s.boxBottom = 478;
    s.threshold = 65;
    s.diameter = 120;
}

}  // namespace zel::sim
