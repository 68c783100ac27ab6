#include "display/ui/imagecanvas.h"

#include <QWidget>

namespace zel::display {

void ImageCanvas::Resize(int width, int height, Color fill) {
    if (width <= 0 || height <= 0) {
        m_image = QImage();
        return;
    }
    m_image = QImage(width, height, QImage::Format_RGB32);
    m_image.fill(ToQColor(fill));
}

void ImageCanvas::PaintOn(QWidget* widget) const {
    if (!widget || m_image.isNull()) return;
    QPainter painter(widget);
    painter.drawImage(0, 0, m_image);
}

}  // namespace zel::display
