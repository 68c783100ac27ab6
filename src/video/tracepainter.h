#pragma once
// What the live trace window ("TRACE") draws, through our device context: the sweep of the
// published X (upper band) and Y (lower band), one logical unit per field, the recorded
// duration above it and the stimulus line when the examination shows one.

#include "display/devicecontext.h"

#include <cstdint>

namespace zel::video {

struct RecordingStream;

class TracePainter {
public:
    // On creation and on resize: the mapping, a new sweep and the background. boxWidth and
    // boxHeight are the tracking box's, in pixels and frame lines.
    void Setup(display::DeviceContext& dc, int clientWidth, int clientHeight, int boxWidth,
               int boxHeight, RecordingStream& stream);
    // One paint: the segments from the previous position to the stream's current one.
    void Paint(display::DeviceContext& dc, RecordingStream& stream);

    int PlotWidth() const { return m_w; }
    int PlotHeight() const { return m_h; }
    int Band() const { return m_band; }

private:
    void Background(display::DeviceContext& dc);
    void ClearPlot(display::DeviceContext& dc);

    int m_clientW = 0, m_clientH = 0;
    int m_w = 0, m_h = 0, m_band = 0;
    std::int32_t m_prevPos = 0, m_prevX = 0, m_prevY = 0, m_prevStim = 0;
};

}  // namespace zel::video
