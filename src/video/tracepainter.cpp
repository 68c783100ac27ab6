#include "video/tracepainter.h"

#include "display/graph.h"
#include "video/acquisition.h"

#include <algorithm>

namespace zel::video {

namespace {

display::Color PenColour(std::uint32_t rgb) {
    return display::Rgb(static_cast<int>((rgb >> 16) & 0xff), static_cast<int>((rgb >> 8) & 0xff),
                        static_cast<int>(rgb & 0xff));
}

}  // namespace

void TracePainter::Setup(display::DeviceContext& dc, int clientWidth, int clientHeight,
                         int boxWidth, int boxHeight, RecordingStream& stream) {
    m_clientW = clientWidth;
    m_clientH = clientHeight;
    m_w = clientWidth * 80 / 100;
    m_h = clientHeight * 80 / 100;
    m_band = 8 * std::max(boxWidth, boxHeight);
    dc.SetMapMode(display::MapMode::Anisotropic);
    dc.SetWindowExt(std::max(1, m_w), std::max(1, 2 * m_band));
    dc.SetViewportExt(std::max(1, m_w), std::max(1, m_h));
    dc.SetViewportOrg(clientWidth / 10, clientHeight / 10);
    stream.tracePosition.store(1);
    m_prevPos = 0;
    Background(dc);
}

void TracePainter::Background(display::DeviceContext& dc) {
    dc.Save();
    dc.SetMapMode(display::MapMode::Text);
    dc.SetViewportOrg(0, 0);
    dc.FillRect({0, 0, m_clientW, m_clientH}, display::LightGrayBrush());
    dc.Restore();
    ClearPlot(dc);
    dc.Save();
    dc.SetTextColor(display::SharedPens().red.color);
    dc.SetBkMode(display::BkMode::Transparent);
    dc.SetTextAlign(display::kAlignRight | display::kAlignTop);
    const int lineHeight = display::LineHeight(dc);
    const int gap = std::max(1, m_w / 50);
    dc.TextOut(-gap, m_band / 2 - lineHeight / 2, "X");
    dc.TextOut(-gap, m_band + m_band / 2 - lineHeight / 2, "Y");
    dc.Restore();
}

void TracePainter::ClearPlot(display::DeviceContext& dc) {
    const display::Pen oldPen = dc.SelectPen(display::SharedPens().red);
    const display::Brush oldBrush = dc.SelectBrush(display::GrayBrush());
    dc.Rectangle(0, 0, m_w, 2 * m_band);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

void TracePainter::Paint(display::DeviceContext& dc, RecordingStream& s) {
    std::int32_t pos = s.tracePosition.load();
    if (pos > m_w) {
        s.tracePosition.store(1);
        pos = 1;
        m_prevPos = 0;
        ClearPlot(dc);
    }
    dc.Save();
    dc.SetTextColor(display::SharedPens().yellow.color);
    dc.SetBkColor(display::kGray);
    dc.SetBkMode(display::BkMode::Opaque);
    dc.SetTextAlign(display::kAlignCenter | display::kAlignBottom);
    dc.TextOut(m_w / 2, 0, DurationText(s.sampleIndex.load(), s.samplingRate));
    dc.Restore();
    const std::int32_t x = s.publishedX.load(), y = s.publishedY.load();
    const display::Pen oldPen =
        dc.SelectPen(display::Pen{display::PenStyle::Solid, 0, PenColour(s.tracePen.load())});
    dc.MoveTo(m_prevPos, m_prevX);
    dc.LineTo(pos, x);
    dc.MoveTo(m_prevPos, m_prevY + m_band);
    dc.LineTo(pos, y + m_band);
    const std::int32_t stim = s.stimulusValue.load();
    if (s.stimulusTrace.load()) {
        dc.SelectPen(display::SharedPens().yellow);
        dc.MoveTo(m_prevPos, m_prevStim + m_band / 2);
        dc.LineTo(pos, stim + m_band / 2);
    }
    dc.SelectPen(oldPen);
    m_prevPos = pos;
    m_prevX = x;
    m_prevY = y;
    m_prevStim = stim;
}

}  // namespace zel::video
