#include "sim/simulatedsource.h"

#include "core/config.h"
#include "platform/files.h"
#include "sim/lab.h"
#include "video/sources.h"

#include <memory>
#include <optional>

namespace zel::sim {

SimulatedSource::SimulatedSource(CameraParams params, bool fast, VirtualCamera::GazeFn gaze)
    : m_camera(params, std::move(gaze)), m_fast(fast) {}

void SimulatedSource::Render(std::uint64_t n, int lines, std::uint8_t* dst) {
    const bool frames = lines == kCameraFrameLines;
    // A board counts its images from 0 again at each acquisition, while the lab's clock, which
    // the patient and the stimulators follow, only goes on: a new count starts after the lab's
    // present, on a field of the same parity.
    if (!m_counted || n < m_lastCount) {
        const double now = Lab().Now();
        const std::uint64_t first = frames ? 2 * n : n;
        std::uint64_t next = now > 0.0 ? static_cast<std::uint64_t>(now / kFieldSeconds) + 2 : 0;
        next = (next + 1) & ~std::uint64_t{1};
        m_fieldOffset = next > (first & ~std::uint64_t{1}) ? next - (first & ~std::uint64_t{1}) : 0;
    }
    m_counted = true;
    m_lastCount = n;
    if (frames)
        m_camera.RenderFrame(n + m_fieldOffset / 2, dst);
    else
        m_camera.RenderField(n + m_fieldOffset, dst);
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
