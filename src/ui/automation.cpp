#include "ui/automation.h"

#include "core/commandids.h"
#include "ui/dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace zel::ui {
namespace {

// A command by its name ("CreatePatient") or its number.
std::uint32_t CommandWord(const QString& text, bool* ok) {
    if (const auto id = core::CommandByName(text.toStdString())) {
        *ok = true;
        return *id;
    }
    return text.toUInt(ok);
}

std::string Quoted(const QString& text) {
    std::string out = "\"";
    for (QChar ch : text) {
        if (ch == '\n')
            out += "\\n";
        else if (ch == '\r')
            out += "\\r";
        else if (ch == '"')
            out += "\\\"";
        else if (ch == '\\')
            out += "\\\\";
        else
            out += QString(ch).toStdString();
    }
    return out + "\"";
}

long long NowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

QMessageBox::StandardButton StandardButtonNamed(const QString& name) {
    QString which = name.toUpper();
    return which == "OK"       ? QMessageBox::Ok
           : which == "YES"    ? QMessageBox::Yes
           : which == "NO"     ? QMessageBox::No
           : which == "CANCEL" ? QMessageBox::Cancel
                               : QMessageBox::NoButton;
}

int ButtonCode(QMessageBox* box) {
    QAbstractButton* b = box->clickedButton();
    if (!b) return 0;
    switch (box->standardButton(b)) {
        case QMessageBox::Ok:
            return IdOk;
        case QMessageBox::Cancel:
            return IdCancel;
        case QMessageBox::Yes:
            return IdYes;
        case QMessageBox::No:
            return IdNo;
        default:
            return 0;
    }
}

bool IsPlainWindow(QWidget* w) {
    if (qobject_cast<QMdiSubWindow*>(w)) return true;
    if (!w->isWindow()) return false;
    Qt::WindowType t = w->windowType();
    return t == Qt::Window || t == Qt::Dialog;
}

}  // namespace

WindowLog::WindowLog(std::ostream& out, QObject* parent) : QObject(parent), m_out(out) {
    if (qApp) qApp->installEventFilter(this);
}

WindowLog::~WindowLog() {
    if (qApp) qApp->removeEventFilter(this);
}

void WindowLog::Line(const std::string& line) {
    m_out << line << '\n';
    m_out.flush();
}

bool WindowLog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !IsPlainWindow(w)) return false;
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
        if (event->type() == QEvent::Show)
            Line("msgbox " + Quoted(box->windowTitle()) + " " + Quoted(box->text()));
        else
            Line("msgbox-closed " + Quoted(box->windowTitle()) + " " +
                 std::to_string(ButtonCode(box)));
        return false;
    }
    if (event->type() != QEvent::Show) return false;
    if (auto* d = qobject_cast<Dialog*>(w)) {
        Line("dialog " + d->Name() + " " + Quoted(d->windowTitle()));
        return false;
    }
    if (qobject_cast<QDialog*>(w)) {
        Line("dialog " + w->objectName().toStdString() + " " + Quoted(w->windowTitle()));
        return false;
    }
    Line("window " + Quoted(w->windowTitle()));
    return false;
}

Automation::Automation(AutomationHost host, std::ostream& log, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_log(log, this) {
    m_timer = new QTimer(this);
    m_timer->setInterval(20);
    connect(m_timer, &QTimer::timeout, this, &Automation::Tick);
}

Automation::~Automation() = default;

bool Automation::LoadFile(const std::string& path, std::string* error) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::vector<std::string> lines;
    for (const QByteArray& l : f.readAll().split('\n')) lines.push_back(l.toStdString());
    SetScript(lines);
    return true;
}

void Automation::SetScript(const std::vector<std::string>& lines) {
    m_lines = lines;
    m_next = 0;
    m_finished = m_failed = false;
    m_failure.clear();
}

void Automation::Start() {
    m_timer->start();
    QTimer::singleShot(0, this, &Automation::Tick);
}

