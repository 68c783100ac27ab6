#pragma once
// The trace window every examination's results share: the analysed signal drawn through our
// device context with zoom, scroll, time ruler and scale bar; compute zones dragged with the
// mouse, the plot scrolling by itself past its edges; and, in nystagmus windows, beats drawn
// by hand, deleted, rejected and retained with the control key. An examination derives its
// window from it and gives the overlays and what an edit recomputes.

#include "display/devicecontext.h"
#include "results/editing.h"
#include "results/resultset.h"
#include "results/traceview.h"
#include "ui/menu.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QMenuBar;
class QScrollBar;

namespace zel::nystagmus {
struct NystagmusList;
}

namespace zel::results::ui {

// A window the automation can press, drag and release in at data positions (sample index,
// tracker units), mapped through the window's own zooms and scroll positions.
class DataPositionTarget {
public:
    virtual ~DataPositionTarget() = default;
    // The client pixel of a data position; may lie outside the plot.
    virtual QPoint ClientPointOfData(double sample, double value) const = 0;
    // Whether that pixel lies in the plot, where a press starts something.
    virtual bool InPlot(QPoint client) const = 0;
};

// The zoom items of every trace window's menu: "Zoom Temps", "Zoom Position", "Ajuster" and
// "Zoom", in that order, for an examination's menu resource.
std::vector<zel::ui::MenuItemTemplate> ZoomMenuItems();

inline constexpr int kAutoScrollMs = 70;
inline constexpr int kCaloricAutoScrollMs = 80;

struct TraceWindowOptions {
    int autoScrollMs = kAutoScrollMs;
    bool editsBeats = false;     // a nystagmus window: beats drawn, toggled and deleted
    bool beepOffSignal = false;  // the pendular window beeps at a beat off the trace
    std::string unit = "°";
};

class TraceWindow : public QWidget, public DataPositionTarget {
    Q_OBJECT
public:
    // The result set and its beats (null where the examination has none) outlive the window.
    TraceWindow(ResultSet& set, nystagmus::NystagmusList* beats, const zel::ui::MenuTemplate& menu,
                TraceWindowOptions options, QWidget* parent = nullptr);
    ~TraceWindow() override;

    ResultSet& Set() const { return m_set; }
    const TraceView& View() const { return m_view; }
    TraceSource Source() const;

    // A zoom (kFit fits), then the resize handling: scroll positions 0, repaint.
    void SetTimeZoom(int zoom);
    void SetPositionZoom(int zoom);
    // The display trace again (after the signal or the factor changed), same zooms.
    void Rebuild();
    // Scrolls to a position (clamped); both scroll bars follow.
    void ScrollHorizontal(int position);
    void ScrollVertical(int position);

    // A command of the window's menu: zooms here, the others to OnWindowCommand.
    void Command(std::uint32_t id);
    zel::ui::MenuBar& Menu() const { return *m_menu; }
    QMenu* PopupMenu() const;

    // The auto-scroll timer of a zone drag; tests tick it by hand.
    QTimer& AutoScrollTimer() { return m_autoScroll; }
    void AutoScrollTick();

    // The client area without the scroll bars.
    QSize ClientSize() const;
    QScrollBar* HorizontalBar() const { return m_hbar; }
    QScrollBar* VerticalBar() const { return m_vbar; }

    QPoint ClientPointOfData(double sample, double value) const override;
    bool InPlot(QPoint client) const override;

    // What is on the screen, in a picture of the client area (tests, screenshots).
    QImage Picture();
    // Paints the client area on a context (the window's own mapping is used and kept).
    void PaintClient(display::DeviceContext& dc, const display::Rect& repaint);

protected:
    // The examination's beats, events and marks, in display units.
    virtual void DrawOverlays(display::DeviceContext& dc) { (void)dc; }
    // After a zone drag or removal: apply the zones, recompute, repaint what depends on them.
    virtual void ZonesChanged() { update(); }
    // After a beat was drawn, deleted, rejected or retained.
    virtual void BeatsChanged() { update(); }
    // Menu commands other than the zooms ("Paramètres", "Imprimer", "Tolérance", ...).
    // "Enlever Zones" empties the zone list and "Aide" opens the help unless overridden.
    virtual void OnWindowCommand(std::uint32_t id);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Resized();
    void UpdateBars();
    void BarMoved();
    QPoint Confined(QPoint client) const;
    void DragTo(QPoint client);
    void EndSelection();
    void EndDrawing(QPoint client);
    void DrawRubberBand(display::DeviceContext& dc);

    ResultSet& m_set;
    nystagmus::NystagmusList* m_beats;
    TraceWindowOptions m_options;
    TraceView m_view;
    display::DeviceContext m_dc;  // own context: the mapping persists between paints
    QMenuBar* m_menuBar = nullptr;
    std::unique_ptr<zel::ui::MenuBar> m_menu;
    QScrollBar* m_hbar = nullptr;
    QScrollBar* m_vbar = nullptr;
    bool m_settingBars = false;
    QTimer m_autoScroll;
    ZoneSelection m_selection;
    display::Point m_lineStart, m_lineEnd;  // display units
    QPoint m_lastCursor;                    // client pixels, for the timer
};

}  // namespace zel::results::ui
