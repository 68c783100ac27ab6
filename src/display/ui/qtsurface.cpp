#include "display/ui/qtsurface.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace zel::display {

QColor ToQColor(Color c) {
    return QColor(c.r, c.g, c.b);
}

QFont ToQFont(const DeviceFont& font) {
    QString face = QString::fromStdString(font.face);
    if (face.compare("Arial", Qt::CaseInsensitive) == 0 || face == "System")
        face = "Liberation Sans";
    QFont f(face);
    f.setStyleHint(QFont::SansSerif);
    int px = font.pixelHeight;
    // A cell height covers ascent and descent: 2288 of the face's 2048 units per em.
    if (font.cellHeight) px = std::max(1, (px * 2048 + 1144) / 2288);
    f.setPixelSize(std::max(1, px));
    f.setWeight(font.weight >= 700   ? QFont::Bold
                : font.weight >= 600 ? QFont::DemiBold
                                     : QFont::Normal);
    f.setItalic(font.italic);
    f.setKerning(false);
    return f;
}

TextMetrics QtFontMetrics::Metrics(const DeviceFont& font) const {
    QFont f = ToQFont(font);
    QFontMetrics fm = m_device ? QFontMetrics(f, m_device) : QFontMetrics(f);
    TextMetrics m;
    m.ascent = fm.ascent();
    m.descent = fm.descent();
    m.height = m.ascent + m.descent;
    m.internalLeading = std::max(0, m.height - f.pixelSize());
    m.externalLeading = std::max(0, fm.leading());
    m.aveCharWidth = fm.averageCharWidth();
    m.maxCharWidth = fm.maxWidth();
    return m;
}

int QtFontMetrics::TextWidth(const DeviceFont& font, std::string_view utf8) const {
    QFont f = ToQFont(font);
    QFontMetrics fm = m_device ? QFontMetrics(f, m_device) : QFontMetrics(f);
    return fm.horizontalAdvance(
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

namespace {

DeviceCaps CapsOf(QPainter& painter) {
    DeviceCaps c;
    if (QPaintDevice* d = painter.device()) {
        c.width = d->width();
        c.height = d->height();
        c.logPixelsX = d->logicalDpiX();
        c.logPixelsY = d->logicalDpiY();
    }
    return c;
}

QRect ToQRect(Point a, Point b) {
    Rect r = Normalized(Rect{a.x, a.y, b.x, b.y});
    return QRect(r.left, r.top, r.Width(), r.Height());
}

}  // namespace

QPainterSurface::QPainterSurface(QPainter& painter) : QPainterSurface(painter, CapsOf(painter)) {}

QPainterSurface::QPainterSurface(QPainter& painter, DeviceCaps caps)
    : m_painter(painter), m_caps(caps), m_metrics(painter.device()) {
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_rasterOps =
        painter.paintEngine() && painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
}

void QPainterSurface::Prepare(const Primitive& p) {
    std::optional<Rect> clip = p.clip;
    if (p.textClip) clip = clip ? Intersect(*clip, *p.textClip) : *p.textClip;
    if (clip)
        m_painter.setClipRect(QRect(clip->left, clip->top, clip->Width(), clip->Height()));
    else
        m_painter.setClipping(false);

    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    if (m_rasterOps) {
        switch (p.rop) {
            case RasterOp::XorPen:
                mode = QPainter::RasterOp_SourceXorDestination;
                break;
            case RasterOp::NotXorPen:
                mode = QPainter::RasterOp_NotSourceXorDestination;
                break;
            case RasterOp::Not:
                mode = QPainter::RasterOp_NotDestination;
                break;
            case RasterOp::CopyPen:
                break;
        }
    }
    m_painter.setCompositionMode(mode);

    if (p.pen.style == PenStyle::Null) {
        m_painter.setPen(Qt::NoPen);
    } else {
        QPen pen(ToQColor(p.pen.color));
        pen.setWidth(p.penPixels);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setStyle(p.pen.style == PenStyle::Dash  ? Qt::DashLine
                     : p.pen.style == PenStyle::Dot ? Qt::DotLine
                                                    : Qt::SolidLine);
        m_painter.setPen(pen);
    }
    if (p.brush.style == BrushStyle::Null)
        m_painter.setBrush(Qt::NoBrush);
    else
        m_painter.setBrush(ToQColor(p.brush.color));
}

void QPainterSurface::Draw(const Primitive& p) {
    Prepare(p);
    switch (p.kind) {
        case PrimitiveKind::Line:
            if (p.device.size() == 2 && p.pen.style != PenStyle::Null)
                m_painter.drawLine(QPoint(p.device[0].x, p.device[0].y),
                                   QPoint(p.device[1].x, p.device[1].y));
            break;
        case PrimitiveKind::Polyline: {
            if (p.pen.style == PenStyle::Null) break;
            QPolygon poly;
            poly.reserve(static_cast<qsizetype>(p.device.size()));
            for (Point q : p.device) poly << QPoint(q.x, q.y);
            m_painter.drawPolyline(poly);
            break;
        }
        case PrimitiveKind::Rectangle: {
            if (p.device.size() != 2) break;
            QRect r = ToQRect(p.device[0], p.device[1]);
            // The outline lies inside the rectangle; without one the inside is a pixel smaller.
            QRect inner(r.left(), r.top(), std::max(0, r.width() - 1), std::max(0, r.height() - 1));
            if (p.pen.style == PenStyle::Null) {
                if (p.brush.style != BrushStyle::Null) m_painter.fillRect(inner, m_painter.brush());
            } else {
                m_painter.drawRect(inner);
            }
            break;
        }
        case PrimitiveKind::FillRect:
            if (p.device.size() == 2 && p.brush.style != BrushStyle::Null)
                m_painter.fillRect(ToQRect(p.device[0], p.device[1]), ToQColor(p.brush.color));
            break;
        case PrimitiveKind::Text: {
            if (p.device.empty()) break;
            m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            if (p.bkMode == BkMode::Opaque)
                m_painter.fillRect(QRect(p.box.left, p.box.top, p.box.Width(), p.box.Height()),
                                   ToQColor(p.bkColor));
            m_painter.setFont(ToQFont(p.deviceFont));
            m_painter.setPen(ToQColor(p.textColor));
            m_painter.drawText(QPoint(p.device[0].x, p.device[0].y + p.ascent),
                               QString::fromStdString(p.text));
            break;
        }
        case PrimitiveKind::Scroll: {
            auto* image = dynamic_cast<QImage*>(m_painter.device());
            if (!image || p.box.Empty()) break;
            QRect src(p.box.left, p.box.top, p.box.Width(), p.box.Height());
            QImage moved = image->copy(src);
            m_painter.setClipRect(src);
            m_painter.setCompositionMode(QPainter::CompositionMode_Source);
            m_painter.drawImage(src.topLeft() + QPoint(p.dx, p.dy), moved);
            break;
        }
    }
}

}  // namespace zel::display