void Automation::RunUntilFinished() {
    if (m_finished) return;
    QEventLoop loop;
    connect(this, &Automation::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

Dialog* Automation::CurrentDialog() const {
    return m_dialog.data();
}

void Automation::Post(std::function<void()> action) {
    m_actionPosted = true;
    m_actionStarted = false;
    QTimer::singleShot(0, this, [this, action = std::move(action)] {
        m_actionStarted = true;
        action();
    });
}

void Automation::Fail(const std::string& why) {
    if (m_finished) return;
    m_failed = true;
    m_finished = true;
    m_failure = "line " + std::to_string(m_next + 1) + ": " + why;
    m_timer->stop();
    m_log.Line("automation: " + m_failure);
    emit finished(false);
    if (m_host.quit) m_host.quit(1);
    CloseModalDialogs(200);
}

// A failed script must not leave a modal dialog holding the event loop its caller waits in:
// close modal dialogs, one nested level at a time, for a short while after the failure (an
// action the script posted may still be opening one), and never beyond this automation's life.
void Automation::CloseModalDialogs(int roundsLeft) {
    if (roundsLeft <= 0) return;
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
    QTimer::singleShot(10, this, [this, roundsLeft] { CloseModalDialogs(roundsLeft - 1); });
}

void Automation::Done() {
    if (m_finished) return;
    m_finished = true;
    m_timer->stop();
    emit finished(true);
}

void Automation::AnswerStandingBoxes() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible() || box->property("zelAnswered").toBool()) continue;
        for (const auto& [caption, button] : m_autoAnswers) {
            if (box->windowTitle() != caption) continue;
            QAbstractButton* b = box->button(StandardButtonNamed(button));
            if (!b) continue;
            box->setProperty("zelAnswered", true);
            QPointer<QAbstractButton> guard(b);
            QTimer::singleShot(0, this, [guard] {
                if (guard) guard->click();
            });
            break;
        }
    }
}

void Automation::Tick() {
    if (m_finished || m_inTick) return;
    m_inTick = true;
    AnswerStandingBoxes();
    while (!m_finished && m_next < m_lines.size()) {
        if (m_actionPosted && !m_actionStarted) break;
        m_actionPosted = false;
        QString line = QString::fromStdString(m_lines[m_next]).trimmed();
        if (line.isEmpty() || line.startsWith('#')) {
            ++m_next;
            continue;
        }
        long long now = NowMs();
        if (m_lineStartMs < 0) m_lineStartMs = now;
        std::string error;
        QString raw = QString::fromStdString(m_lines[m_next]);
        while (raw.endsWith('\r') || raw.endsWith('\n')) raw.chop(1);
        bool done = Step(raw, &error);
        if (m_finished) break;
        if (!error.empty()) {
            Fail(error);
            break;
        }
        if (!done) {
            bool sleeping = line.startsWith("sleep ");
            if (!sleeping && now - m_lineStartMs > m_limitMs)
                Fail("timed out: " + line.toStdString());
            break;
        }
        ++m_next;
        m_lineStartMs = -1;
    }
    if (!m_finished && m_next >= m_lines.size() && !(m_actionPosted && !m_actionStarted)) Done();
    m_inTick = false;
}

