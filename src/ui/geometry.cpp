#include "ui/geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace zel::ui {

void CenterOnWindow(QWidget* reference, QWidget* dialog) {
    if (!dialog) return;
    QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1280, 1024);
    QRect ref = reference ? reference->frameGeometry() : screenRect;
    if (reference && !reference->isWindow())
        ref = QRect(reference->mapToGlobal(QPoint(0, 0)), reference->size());
    QSize size = dialog->frameGeometry().size();
    if (!dialog->isVisible() || size.isEmpty()) size = dialog->size();
    core::Rect r = core::CenterOnWindowRect(FromQRect(ref), size.width(), size.height(),
                                            screenRect.width(), screenRect.height());
    dialog->move(r.x, r.y);
}

}  // namespace zel::ui
