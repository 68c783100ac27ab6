#pragma once
// The main window's client area and its child windows: captioned, movable, sizable windows
// inside it, each of a registered window class; and the registry of class names.

#include <QMdiArea>
#include <QPixmap>

#include <set>
#include <string>

class QMdiSubWindow;

namespace zel::ui {

// Window classes by name, process-wide as the platform's are.
class WindowClassRegistry {
public:
    bool Register(const std::string& name);    // false when it already exists
    bool Unregister(const std::string& name);  // false when it does not exist
    bool Exists(const std::string& name) const;
    void Clear() { m_names.clear(); }

private:
    std::set<std::string> m_names;
};
WindowClassRegistry& WindowClasses();

struct ChildWindowSpec {
    std::string className;                        // registered class; the window's object name
    std::string title;                            // UTF-8 caption
    int x = 0, y = 0, width = 300, height = 200;  // in the client area
    bool sizable = true;
    bool minimizeBox = true;
    bool maximizeBox = true;
    bool show = true;
};

class ClientArea : public QMdiArea {
    Q_OBJECT
public:
    explicit ClientArea(QWidget* parent = nullptr);

    // The picture drawn unscaled, centred, cut by the area; null draws nothing.
    void SetBackground(const QPixmap& picture);
    const QPixmap& Background() const { return m_background; }
    // Left-top corner of the background picture in the area.
    QPoint BackgroundOrigin() const;

    // A child window holding content (owned by it).
    QMdiSubWindow* CreateChild(const ChildWindowSpec& desc, QWidget* content);

    // The visible child windows in creation order, at most 50.
    QList<QMdiSubWindow*> VisibleChildren() const;

    // Brings child to the top and makes it the active one: 4 when it had to come to the top,
    // otherwise 1.
    int ActivateChild(QMdiSubWindow* child);

signals:
    void Resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPixmap m_background;
};

}  // namespace zel::ui