bool Automation::Step(const QString& raw, std::string* error) {
    const QString line = raw.trimmed();
    QString verb = line.section(' ', 0, 0);
    QString rest = line.section(' ', 1).trimmed();
    QStringList words = rest.split(' ', Qt::SkipEmptyParts);
    auto needId = [&](int& id) {
        bool ok = false;
        id = words.value(0).toInt(&ok);
        if (!ok) *error = "bad control identifier in: " + line.toStdString();
        return ok;
    };
    auto textAfterId = [&] { return rest.section(' ', 1).trimmed().toStdString(); };
    auto needDialog = [&]() -> Dialog* {
        Dialog* d = m_dialog.data();
        if (!d || !d->isVisible()) *error = "no open dialog for: " + line.toStdString();
        return d && d->isVisible() ? d : nullptr;
    };
    auto act = [this, line](Dialog* d, std::function<bool(Dialog&)> fn) {
        QPointer<Dialog> guard(d);
        Post([this, guard, fn, line] {
            if (!guard)
                Fail("the dialog closed before: " + line.toStdString());
            else if (!fn(*guard))
                Fail("the control refused: " + line.toStdString());
        });
    };

    if (verb == "command") {
        bool ok = false;
        const std::uint32_t word = CommandWord(rest, &ok);
        if (!ok) {
            *error = "bad command identifier: " + rest.toStdString();
            return false;
        }
        Post([this, word] {
            if (m_host.sendCommand) m_host.sendCommand(word);
        });
        return true;
    }
    if (verb == "menu") {
        bool ok = false;
        const int id = static_cast<int>(CommandWord(rest, &ok));
        if (!ok || !m_host.pickMenu) {
            *error = "cannot pick menu item: " + rest.toStdString();
            return false;
        }
        Post([this, id, line] {
            if (!m_host.pickMenu(id))
                Fail("the menu item is absent or grey: " + line.toStdString());
        });
        return true;
    }
    if (verb == "dialog") {
        Dialog* d = FindDialog(rest);
        if (!d) return false;
        m_dialog = d;
        return true;
    }
    if (verb == "set" || verb == "check" || verb == "select" || verb == "slider" ||
        verb == "press") {
        int id = 0;
        if (!needId(id)) return false;
        Dialog* d = needDialog();
        if (!d) return false;
        if (!d->HasItem(id) && !(verb == "press" && (id == IdOk || id == IdCancel))) {
            *error = "the dialog " + d->Name() + " has no control " + std::to_string(id);
            return false;
        }
        if (verb == "set") {
            std::string text = textAfterId();
            act(d, [id, text](Dialog& dd) { return dd.UserSetText(id, text); });
        } else if (verb == "check") {
            bool on = words.value(1) == "1";
            act(d, [id, on](Dialog& dd) { return dd.UserCheck(id, on); });
        } else if (verb == "select") {
            // The line's text exactly, its trailing blanks too: after the identifier and one
            // blank, to the end of the line (patient lines end with two blanks).
            const QString fromVerb = raw.mid(raw.indexOf(verb) + verb.size());
            const QString afterBlanks = fromVerb.mid(fromVerb.indexOf(words.value(0)));
            std::string text = afterBlanks.mid(words.value(0).size() + 1).toStdString();
            act(d, [id, text](Dialog& dd) { return dd.UserSelect(id, text); });
        } else if (verb == "slider") {
            int v = words.value(1).toInt();
            act(d, [id, v](Dialog& dd) { return dd.UserSlider(id, v); });
        } else {
            act(d, [id](Dialog& dd) { return dd.UserPress(id); });
        }
        return true;
    }
    if (verb == "msgbox") {
        auto* box = qobject_cast<QMessageBox*>(FindMessageBox());
        if (!box) return false;
        QMessageBox::StandardButton sb = StandardButtonNamed(rest);
        QAbstractButton* b = sb == QMessageBox::NoButton ? nullptr : box->button(sb);
        if (!b) {
            *error = "the message box has no button " + rest.toStdString();
            return false;
        }
        QPointer<QAbstractButton> guard(b);
        Post([guard] {
            if (guard) guard->click();
        });
        return true;
    }
    if (verb == "time-limit") {
        bool ok = false;
        const int ms = rest.toInt(&ok);
        if (!ok || ms <= 0) {
            *error = "time-limit needs a number of milliseconds above 0";
            return false;
        }
        m_limitMs = ms;
        return true;
    }
    if (verb == "auto-msgbox") {
        QString button = words.value(words.size() - 1);
        QString caption = rest.left(rest.size() - button.size()).trimmed();
        if (words.size() < 2 || StandardButtonNamed(button) == QMessageBox::NoButton) {
            *error = "auto-msgbox needs a caption and OK, YES, NO or CANCEL";
            return false;
        }
        m_autoAnswers.push_back({caption, button});
        return true;
    }
    if (verb == "wait-title") return FindWindowTitled(rest, false) != nullptr;
    if (verb == "wait-window") return FindWindowTitled(rest, true) != nullptr;
    if (verb == "sleep") return NowMs() - m_lineStartMs >= rest.toLongLong();
    if (verb == "screenshot") {
        if (words.isEmpty()) {
            *error = "screenshot needs a file name";
            return false;
        }
        QString file = words.last();
        QString title = rest.left(rest.size() - file.size()).trimmed();
        QWidget* target = nullptr;
        if (title.isEmpty())
            target = m_host.mainWindow ? m_host.mainWindow() : nullptr;
        else
            target = FindWindowTitled(title, true);
        if (!target) return false;
        if (!SaveScreenshot(target, file, title.isEmpty()))
            *error = "cannot write " + file.toStdString();
        else
            m_log.Line("screenshot " + Quoted(file));
        return true;
    }
    if (verb == "mouse-press" || verb == "mouse-drag" || verb == "mouse-release")
        return MouseStep(verb, rest, error);
    if (verb == "report" || verb == "wait-report") return ReportStep(verb, rest, error);
    if (verb == "quit") {
        m_finished = true;
        m_timer->stop();
        emit finished(true);
        if (m_host.quit) m_host.quit(0);
        return true;
    }
    auto it = m_verbs.find(verb.toStdString());
    if (it != m_verbs.end()) return it->second(words, error);
    *error = "unknown verb: " + verb.toStdString();
    return false;
}

