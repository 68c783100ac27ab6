#include "video/ui/controlwindow.h"

#include <QPainter>

#include <cstdlib>

namespace zel::video::ui {

ControlWindow::ControlWindow(const VideoSettings& box, QWidget* parent) : QWidget(parent) {
    setObjectName("ACQVIEW");
    m_left = std::min(box.boxLeft, box.boxRight);
    m_top = std::min(box.boxTop, box.boxBottom) / 2;
    m_width = std::max(2, std::abs(box.boxRight - box.boxLeft)) / 2;
    m_height = std::max(2, std::abs(box.boxBottom - box.boxTop)) / 2;
    m_live = QImage(m_width, m_height, QImage::Format_Indexed8);
    QList<QRgb> grey;
    for (int i = 0; i < 256; ++i) grey.push_back(qRgb(i, i, i));  // the grey palette
    m_live.setColorTable(grey);
    m_live.fill(128);
    m_overlay = QImage(m_width, m_height, QImage::Format_ARGB32);
    m_overlay.fill(Qt::transparent);
    m_drawing = m_overlay;
    setAutoFillBackground(false);
    // Looked at once per field period, so that the drawing threads never post events.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_pending.exchange(false)) update();
    });
    m_timer.start(20);
}

// The picture is shown upright: memory line 0, the top of the camera's image, at the top.
void ControlWindow::ShowField(const std::uint8_t* field) {
    {
        std::lock_guard lock(m_mutex);
        for (int y = 0; y < m_height; ++y) {
            const int line = m_top + y;
            uchar* dst = m_live.scanLine(y);
            if (line < 0 || line >= kFieldLines) continue;
            const std::uint8_t* src = field + static_cast<std::ptrdiff_t>(line) * kImageWidth;
            for (int x = 0; x < m_width; ++x) {
                const int col = m_left + 2 * x;  // half width: every other column
                dst[x] = (col >= 0 && col < kImageWidth) ? src[col] : 0;
            }
        }
        // The overlay shown is the one drawn since the last picture: the fields just tracked.
        std::swap(m_overlay, m_drawing);
        m_drawing.fill(Qt::transparent);
    }
    m_pending.store(true, std::memory_order_relaxed);
}

void ControlWindow::SetPixel(int x, int y, std::uint32_t rgb) {
    std::lock_guard lock(m_mutex);
    if (x >= 0 && y >= 0 && x < m_width && y < m_height)
        m_drawing.setPixel(x, y, 0xff000000u | (rgb & 0xffffffu));
}

QImage ControlWindow::Picture() const {
    std::lock_guard lock(m_mutex);
    QImage out = m_live.convertToFormat(QImage::Format_RGB32);
    QPainter p(&out);
    p.drawImage(0, 0, m_overlay);
    return out;
}

void ControlWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(192, 192, 192));
    p.drawImage(0, 0, Picture());
}

}  // namespace zel::video::ui
