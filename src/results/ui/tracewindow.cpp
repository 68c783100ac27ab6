#include "results/ui/tracewindow.h"

#include "core/commandids.h"
#include "core/commands.h"
#include "display/graph.h"
#include "display/ui/qtsurface.h"
#include "nystagmus/beats.h"
#include "results/editing.h"
#include "shell/workstation.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace zel::results::ui {

using display::DeviceContext;
using display::Point;
using display::Rect;

std::vector<zel::ui::MenuItemTemplate> ZoomMenuItems() {
    using zel::ui::MenuItem;
    using zel::ui::MenuPopup;
    using namespace core;
    return {
        MenuPopup("Zoom Temps",
                  {MenuItem("25%", kCmdTimeZoom25), MenuItem("50%", kCmdTimeZoom50),
                   MenuItem("100%", kCmdTimeZoom100), MenuItem("200%", kCmdTimeZoom200),
                   MenuItem("Ajuster", kCmdTimeZoomFit)}),
        MenuPopup("Zoom Position",
                  {MenuItem("1%", kCmdPositionZoom1), MenuItem("2%", kCmdPositionZoom2),
                   MenuItem("4%", kCmdPositionZoom4), MenuItem("8%", kCmdPositionZoom8),
                   MenuItem("10%", kCmdPositionZoom10), MenuItem("20%", kCmdPositionZoom20),
                   MenuItem("50%", kCmdPositionZoom50), MenuItem("Ajuster", kCmdPositionZoomFit)}),
        MenuItem("Ajuster", kCmdZoomFit),
        MenuPopup("Zoom", {MenuItem("25%", kCmdZoom25), MenuItem("50%", kCmdZoom50),
                           MenuItem("100%", kCmdZoom100), MenuItem("150%", kCmdZoom150),
                           MenuItem("200%", kCmdZoom200)})};
}

TraceWindow::TraceWindow(ResultSet& set, nystagmus::NystagmusList* beats,
                         const zel::ui::MenuTemplate& menu, TraceWindowOptions options,
                         QWidget* parent)
    : QWidget(parent), m_set(set), m_beats(beats), m_options(std::move(options)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    setMinimumSize(2 * kMarginX + 40, 2 * kMarginY + 40);
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_vbar = new QScrollBar(Qt::Vertical, this);
    m_hbar->setSingleStep(kLineScroll);
    m_hbar->setPageStep(kPageScrollH);
    m_vbar->setSingleStep(kLineScroll);
    m_vbar->setPageStep(kPageScrollV);
    connect(m_hbar, &QScrollBar::valueChanged, this, [this] { BarMoved(); });
    connect(m_vbar, &QScrollBar::valueChanged, this, [this] { BarMoved(); });
    // The window's menu resource: never shown as a bar, its first popup opens at the cursor.
    m_menuBar = new QMenuBar(this);
    m_menuBar->hide();
    m_menu = std::make_unique<zel::ui::MenuBar>(menu, m_menuBar,
                                                [this](std::uint32_t id) { Command(id); });
    m_autoScroll.setInterval(m_options.autoScrollMs);
    connect(&m_autoScroll, &QTimer::timeout, this, [this] { AutoScrollTick(); });

    m_view.timeZoom = 1000;
    m_view.positionZoom = 100;
    m_view.selecting = false;
    RebuildDisplay(m_view, Source());
    resize(800, 600);
    Resized();
}

TraceWindow::~TraceWindow() = default;

TraceSource TraceWindow::Source() const {
    return {m_set.signal, m_set.signalRange, &m_set.zones, m_beats};
}

QSize TraceWindow::ClientSize() const {
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return {std::max(width() - extent, 0), std::max(height() - extent, 0)};
}

void TraceWindow::SetTimeZoom(int zoom) {
    // The fit is taken on the plot as it stands.
    results::SetTimeZoom(m_view, Source(), zoom);
    Resized();
}

void TraceWindow::SetPositionZoom(int zoom) {
    results::SetPositionZoom(m_view, Source(), zoom);
    Resized();
}

void TraceWindow::Rebuild() {
    RebuildDisplay(m_view, Source());
    UpdateBars();
    update();
}

void TraceWindow::Resized() {
    const QSize client = ClientSize();
    ResetScrolling(m_view, client.width(), client.height());
    PrepareContext(m_dc, m_view);
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_hbar->setGeometry(0, client.height(), client.width(), extent);
    m_vbar->setGeometry(client.width(), 0, extent, client.height());
    UpdateBars();
    update();
}