// The title is everything before the two coordinates, which are in the content's own pixels.
bool Automation::MouseStep(const QString& verb, const QString& rest, std::string* error) {
    QString head = rest.trimmed();
    auto takeLast = [&head](bool* ok) {
        const int space = head.lastIndexOf(' ');
        const int value = head.mid(space + 1).toInt(ok);
        head = space < 0 ? QString() : head.left(space).trimmed();
        return value;
    };
    bool okX = false, okY = false;
    const int y = takeLast(&okY);
    const int x = takeLast(&okX);
    const QString title = head;
    if (title.isEmpty() || !okX || !okY) {
        *error = verb.toStdString() + " needs a window title and X Y";
        return false;
    }
    QWidget* target = ContentOfWindowTitled(title);
    if (!target) return false;
    QPointer<QWidget> guard(target);
    const QEvent::Type type = verb == "mouse-press"  ? QEvent::MouseButtonPress
                              : verb == "mouse-drag" ? QEvent::MouseMove
                                                     : QEvent::MouseButtonRelease;
    m_log.Line(verb.toStdString() + " " + Quoted(title) + " " + std::to_string(x) + " " +
               std::to_string(y));
    Post([guard, type, x, y] {
        if (!guard) return;
        const QPointF local(x, y);
        const QPointF global = guard->mapToGlobal(local);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent event(type, local, global, button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(guard, &event);
    });
    return true;
}

bool Automation::ReportStep(const QString& verb, const QString& rest, std::string* error) {
    QString title = rest, text;
    if (verb == "wait-report") {
        const int bar = rest.indexOf('|');
        if (bar < 0) {
            *error = "wait-report needs TITLE | TEXT";
            return false;
        }
        title = rest.left(bar).trimmed();
        text = rest.mid(bar + 1).trimmed();
    }
    auto* source = dynamic_cast<ReportLinesSource*>(ContentOfWindowTitled(title));
    if (!source) return false;
    const QStringList lines = source->ReportLines();
    if (verb == "report") {
        for (const QString& line : lines)
            m_log.Line("report " + Quoted(title) + " " + Quoted(line));
        return true;
    }
    for (const QString& line : lines)
        if (line.contains(text)) {
            m_log.Line("report " + Quoted(title) + " " + Quoted(line));
            return true;
        }
    return false;
}

QWidget* Automation::ContentOfWindowTitled(const QString& title) {
    QWidget* w = FindWindowTitled(title, true);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return sub->widget();
    return w;
}

std::vector<QWidget*> Automation::VisibleWindows() {
    std::vector<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !IsPlainWindow(w)) continue;
        out.push_back(w);
        for (QMdiSubWindow* s : w->findChildren<QMdiSubWindow*>())
            if (s->isVisible()) out.push_back(s);
    }
    return out;
}

QWidget* Automation::FindWindowTitled(const QString& title, bool exact) {
    for (QWidget* w : VisibleWindows()) {
        QString t = w->windowTitle();
        if (exact ? t == title : t.contains(title)) return w;
    }
    return nullptr;
}

Dialog* Automation::FindDialog(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<Dialog*>(w);
        if (d && d->isVisible() && d->objectName() == name) return d;
    }
    return nullptr;
}

QWidget* Automation::FindMessageBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) && w->isVisible()) return w;
    return nullptr;
}

bool Automation::SaveScreenshot(QWidget* window, const QString& file, bool withDialogs) {
    QPixmap shot = window->grab();
    if (withDialogs) {
        QPainter p(&shot);
        const QPoint origin = window->mapToGlobal(QPoint(0, 0));
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w == window || !w->isVisible() || !qobject_cast<QDialog*>(w)) continue;
            QPixmap d = w->grab();
            QPoint at = w->mapToGlobal(QPoint(0, 0)) - origin;
            // A plain caption bar, as the window manager would draw it.
            const int bar = 22;
            QRect caption(at.x() - 1, at.y() - bar, d.width() + 2, bar);
            p.fillRect(caption, QColor(0x2b, 0x4a, 0x7a));
            p.setPen(Qt::white);
            p.drawText(caption.adjusted(6, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       w->windowTitle());
            p.drawPixmap(at, d);
            p.setPen(QColor(0x2b, 0x4a, 0x7a));
            p.drawRect(QRect(at.x() - 1, at.y() - 1, d.width() + 1, d.height() + 1));
        }
    }
    return shot.save(file, "PNG");
}

}  // namespace zel::ui
