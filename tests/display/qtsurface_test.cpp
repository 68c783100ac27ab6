#include "display/ui/qtsurface.h"
#include "display/devicecontext.h"
#include "display/ui/imagecanvas.h"

#include "common/qtapp.h"

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace zel::display {
namespace {

class QtSurface : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zel::testing::TestApp(); }
    QImage m_image{200, 100, QImage::Format_RGB32};
};

TEST_F(QtSurface, ArialIsDrawnWithLiberationSans) {
    QFontInfo info(ToQFont(DeviceFont{"Arial", 13, false, kWeightNormal, false}));
    EXPECT_EQ(info.family(), QString("Liberation Sans"));
}

TEST_F(QtSurface, MetricsAreThoseOfTheFace) {
    m_image.fill(Qt::white);
    QPainter painter(&m_image);
    QPainterSurface surface(painter);
    DeviceContext dc(&surface);
    dc.SelectFont(Font{"Arial", -83, kWeightBold, false});
    TextMetrics m = dc.GetTextMetrics();
    // Liberation Sans: ascent 1854 and descent 434 of 2048 units, within a pixel of hinting.
    EXPECT_NEAR(m.ascent, 75, 1);
    EXPECT_NEAR(m.descent, 18, 1);
    EXPECT_GT(m.aveCharWidth, 20);
    EXPECT_GT(m.maxCharWidth, m.aveCharWidth);
    EXPECT_GT(dc.GetTextExtent("KESTOVA").cx, 5 * m.aveCharWidth);
}

TEST_F(QtSurface, DrawsLinesRectanglesAndText) {
    m_image.fill(Qt::white);
    {
        QPainter painter(&m_image);
        QPainterSurface surface(painter);
        DeviceContext dc(&surface);
        dc.SelectPen(Pen{PenStyle::Solid, 0, Rgb(0, 0, 255)});
        dc.MoveTo(0, 10);
        dc.LineTo(100, 10);
        dc.SelectPen(NullPen());
        dc.SelectBrush(LightGrayBrush());
        dc.Rectangle(120, 0, 130, 10);
        dc.SetTextColor(Rgb(255, 0, 0));
        dc.SetBkMode(BkMode::Transparent);
        dc.SelectFont(Font{"Arial", -20, kWeightBold, false});
        dc.TextOut(10, 40, "MMMM");
    }
    EXPECT_EQ(m_image.pixelColor(50, 10), QColor(0, 0, 255));
    EXPECT_EQ(m_image.pixelColor(50, 11), QColor(Qt::white));
    EXPECT_EQ(m_image.pixelColor(125, 5), QColor(192, 192, 192));
    EXPECT_EQ(m_image.pixelColor(129, 5), QColor(Qt::white));  // null pen: a pixel smaller
    int red = 0;
    for (int y = 40; y < 65; ++y)
        for (int x = 10; x < 70; ++x)
            if (m_image.pixelColor(x, y).red() > 200 && m_image.pixelColor(x, y).green() < 80)
                ++red;
    EXPECT_GT(red, 50);
}

TEST_F(QtSurface, ExclusiveOrTwiceRestoresThePicture) {
    m_image.fill(QColor(10, 200, 30));
    QImage before = m_image.copy();
    {
        QPainter painter(&m_image);
        QPainterSurface surface(painter);
        DeviceContext dc(&surface);
        dc.SetRop2(RasterOp::XorPen);
        dc.SelectPen(NullPen());
        dc.SelectBrush(WhiteBrush());
        dc.Rectangle(20, 20, 60, 60);
        EXPECT_NE(m_image.pixelColor(30, 30), QColor(10, 200, 30));
        dc.Rectangle(20, 20, 60, 60);
    }
    EXPECT_EQ(m_image, before);
}

TEST_F(QtSurface, ScrollMovesPixelsOfAnImage) {
    m_image.fill(Qt::white);
    {
        QPainter painter(&m_image);
        QPainterSurface surface(painter);
        DeviceContext dc(&surface);
        dc.FillRect(Rect{10, 10, 20, 20}, BlackBrush());
        dc.ScrollRect(Rect{0, 0, 100, 100}, -5, 0);
    }
    EXPECT_EQ(m_image.pixelColor(6, 15), QColor(Qt::black));
    EXPECT_EQ(m_image.pixelColor(14, 15), QColor(Qt::black));
    EXPECT_EQ(m_image.pixelColor(16, 15), QColor(Qt::white));
}

TEST_F(QtSurface, ClipRestrictsDrawing) {
    m_image.fill(Qt::white);
    {
        QPainter painter(&m_image);
        QPainterSurface surface(painter);
        DeviceContext dc(&surface);
        dc.IntersectClipRect(0, 0, 50, 100);
        dc.FillRect(Rect{0, 0, 200, 100}, BlackBrush());
    }
    EXPECT_EQ(m_image.pixelColor(49, 50), QColor(Qt::black));
    EXPECT_EQ(m_image.pixelColor(50, 50), QColor(Qt::white));
}

}  // namespace
}  // namespace zel::display

namespace zel::display {
namespace {

TEST_F(QtSurface, CanvasKeepsItsContextAndTakesRubberBands) {
    ImageCanvas canvas;
    canvas.Resize(100, 80, kLightGray);
    canvas.Dc().SetViewportOrg(10, 10);  // own context: survives between paints
    canvas.Paint([](DeviceContext& dc) {
        dc.SelectPen(NullPen());
        dc.SelectBrush(WhiteBrush());
        dc.SetRop2(RasterOp::XorPen);
        dc.Rectangle(0, 0, 20, 20);
    });
    EXPECT_EQ(canvas.Image().pixelColor(15, 15), QColor(63, 63, 63));     // 192 xor 255
    canvas.Paint([](DeviceContext& dc) { dc.Rectangle(0, 0, 20, 20); });  // erased again
    EXPECT_EQ(canvas.Image().pixelColor(15, 15), QColor(192, 192, 192));
    EXPECT_EQ(canvas.Dc().ViewportOrg(), (Point{10, 10}));
    EXPECT_EQ(canvas.Dc().GetSurface(), nullptr);
}

}  // namespace
}  // namespace zel::display

namespace zel::display {
namespace {

// A window with its own context: the origins set once hold in every paint event.
class TraceLikeWidget : public QWidget {
public:
    TraceLikeWidget() {
        resize(200, 100);
        m_dc.SetViewportOrg(50, 40);
        m_dc.SetWindowOrg(100, 0);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(192, 192, 192));
        QPainterSurface surface(painter);
        m_dc.Attach(&surface);
        m_dc.SelectPen(Pen{PenStyle::Solid, 0, Rgb(0, 0, 255)});
        m_dc.MoveTo(100, 10);
        m_dc.LineTo(200, 10);
        m_dc.Attach(nullptr);
    }

private:
    DeviceContext m_dc;
};

TEST_F(QtSurface, WidgetPaintEventDrawsThroughItsOwnContext) {
    TraceLikeWidget w;
    QImage shot = w.grab().toImage();
    EXPECT_EQ(shot.pixelColor(60, 50), QColor(0, 0, 255));  // (110, 10) logical
    EXPECT_EQ(shot.pixelColor(60, 51), QColor(192, 192, 192));
    EXPECT_EQ(shot.pixelColor(40, 50), QColor(192, 192, 192));
}

}  // namespace
}  // namespace zel::display
