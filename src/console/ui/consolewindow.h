#pragma once
// "Command prompt" (DLGDIAG): the modeless window of one command console. Each command runs on
// a thread of its own, one at a time; the window shows what the console flushes.

#include "console/console.h"
#include "ui/dialog.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zel::ui {
class Automation;
}

namespace zel::console::ui {

extern const zel::ui::DialogTemplate kDlgDiag;
enum ConsoleControl : int { kIdInput = 1000, kIdExecute = 1001, kIdOutput = 1002 };

// Delivers a command word of the main window (the patient dialogs of O and N).
using CommandSender = std::function<void(std::uint32_t word)>;

class ConsoleWindow : public zel::ui::Dialog, private ConsoleHost {
    Q_OBJECT
public:
    ConsoleWindow(QWidget* owner, CommandSender sendCommand);
    // Waits for a running command after asking it to stop; releases the device in use.
    ~ConsoleWindow() override;

    Console& TheConsole() { return *m_console; }
    bool CommandRunning() const { return m_running; }
    // As "Execute": the input text becomes the command, run on a new thread.
    void Execute();
    // As "Ok": closes now, or once the running command has stopped.
    void Close();

protected:
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;

private:
    struct MainCall;

    void ShowOutput(const std::string& text) override;
    bool RunPatientDialog(PatientDialog which) override;
    void RequestClose() override;
    bool RunWithPatient(const std::function<void()>& fn) override;

    // Runs fn on the main thread and waits for it; false when the window went away first.
    bool CallOnMainThread(const std::function<void()>& fn);
    void CommandFinished();
    void InputChanged();

    CommandSender m_sendCommand;
    std::unique_ptr<Console> m_console;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    bool m_closing = false;
    std::mutex m_callsMutex;
    std::vector<std::shared_ptr<MainCall>> m_calls;  // waiting for the main thread
    bool m_abandoned = false;
};

// Command 40340 ("Commandes..." and Ctrl+Enter): a new console over owner, each with its own
// state; it frees itself when it closes.
ConsoleWindow* OpenConsole(QWidget* owner, CommandSender sendCommand);

// "console-output TEXT": waits until a console has no command running and its output field
// holds TEXT ("\n" in it stands for a line break).
void AddConsoleVerbs(zel::ui::Automation& automation);

}  // namespace zel::console::ui
