#pragma once
// The live image window ("ACQVIEW", titled "Control"): the tracking box at half width and
// field height, and in eye-trace mode the tracker's overlay pixels on it.

#include "video/tracker.h"
#include "video/videosettings.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <mutex>

namespace zel::video::ui {

class ControlWindow : public QWidget, public OverlaySink {
    Q_OBJECT
public:
    explicit ControlWindow(const VideoSettings& box, QWidget* parent = nullptr);
    // Live image thread: copies the box out of a 768 x 288 field and asks for a repaint.
    void ShowField(const std::uint8_t* field);
    // Acquisition thread, eye-trace mode.
    void SetPixel(int x, int y, std::uint32_t rgb) override;
    QImage Picture() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_left, m_top, m_width, m_height;  // box in the field: column, field line, size
    mutable std::mutex m_mutex;
    QImage m_live;     // grey palette, box width / 2 x box height / 2
    QImage m_overlay;  // overlay pixels of the fields tracked before the picture shown
    QImage m_drawing;  // overlay pixels being drawn by the tracker
    std::atomic<bool> m_pending{false};
    QTimer m_timer;
};

}  // namespace zel::video::ui
