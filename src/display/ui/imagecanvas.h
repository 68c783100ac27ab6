#pragma once
// An image that a window keeps as its picture, with its own device context: drawing outside
// the paint event (exclusive-or rubber bands, a scrolled plot) goes to the image, and the
// paint event only copies the image to the widget. Qt cannot draw on a widget outside its
// paint event; the platform's windows could, and the trace windows rely on it.

#include "display/devicecontext.h"
#include "display/ui/qtsurface.h"

#include <QImage>
#include <QPainter>

#include <utility>

class QWidget;

namespace zel::display {

class ImageCanvas {
public:
    // The image takes the size given, filled with the colour; the context keeps its state.
    void Resize(int width, int height, Color fill);
    const QImage& Image() const { return m_image; }
    DeviceContext& Dc() { return m_dc; }

    // Runs draw(DeviceContext&) with the context on the image.
    template <class F>
    void Paint(F&& draw) {
        if (m_image.isNull()) return;
        QPainter painter(&m_image);
        QPainterSurface surface(painter);
        m_dc.Attach(&surface);
        std::forward<F>(draw)(m_dc);
        m_dc.Attach(nullptr);
    }

    // Copies the image to the widget: call from its paint event.
    void PaintOn(QWidget* widget) const;

private:
    QImage m_image;
    DeviceContext m_dc;
};

}  // namespace zel::display
