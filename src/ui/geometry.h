#pragma once
// Placing dialogs and windows: the Qt side of shell/layout.h.

#include "core/layout.h"

#include <QRect>

class QWidget;

namespace zel::ui {

inline QRect ToQRect(const core::Rect& r) {
    return QRect(r.x, r.y, r.width, r.height);
}
inline core::Rect FromQRect(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

// Centres a top-level dialog over reference (its frame on the screen), kept on the screen,
// without changing its size, stacking or activation. A null reference means the screen.
void CenterOnWindow(QWidget* reference, QWidget* dialog);

}  // namespace zel::ui
