#include "sim/lab.h"

namespace zel::sim {

EyeState VirtualLab::EyeAt(double t) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Two boards' fields interleave a field apart; a restart is a jump back of seconds.
    if (t + m_offset < m_now - 1.0) m_offset = m_now - t;
    const double lab = t + m_offset;
    if (lab > m_now) m_now = lab;
    return m_gaze->EyeAt(lab);
}

double VirtualLab::Now() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_now;
}

void VirtualLab::SetGazeSource(std::shared_ptr<GazeSource> source) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gaze = source ? std::move(source) : std::make_shared<FixedGaze>();
}

std::shared_ptr<GazeSource> VirtualLab::Gaze() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_gaze;
}

void VirtualLab::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gaze = std::make_shared<FixedGaze>();
    m_now = 0.0;
    m_offset = 0.0;
}

VirtualLab& Lab() {
    static VirtualLab lab;
    return lab;
}

}  // namespace zel::sim
