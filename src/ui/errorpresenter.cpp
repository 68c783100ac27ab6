#include "ui/errorpresenter.h"

#include "ui/msgbox.h"

#include <QApplication>
#include <QThread>

namespace zel::ui {

int ShowReportBox(QWidget* owner, const core::ErrorReport& report) {
    unsigned icon = MbIconInformation;
    if (report.icon == core::ReportIcon::Stop)
        icon = MbIconStop;
    else if (report.icon == core::ReportIcon::Exclamation)
        icon = MbIconExclamation;
    return MessageBox(owner, report.text, report.caption, MbOk | icon | MbSetForeground);
}

void GuiErrorPresenter::Present(const core::ErrorReport& report) {
    QCoreApplication* app = QCoreApplication::instance();
    if (m_detached || !qobject_cast<QApplication*>(app)) {
        m_fallback.Present(report);
        return;
    }
    if (QThread::currentThread() == app->thread()) {
        ShowReportBox(m_owner.data(), report);
        return;
    }
    // The calling thread waits until the user has closed the box on the main thread.
    QMetaObject::invokeMethod(
        app, [this, &report] { ShowReportBox(m_owner.data(), report); },
        Qt::BlockingQueuedConnection);
}

}  // namespace zel::ui
