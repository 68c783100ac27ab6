#pragma once
// The report and plot windows of the results: a client area painted through our device
// context by the examination, a gray (report) or light gray (plot) background, and the first
// popup of the window's menu resource at the cursor on a right click.

#include "display/devicecontext.h"
#include "ui/menu.h"

#include <QImage>
#include <QWidget>

#include <memory>

class QMenuBar;

namespace zel::results::ui {

class ReportWindow : public QWidget {
    Q_OBJECT
public:
    enum class Background { Gray, LightGray };
    ReportWindow(const zel::ui::MenuTemplate& menu, Background background,
                 QWidget* parent = nullptr);
    ~ReportWindow() override;

    zel::ui::MenuBar& Menu() const { return *m_menu; }
    QMenu* PopupMenu() const;
    // The client area as painted, in a picture (tests, screenshots).
    QImage Picture();

protected:
    virtual void Draw(display::DeviceContext& dc) = 0;
    virtual void OnWindowCommand(std::uint32_t id) = 0;

    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void PaintOn(QPaintDevice* device);

    Background m_background;
    QMenuBar* m_menuBar = nullptr;
    std::unique_ptr<zel::ui::MenuBar> m_menu;
};

}  // namespace zel::results::ui
