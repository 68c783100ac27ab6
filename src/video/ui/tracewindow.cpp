#include "video/ui/tracewindow.h"

#include "display/graph.h"
#include "video/acquisition.h"

#include <QPaintEvent>
#include <QResizeEvent>

namespace zel::video::ui {

TraceWindow::TraceWindow(int boxWidth, int boxHeight, QWidget* parent)
    : QWidget(parent), m_boxWidth(boxWidth), m_boxHeight(boxHeight) {
    setObjectName("TRACE");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(60, 40);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TraceWindow::Poll);
    m_timer.start(20);
}

// The acquisition thread only sets a flag: posting an event would allocate on it at every
// field. The window looks at the flag once per field period.
void TraceWindow::Invalidate() {
    m_pending.store(true, std::memory_order_relaxed);
}

void TraceWindow::Poll() {
    if (!m_pending.exchange(false)) return;
    Draw();
    update();
}

void TraceWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_canvas.Resize(width(), height(), display::kLightGray);
    m_canvas.Paint([this](display::DeviceContext& dc) {
        m_painter.Setup(dc, width(), height(), m_boxWidth, m_boxHeight, Stream());
    });
    Draw();
    update();
}

void TraceWindow::Draw() {
    m_canvas.Paint([this](display::DeviceContext& dc) { m_painter.Paint(dc, Stream()); });
}

void TraceWindow::paintEvent(QPaintEvent*) {
    m_canvas.PaintOn(this);
}

}  // namespace zel::video::ui
