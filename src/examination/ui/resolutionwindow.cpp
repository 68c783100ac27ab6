#include "examination/ui/resolutionwindow.h"

#include "display/graph.h"
#include "examination/eyecalibration.h"

#include <QMouseEvent>

#include <algorithm>

namespace zel::examination::ui {

namespace {

constexpr int kMarkLength = 10;  // samples

}  // namespace

ResolutionWindow::ResolutionWindow(EyeCalibrationRun& run, QWidget* parent)
    : QWidget(parent), m_run(run) {
    setObjectName(kResolutionClass);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(60, 40);
}

void ResolutionWindow::Map(display::DeviceContext& dc) const {
    dc.SetMapMode(display::MapMode::Anisotropic);
    dc.SetWindowOrg(0, 0);
    dc.SetViewportOrg(0, 0);
    dc.SetWindowExt(std::max<int>(1, static_cast<int>(m_run.Signal().size())),
                    std::max(1, m_run.Span()));
    dc.SetViewportExt(std::max(1, width()), std::max(1, height()));
}

int ResolutionWindow::WindowY(int level) const {
    display::DeviceContext dc;
    Map(dc);
    return dc.LogicalToDevice(display::Point{0, level}).y;
}

int ResolutionWindow::LevelAt(int windowY) const {
    display::DeviceContext dc;
    Map(dc);
    return dc.DeviceToLogical(display::Point{0, windowY}).y;
}

void ResolutionWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_canvas.Resize(width(), height(), display::kLightGray);
    m_dragging = false;
    Draw();
    update();
}

void ResolutionWindow::Draw() {
    const std::vector<std::int16_t>& x = m_run.Signal();
    const int n = static_cast<int>(x.size());
    const stimulation::CalibrationLevels& levels = m_run.Levels();
    m_canvas.Paint([&](display::DeviceContext& dc) {
        Map(dc);
        const display::SharedPenSet& pens = display::SharedPens();
        const display::Pen old = dc.SelectPen(pens.yellow);
        std::vector<display::Point> points;
        for (int i = 1; i <= n - 2; ++i) points.push_back({i, x[static_cast<std::size_t>(i)]});
        if (points.size() >= 2) dc.Polyline(points);
        dc.SelectPen(pens.green);
        for (const stimulation::PlateauMark& m : levels.marks) {
            dc.MoveTo(m.start, m.level);
            dc.LineTo(m.start + kMarkLength, m.level);
        }
        dc.SelectPen(old);
    });
    InvertLines(m_run.Test().level1, m_run.Test().level2);
}

void ResolutionWindow::InvertLines(int level1, int level2) {
    const int n = static_cast<int>(m_run.Signal().size());
    m_canvas.Paint([&](display::DeviceContext& dc) {
        Map(dc);
        const display::Pen old = dc.SelectPen(display::SharedPens().red);
        const display::RasterOp rop = dc.SetRop2(display::RasterOp::Not);
        for (int level : {level1, level2}) {
            dc.MoveTo(0, level);
            dc.LineTo(n, level);
        }
        dc.SetRop2(rop);
        dc.SelectPen(old);
    });
}

void ResolutionWindow::paintEvent(QPaintEvent*) {
    m_canvas.PaintOn(this);
}

void ResolutionWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const CalibrationTest& c = m_run.Test();
    const int y = LevelAt(event->position().toPoint().y());
    m_dragging = m_drag.Press(y, c.level1, c.level2) != stimulation::LevelDrag::Moving::None;
    m_shown1 = c.level1;
    m_shown2 = c.level2;
}

void ResolutionWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) return;
    const int y = LevelAt(event->position().toPoint().y());
    const int shown1 = m_drag.Shown1(y), shown2 = m_drag.Shown2(y);
    if (shown1 == m_shown1 && shown2 == m_shown2) return;
    InvertLines(m_shown1, m_shown2);
    m_shown1 = shown1;
    m_shown2 = shown2;
    InvertLines(m_shown1, m_shown2);
    update();
}

void ResolutionWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_dragging) return;
    m_dragging = false;
    const CalibrationTest& c = m_run.Test();
    int level1 = c.level1, level2 = c.level2;
    m_drag.Release(LevelAt(event->position().toPoint().y()), level1, level2);
    InvertLines(m_shown1, m_shown2);
    m_run.SetLevels(level1, level2);
    InvertLines(level1, level2);
    update();
}

}  // namespace zel::examination::ui
