#include "results/ui/reportwindow.h"

#include "display/ui/qtsurface.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>

namespace zel::results::ui {

ReportWindow::ReportWindow(const zel::ui::MenuTemplate& menu, Background background,
                           QWidget* parent)
    : QWidget(parent), m_background(background) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_menuBar = new QMenuBar(this);
    m_menuBar->hide();
    m_menu = std::make_unique<zel::ui::MenuBar>(menu, m_menuBar,
                                                [this](std::uint32_t id) { OnWindowCommand(id); });
    resize(600, 400);
}

ReportWindow::~ReportWindow() = default;

QMenu* ReportWindow::PopupMenu() const {
    return m_menu->PositionMenu(0);
}

void ReportWindow::PaintOn(QPaintDevice* device) {
    QPainter painter(device);
    display::QPainterSurface surface(painter);
    display::DeviceContext dc(&surface);
    const display::Color fill =
        m_background == Background::Gray ? display::kGray : display::kLightGray;
    dc.FillRect({0, 0, width(), height()}, display::SolidBrush(fill));
    Draw(dc);
}

void ReportWindow::paintEvent(QPaintEvent*) {
    PaintOn(this);
}

QImage ReportWindow::Picture() {
    QImage image(size(), QImage::Format_RGB32);
    PaintOn(&image);
    return image;
}

void ReportWindow::contextMenuEvent(QContextMenuEvent* event) {
    if (QMenu* popup = PopupMenu()) popup->popup(event->globalPos());
}

}  // namespace zel::results::ui
