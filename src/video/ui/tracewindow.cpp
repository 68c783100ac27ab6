#include "video/ui/tracewindow.h"

#include "display/graph.h"
#include "video/acquisition.h"

#include <QMetaObject>
#include <QPaintEvent>
#include <QResizeEvent>

namespace zel::video::ui {

TraceWindow::TraceWindow(int boxWidth, int boxHeight, QWidget* parent)
    : QWidget(parent), m_boxWidth(boxWidth), m_boxHeight(boxHeight) {
    setObjectName("TRACE");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(60, 40);
}

void TraceWindow::Invalidate() {
    if (m_pending.exchange(true)) return;
    QMetaObject::invokeMethod(this, [this] {
        m_pending.store(false);
        Draw();
        update();
    }, Qt::QueuedConnection);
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

void TraceWindow::paintEvent(QPaintEvent*) { m_canvas.PaintOn(this); }

}  // namespace zel::video::ui
