#pragma once
// The live trace window ("TRACE"): the published pupil position swept across the plot while
// the acquisition runs. Painting is deferred to the user-interface thread: the acquisition
// thread only asks for it (Invalidate), as it may not draw.

#include "display/ui/imagecanvas.h"
#include "video/tracepainter.h"

#include <QTimer>
#include <QWidget>

#include <atomic>

namespace zel::video::ui {

class TraceWindow : public QWidget {
    Q_OBJECT
public:
    TraceWindow(int boxWidth, int boxHeight, QWidget* parent = nullptr);
    // Any thread: one repaint is queued however often it is asked for before it runs.
    void Invalidate();
    const QImage& Picture() const { return m_canvas.Image(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Draw();
    void Poll();

    int m_boxWidth, m_boxHeight;
    display::ImageCanvas m_canvas;
    TracePainter m_painter;
    std::atomic<bool> m_pending{false};
    QTimer m_timer;
};

}  // namespace zel::video::ui
