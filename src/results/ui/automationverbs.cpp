#include "results/ui/automationverbs.h"

#include "core/appstate.h"
#include "results/ui/tracewindow.h"
#include "ui/automation.h"

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace zel::results::ui {

namespace {

struct DataArgs {
    QString title;
    double x = 0.0, y = 0.0;
};

bool ParseArgs(const QStringList& args, DataArgs& out) {
    if (args.size() < 3) return false;
    bool okX = false, okY = false;
    out.y = args.at(args.size() - 1).toDouble(&okY);
    out.x = args.at(args.size() - 2).toDouble(&okX);
    out.title = args.mid(0, args.size() - 2).join(' ');
    return okX && okY && !out.title.isEmpty();
}

QWidget* TargetWindow(const QString& title) {
    QWidget* w = zel::ui::Automation::FindWindowTitled(title, true);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return sub->widget();
    return w;
}

void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
          Qt::KeyboardModifiers modifiers) {
    const QPointF local(at);
    QMouseEvent event(type, local, w->mapToGlobal(local), button, held, modifiers);
    QCoreApplication::sendEvent(w, &event);
}

enum class Action { Press, Drag, Release, CtrlClick };

zel::ui::AutomationVerb Verb(const char* name, Action action) {
    return [name, action](const QStringList& args, std::string* error) {
        DataArgs a;
        if (!ParseArgs(args, a)) {
            *error = std::string(name) + " needs a window title and X Y";
            return false;
        }
        QWidget* w = TargetWindow(a.title);
        auto* target = dynamic_cast<DataPositionTarget*>(w);
        if (!target) return false;  // not there yet: asked again until the time limit
        const QPoint at = target->ClientPointOfData(a.x, a.y);
        if ((action == Action::Press || action == Action::CtrlClick) && !target->InPlot(at)) {
            *error = std::string(name) + ": the position is not in the plot";
            return false;
        }
        // Sent from the event loop, as a user's click arrives, so that a modal dialog opened
        // by it does not hold the script.
        QPointer<QWidget> guard(w);
        QTimer::singleShot(0, w, [guard, action, at] {
            if (!guard) return;
            switch (action) {
                case Action::Press:
                    Send(guard, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
                    break;
                case Action::Drag:
                    Send(guard, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
                    break;
                case Action::Release:
                    Send(guard, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
                    if (guard)
                        Send(guard, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton,
                             Qt::NoModifier);
                    break;
                case Action::CtrlClick:
                    Send(guard, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton,
                         Qt::ControlModifier);
                    if (guard)
                        Send(guard, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton,
                             Qt::ControlModifier);
                    break;
            }
        });
        return true;
    };
}

}  // namespace

void AddDataMouseVerbs(zel::ui::Automation& automation) {
    automation.AddVerb("data-press", Verb("data-press", Action::Press));
    automation.AddVerb("data-drag", Verb("data-drag", Action::Drag));
    automation.AddVerb("data-release", Verb("data-release", Action::Release));
    automation.AddVerb("data-ctrl-click", Verb("data-ctrl-click", Action::CtrlClick));
    automation.AddVerb("wait-recorded", [](const QStringList&, std::string*) {
        return !core::AnyFlag(core::RecordingInProgress | core::AcquisitionRunning);
    });
}

}  // namespace zel::results::ui
