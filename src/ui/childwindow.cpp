#include "ui/childwindow.h"

#include "core/layout.h"
#include "ui/application.h"

#include <QMdiSubWindow>
#include <QPainter>

namespace zel::ui {

bool WindowClassRegistry::Register(const std::string& name) {
    return m_names.insert(name).second;
}
bool WindowClassRegistry::Unregister(const std::string& name) {
    return m_names.erase(name) > 0;
}
bool WindowClassRegistry::Exists(const std::string& name) const {
    return m_names.count(name) > 0;
}

WindowClassRegistry& WindowClasses() {
    static WindowClassRegistry registry;
    return registry;
}

ClientArea::ClientArea(QWidget* parent) : QMdiArea(parent) {
    setObjectName("MDICLIENT");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackground(Qt::white);
}

void ClientArea::SetBackground(const QPixmap& picture) {
    m_background = picture;
    viewport()->update();
}

QPoint ClientArea::BackgroundOrigin() const {
    QSize c = viewport()->size();
    return QPoint((c.width() - m_background.width()) / 2, (c.height() - m_background.height()) / 2);
}

void ClientArea::paintEvent(QPaintEvent* event) {
    QMdiArea::paintEvent(event);
    if (m_background.isNull()) return;
    QPainter p(viewport());
    p.drawPixmap(BackgroundOrigin(), m_background);
}

void ClientArea::resizeEvent(QResizeEvent* event) {
    QMdiArea::resizeEvent(event);
    emit Resized();
}

QMdiSubWindow* ClientArea::CreateChild(const ChildWindowSpec& desc, QWidget* content) {
    auto* sub = new QMdiSubWindow;
    sub->setObjectName(QString::fromStdString(desc.className));
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWidget(content);
    Qt::WindowFlags f = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    if (desc.minimizeBox) f |= Qt::WindowMinimizeButtonHint;
    if (desc.maximizeBox) f |= Qt::WindowMaximizeButtonHint;
    f |= Qt::WindowCloseButtonHint;
    addSubWindow(sub, f);
    sub->setWindowTitle(QString::fromStdString(desc.title));
    // Child windows otherwise draw the toolkit's own icon in their caption.
    if (QIcon icon = ApplicationIcon(); !icon.isNull()) sub->setWindowIcon(icon);
    if (!desc.sizable) sub->setFixedSize(desc.width, desc.height);
    sub->setGeometry(desc.x, desc.y, desc.width, desc.height);
    if (desc.show) sub->show();
    return sub;
}

QList<QMdiSubWindow*> ClientArea::VisibleChildren() const {
    QList<QMdiSubWindow*> out;
    for (QMdiSubWindow* s : subWindowList(QMdiArea::CreationOrder)) {
        if (!s->isVisible()) continue;
        out.push_back(s);
        if (out.size() >= core::kMaxArrangedChildren) break;
    }
    return out;
}

int ClientArea::ActivateChild(QMdiSubWindow* child) {
    if (!child) return 1;
    QList<QMdiSubWindow*> order = subWindowList(QMdiArea::StackingOrder);
    bool onTop = !order.isEmpty() && order.last() == child;
    if (!onTop) child->raise();
    setActiveSubWindow(child);
    return onTop ? 1 : 4;
}

}  // namespace zel::ui
