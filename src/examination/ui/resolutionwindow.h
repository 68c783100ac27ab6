#pragma once
// The resolution window of an eye calibration (class "resolcalib", "Résolution du
// calibrage"): the smoothed signal of the calibrated axis in yellow over the whole client
// area, the plateaus found in green, and the two levels as inverted full-width lines that the
// operator drags with the mouse.

#include "display/ui/imagecanvas.h"
#include "stimulation/calibresolution.h"

#include <QWidget>

namespace zel::examination {
class EyeCalibrationRun;
}

namespace zel::examination::ui {

inline constexpr const char* kResolutionClass = "resolcalib";
inline constexpr const char* kResolutionTitle = "Résolution du calibrage";

class ResolutionWindow : public QWidget {
    Q_OBJECT
public:
    explicit ResolutionWindow(EyeCalibrationRun& run, QWidget* parent = nullptr);

    const QImage& Picture() const { return m_canvas.Image(); }
    // Where a level is drawn in the window, and the level of a window line.
    int WindowY(int level) const;
    int LevelAt(int windowY) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Draw();
    void Map(display::DeviceContext& dc) const;
    // The two lines in inverting mode: drawn again at the same place they vanish.
    void InvertLines(int level1, int level2);

    EyeCalibrationRun& m_run;
    display::ImageCanvas m_canvas;
    stimulation::LevelDrag m_drag;
    bool m_dragging = false;
    int m_shown1 = 0, m_shown2 = 0;
};

}  // namespace zel::examination::ui
