#pragma once
// The QPainter backend of the drawing layer: one surface for any active QPainter (a widget in
// its paint event, a QImage, a QPrinter or a QPdfWriter), measuring text with Qt.

#include "display/surface.h"

#include <QColor>
#include <QFont>

class QPainter;
class QPaintDevice;

namespace zel::display {

QColor ToQColor(Color c);
// "Arial" and the system font are drawn with Liberation Sans (metric-compatible with Arial).
QFont ToQFont(const DeviceFont& font);

// Metrics in the pixels of a paint device (null: the screen).
class QtFontMetrics : public FontMetricsProvider {
public:
    explicit QtFontMetrics(const QPaintDevice* device = nullptr) : m_device(device) {}
    TextMetrics Metrics(const DeviceFont& font) const override;
    int TextWidth(const DeviceFont& font, std::string_view utf8) const override;

private:
    const QPaintDevice* m_device;
};

// Draws on a painter that stays active while the surface is in use. The device pixels are the
// painter's device pixels (no painter transform is used). Raster operations work on raster
// devices (widgets, images); on printers and PDF they draw as plain copies. Scrolling moves
// pixels on a QImage only: a widget scrolls with QWidget::scroll outside its paint event.
class QPainterSurface : public Surface {
public:
    explicit QPainterSurface(QPainter& painter);
    QPainterSurface(QPainter& painter, DeviceCaps caps);

    DeviceCaps Caps() const override { return m_caps; }
    void Draw(const Primitive& p) override;
    TextMetrics Metrics(const DeviceFont& font) const override { return m_metrics.Metrics(font); }
    int TextWidth(const DeviceFont& font, std::string_view utf8) const override {
        return m_metrics.TextWidth(font, utf8);
    }

private:
    void Prepare(const Primitive& p);

    QPainter& m_painter;
    DeviceCaps m_caps;
    QtFontMetrics m_metrics;
    bool m_rasterOps = false;
};

}  // namespace zel::display
