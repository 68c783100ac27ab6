#include "ui/errorpresenter.h"

#include "ui/msgbox.h"

#include <QApplication>
#include <QThread>

#include <mutex>

namespace zel::ui {

namespace {
// The blocking queued call orders the report's hand-over both ways, through Qt's own
// synchronisation, which the thread sanitizer cannot see; passing this lock (never held while
// the box shows) states the same order where it can.
std::mutex g_handover;
void PassHandover() {
    std::lock_guard<std::mutex> pass(g_handover);
}
}  // namespace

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
    PassHandover();
    QMetaObject::invokeMethod(
        app,
        [this, &report] {
            PassHandover();
            ShowReportBox(m_owner.data(), report);
            PassHandover();
        },
        Qt::BlockingQueuedConnection);
    PassHandover();
}

}  // namespace zel::ui
