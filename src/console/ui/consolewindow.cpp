#include "console/ui/consolewindow.h"

#include "core/commandids.h"
#include "ui/automation.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QThread>

#include <condition_variable>

namespace zel::console::ui {

using zel::ui::ControlKind;
using zel::ui::IdOk;
using zel::ui::Notify;

const zel::ui::DialogTemplate kDlgDiag{
    "DLGDIAG",
    "Command prompt",
    470,
    340,
    {
        {ControlKind::Edit, kIdInput, "", 10, 10, 350, 24},
        {ControlKind::DefaultButton, kIdExecute, "Execute", 370, 9, 90, 26},
        {ControlKind::Edit, kIdOutput, "", 10, 44, 450, 250,
         zel::ui::Multiline | zel::ui::ReadOnly},
        {ControlKind::Button, IdOk, "Ok", 370, 304, 90, 26},
    }};

// One call the command thread waits for. A call the main thread has begun runs to its end.
struct ConsoleWindow::MainCall {
    std::mutex mutex;
    std::condition_variable done;
    bool started = false;
    bool finished = false;
    bool abandoned = false;
};

ConsoleWindow::ConsoleWindow(QWidget* owner, CommandSender sendCommand)
    : Dialog(kDlgDiag, owner),
      m_sendCommand(std::move(sendCommand)),
      m_console(std::make_unique<Console>(static_cast<ConsoleHost&>(*this))) {}

ConsoleWindow::~ConsoleWindow() {
    {
        std::lock_guard<std::mutex> lock(m_callsMutex);
        m_abandoned = true;
        for (const auto& call : m_calls) {
            std::lock_guard<std::mutex> callLock(call->mutex);
            call->abandoned = true;
            call->done.notify_all();
        }
    }
    m_console->RequestStop();
    if (m_thread.joinable()) m_thread.join();
    m_console.reset();
}

void ConsoleWindow::OnInit() {
    auto* input = ItemAs<QLineEdit>(kIdInput);
    input->setMaxLength(static_cast<int>(kMaxCommandChars));
    auto* output = ItemAs<QPlainTextEdit>(kIdOutput);
    output->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    output->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_console->AppendLine(">> Initialisation");
    m_console->FlushOutput();
}

void ConsoleWindow::OnCommand(int id, Notify what) {
    if (id == kIdInput && what == Notify::Changed) {
        InputChanged();
    } else if (what == Notify::Clicked) {
        if (id == kIdExecute) Execute();
        if (id == IdOk || id == zel::ui::IdCancel) Close();
    }
}

void ConsoleWindow::InputChanged() {
    // "+" or "-" typed last runs the line without it, as the keypad's keys do.
    std::string text = ItemText(kIdInput);
    if (text.empty() || (text.back() != '+' && text.back() != '-')) return;
    text.pop_back();
    SetItemText(kIdInput, text);
    Execute();
}

void ConsoleWindow::Execute() {
    if (m_running || m_closing) return;
    const std::string text = ItemText(kIdInput);
    m_console->AppendLine(text);
    m_console->FlushOutput();
    // Disabled until the thread has ended, batch files included: one command at a time.
    m_running = true;
    EnableItem(kIdExecute, false);
    if (m_thread.joinable()) m_thread.join();
    m_thread = std::thread([this, text] {
        m_console->ExecuteCommand(text);
        QMetaObject::invokeMethod(
            this, [this] { CommandFinished(); }, Qt::QueuedConnection);
    });
    ItemAs<QLineEdit>(kIdInput)->selectAll();
    FocusItem(kIdInput);
}

void ConsoleWindow::CommandFinished() {
    if (m_thread.joinable()) m_thread.join();
    m_running = false;
    if (m_closing) {
        Close();
        return;
    }
    EnableItem(kIdExecute, true);
}

void ConsoleWindow::Close() {
    if (m_running) {
        // Closing waits for the command: it stops at its next step and the window closes then.
        if (!m_closing) {
            m_closing = true;
            m_console->RequestStop();
            for (int id : {static_cast<int>(kIdInput), static_cast<int>(kIdExecute), IdOk})
                EnableItem(id, false);
        }
        return;
    }
    m_closing = true;
    hide();
    deleteLater();
}

void ConsoleWindow::ShowOutput(const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (QThread::currentThread() == thread()) {
        ItemAs<QPlainTextEdit>(kIdOutput)->setPlainText(shown);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, shown] { ItemAs<QPlainTextEdit>(kIdOutput)->setPlainText(shown); },
        Qt::QueuedConnection);
}

bool ConsoleWindow::RunPatientDialog(PatientDialog which) {
    if (!m_sendCommand) return false;
    const std::uint32_t word =
        which == PatientDialog::Open ? core::kCmdOpenPatient : core::kCmdCreatePatient;
    return CallOnMainThread([this, word] { m_sendCommand(word); });
}

void ConsoleWindow::RequestClose() {
    QMetaObject::invokeMethod(
        this, [this] { Close(); }, Qt::QueuedConnection);
}

bool ConsoleWindow::RunWithPatient(const std::function<void()>& fn) {
    return CallOnMainThread(fn);
}

bool ConsoleWindow::CallOnMainThread(const std::function<void()>& fn) {
    if (QThread::currentThread() == thread()) {
        fn();
        return true;
    }
    auto call = std::make_shared<MainCall>();
    {
        std::lock_guard<std::mutex> lock(m_callsMutex);
        if (m_abandoned) return false;
        m_calls.push_back(call);
    }
    QMetaObject::invokeMethod(
        this,
        [call, &fn] {
            {
                std::lock_guard<std::mutex> lock(call->mutex);
                if (call->abandoned) return;
                call->started = true;
            }
            fn();
            std::lock_guard<std::mutex> lock(call->mutex);
            call->finished = true;
            call->done.notify_all();
        },
        Qt::QueuedConnection);
    bool ran = false;
    {
        std::unique_lock<std::mutex> lock(call->mutex);
        // fn lives on this thread's stack: once begun, it is waited for.
        call->done.wait(lock,
                        [&] { return call->finished || (call->abandoned && !call->started); });
        ran = call->finished;
    }
    std::lock_guard<std::mutex> lock(m_callsMutex);
    std::erase(m_calls, call);
    return ran;
}

ConsoleWindow* OpenConsole(QWidget* owner, CommandSender sendCommand) {
    auto* window = new ConsoleWindow(owner, std::move(sendCommand));
    window->ShowModeless();
    window->FocusItem(kIdInput);
    return window;
}

void AddConsoleVerbs(zel::ui::Automation& automation) {
    automation.AddVerb("console-output", [](const QStringList& args, std::string*) {
        auto* window = qobject_cast<ConsoleWindow*>(zel::ui::Automation::FindDialog("DLGDIAG"));
        if (!window || window->CommandRunning()) return false;
        const QString text = args.join(' ').replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        return window->ItemText(kIdOutput).find(text.toStdString()) != std::string::npos;
    });
}

}  // namespace zel::console::ui