void TraceWindow::UpdateBars() {
    m_settingBars = true;
    m_hbar->setRange(m_view.h.minimum, m_view.h.MaxPosition());
    m_hbar->setValue(m_view.h.position);
    m_hbar->setEnabled(!m_view.h.Disabled());
    m_vbar->setRange(m_view.v.minimum, m_view.v.MaxPosition());
    m_vbar->setValue(m_view.v.position);
    m_vbar->setEnabled(!m_view.v.Disabled());
    m_settingBars = false;
}

void TraceWindow::BarMoved() {
    if (m_settingBars) return;
    ScrollTo(m_view.h, m_hbar->value());
    ScrollTo(m_view.v, m_vbar->value());
    PrepareContext(m_dc, m_view);
    update();
}

void TraceWindow::ScrollHorizontal(int position) {
    ScrollTo(m_view.h, position);
    PrepareContext(m_dc, m_view);
    UpdateBars();
    update();
}

void TraceWindow::ScrollVertical(int position) {
    ScrollTo(m_view.v, position);
    PrepareContext(m_dc, m_view);
    UpdateBars();
    update();
}

void TraceWindow::Command(std::uint32_t id) {
    if (const auto zoom = FindZoomCommand(id)) {
        // "Ajuster" fits the position first, then the time.
        if (zoom->position) results::SetPositionZoom(m_view, Source(), *zoom->position);
        if (zoom->time) results::SetTimeZoom(m_view, Source(), *zoom->time);
        Resized();
        return;
    }
    OnWindowCommand(id);
}

void TraceWindow::OnWindowCommand(std::uint32_t id) {
    switch (core::CommandId(id)) {
        case core::kCmdResultRemoveZones:
            // Zones are otherwise removed one click at a time; this takes them all away.
            m_set.zones.count = 0;
            ZonesChanged();
            break;
        case core::kCmdResultHelp:
            shell::PostCommand(core::kCmdHelp);
            break;
        default:
            break;
    }
}

QMenu* TraceWindow::PopupMenu() const {
    return m_menu->PositionMenu(0);
}

QPoint TraceWindow::ClientPointOfData(double sample, double value) const {
    const Point d = RecordingToDisplay(
        m_view, {static_cast<int>(std::lround(sample)), static_cast<int>(std::lround(value))});
    const Point c = DisplayToClient(m_view, d);
    return {c.x, c.y};
}

bool TraceWindow::InPlot(QPoint c) const {
    const Rect plot = m_view.PlotRect();
    return c.x() >= plot.left && c.x() < plot.right && c.y() >= plot.top && c.y() < plot.bottom;
}

void TraceWindow::PaintClient(DeviceContext& dc, const Rect& repaint) {
    // Erasing: the plot area, one unit larger at the top, right and bottom, in light gray.
    dc.Save();
    dc.SetWindowOrg(0, 0);
    dc.SetViewportOrg(0, 0);
    const Rect plot = m_view.PlotRect();
    dc.FillRect({plot.left, plot.top - 1, plot.right + 1, plot.bottom + 1},
                display::LightGrayBrush());
    dc.Restore();
    TracePaint paint;
    paint.view = &m_view;
    paint.zones = &m_set.zones;
    paint.label = m_set.label;
    paint.factor = m_set.factor;
    paint.unit = m_options.unit;
    paint.overlays = [this](DeviceContext& c) { DrawOverlays(c); };
    PaintTraceWindow(dc, paint, repaint);
    DrawRubberBand(dc);
}

void TraceWindow::DrawRubberBand(DeviceContext& dc) {
    if (!m_view.selecting && !m_view.drawing) return;
    dc.Save();
    const Rect plot = m_view.PlotRect();
    dc.SelectClipRect(&plot);
    dc.SetRop2(display::RasterOp::XorPen);
    if (m_view.selecting) {
        dc.SelectPen(display::NullPen());
        dc.SelectBrush(display::WhiteBrush());
        const int lo = std::min(m_selection.start, m_selection.end);
        const int hi = std::max(m_selection.start, m_selection.end);
        dc.Rectangle(lo, m_selection.top, hi + 1, m_selection.bottom);
    } else {
        dc.SelectPen(display::WhitePen());
        dc.MoveTo(m_lineStart.x, m_lineStart.y);
        dc.LineTo(m_lineEnd.x, m_lineEnd.y);
    }
    dc.SelectClipRect(nullptr);
    dc.Restore();
}

void TraceWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    display::QPainterSurface surface(painter);
    m_dc.Attach(&surface);
    const QRect r = event->rect();
    PaintClient(m_dc, {r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    m_dc.Attach(nullptr);
}

QImage TraceWindow::Picture() {
    const QSize client = ClientSize();
    QImage image(client, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        display::QPainterSurface surface(painter);
        m_dc.Attach(&surface);
        PaintClient(m_dc, {0, 0, client.width(), client.height()});
        m_dc.Attach(nullptr);
    }
    return image;
}

void TraceWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Resized();
}

QPoint TraceWindow::Confined(QPoint c) const {
    // The cursor stays in the plot widened by one pixel, as it is confined during a drag.
    const Rect plot = m_view.PlotRect();
    return {std::clamp(c.x(), plot.left - 1, plot.right),
            std::clamp(c.y(), plot.top - 1, plot.bottom)};
}

void TraceWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint c = event->position().toPoint();
    if (!InPlot(c) || m_view.selecting || m_view.drawing) return;
    const Point logical = ClientToDisplay(m_view, {c.x(), c.y()});
    if (m_options.editsBeats && m_beats && (event->modifiers() & Qt::ControlModifier)) {
        if (ToggleBeat(*m_beats, DisplayToRecording(m_view, logical)) >= 0) BeatsChanged();
        return;
    }
    const bool inBand = logical.y > m_view.displayHeight - m_view.bandHeight;
    if (m_options.editsBeats && !inBand) {
        if (logical.x < 0 || logical.y < 0 || !m_beats) return;
        m_view.drawing = true;
        m_lineStart = m_lineEnd = logical;
        grabMouse(Qt::CrossCursor);
        update();
        return;
    }
    // Nystagmus windows select zones in their event band, provided there are beats.
    if (m_options.editsBeats && !m_beats) return;
    m_selection.start = m_selection.end = logical.x;
    m_selection.top = 0;
    m_selection.bottom = std::min(m_view.displayHeight - 1,
                                  m_view.v.position + m_view.clientHeight - 2 * m_view.marginY);
    m_view.selecting = true;
    m_lastCursor = c;
    m_autoScroll.start();
    grabMouse(Qt::CrossCursor);
    update();
}

void TraceWindow::DragTo(QPoint client) {
    const QPoint c = Confined(client);
    m_lastCursor = c;
    // At or past an edge the plot moves on by one page in that direction.
    const int edge = DragEdge(m_view, c.x());
    if (edge != 0) {
        ScrollTo(
            m_view.h,
            ScrollRequest(m_view.h, edge > 0 ? ScrollCode::PageRight : ScrollCode::PageLeft, true));
        PrepareContext(m_dc, m_view);
        UpdateBars();
    }
    m_selection.end = ClientToDisplay(m_view, {c.x(), c.y()}).x;
    update();
}

void TraceWindow::AutoScrollTick() {
    if (!m_view.selecting) return;
    if (DragEdge(m_view, m_lastCursor.x()) != 0) DragTo(m_lastCursor);
}

void TraceWindow::mouseMoveEvent(QMouseEvent* event) {
    const QPoint c = event->position().toPoint();
    if (m_view.selecting) {
        DragTo(c);
    } else if (m_view.drawing) {
        const QPoint k = Confined(c);
        m_lineEnd = ClientToDisplay(m_view, {k.x(), k.y()});
        update();
    }
}

void TraceWindow::EndSelection() {
    m_view.selecting = false;
    m_autoScroll.stop();
    releaseMouse();
    DropZone(m_set.zones, m_selection.start, m_selection.end);
    ZonesChanged();
    update();
}

void TraceWindow::EndDrawing(QPoint client) {
    m_view.drawing = false;
    releaseMouse();
    const QPoint k = Confined(client);
    m_lineEnd = ClientToDisplay(m_view, {k.x(), k.y()});
    const ManualBeat r =
        AddManualBeat(*m_beats, m_set.signal, DisplayToRecording(m_view, m_lineStart),
                      DisplayToRecording(m_view, m_lineEnd));
    if (r == ManualBeat::Added) {
        BeatsChanged();
    } else if (r == ManualBeat::OffSignal && m_options.beepOffSignal) {
        QApplication::beep();
    }
    update();
}

void TraceWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (m_view.selecting) {
        // The end is where the last move left it; a release elsewhere only moves it there.
        const QPoint c = Confined(event->position().toPoint());
        m_selection.end = ClientToDisplay(m_view, {c.x(), c.y()}).x;
        EndSelection();
    } else if (m_view.drawing) {
        EndDrawing(event->position().toPoint());
    }
}

void TraceWindow::contextMenuEvent(QContextMenuEvent* event) {
    if (QMenu* popup = PopupMenu()) popup->popup(event->globalPos());
}

}  // namespace zel::results::ui
