#pragma once
// The command console's interpreter: one-line commands that load a stimulator plug-in and call
// its entry points, show or patch the current patient, switch diagnostic modes and run batch
// files of such commands. Pure: the window (ui/) and zelmora-cli give it a host that shows its
// output; it runs each command on the thread that calls ExecuteCommand.

#include "platform/files.h"
#include "stimulation/device.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zel::console {

inline constexpr std::size_t kMaxCommandChars = 199;
// The output buffer takes a line while its length and the line's stay below this.
inline constexpr std::size_t kOutputLimit = 4001;
inline constexpr std::size_t kInfoChars = 199;  // the plug-in's info text, as a 200-byte buffer
inline constexpr std::size_t kBatchDirChars = 199;
// EXEC inside EXEC: a batch file that runs itself stops at this depth.
inline constexpr int kMaxBatchDepth = 8;

inline constexpr int kCommandCount = 23;
// The command table, in its listing order (HELP).
const std::array<const char*, kCommandCount>& CommandNames();
// The index of the first word of a command text, in capitals, or -1.
int CommandIndex(std::string_view text);

enum class PatientDialog { Open, New };

// What the console needs of whoever shows it. Called on the command thread.
class ConsoleHost {
public:
    virtual ~ConsoleHost() = default;
    // Replaces the whole text of the output field ("\r\n" between lines).
    virtual void ShowOutput(const std::string& text) = 0;
    // O and N: the patient dialog, modal over the main window; returns once it has closed.
    // False when there is no window to show it.
    virtual bool RunPatientDialog(PatientDialog which) {
        (void)which;
        return false;
    }
    // END: the console closes once the command has returned.
    virtual void RequestClose() {}
    // Runs fn where the current patient may be read and written (the main thread) and returns
    // once it has run; false when it could not run (the console is going away).
    virtual bool RunWithPatient(const std::function<void()>& fn) {
        fn();
        return true;
    }
};

class Console {
public:
    explicit Console(ConsoleHost& host);
    // Releases the device in use.
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Parses the command text (at most kMaxCommandChars) and runs it on the calling thread.
    void ExecuteCommand(std::string_view text);

    // The output buffer, shown by FlushOutput.
    void AppendLine(std::string_view text);
    void AppendField(std::string_view label, long long value);
    void FlushOutput();

    // Ends the running command at its next step: batch lines not yet run are skipped, reads stop
    // and a wait ends at once. Any thread; the console runs nothing more afterwards.
    void RequestStop();
    bool StopRequested() const { return m_stop.load(); }

    // The plug-in in use, or null.
    stimulation::StimulatorDevice* Device() const { return m_device.get(); }

    // The batch file EXEC name runs: ".ZSC" added without extension, [BATCH] DIR in front of a
    // bare name (the root directory when the key is empty).
    static std::string BatchPath(std::string_view name);
    // The commands of a batch text: split at line breaks and ";", empty pieces left out, each
    // cut to kMaxCommandChars.
    static std::vector<std::string> SplitCommands(std::string_view text);
    // Runs every command of a batch file, not echoed; none when the file cannot be read.
    platform::FileResult RunBatchFile(const std::string& path);

private:
    void Run(const std::string& text);
    bool NeedDevice(const std::string& text);
    void Wait(int milliseconds);

    void UseDevice(const std::string& text, std::string_view name);
    void Read(const std::string& text, bool top);
    void InitEntry(const std::string& text, stimulation::Entry entry);
    void PlainEntry(const std::string& text, stimulation::Entry entry, const char* line);
    void PatientDialogCommand(const std::string& text, PatientDialog which);
    void OnErrorContinue(std::string_view args);
    void PatientUniqueId(const std::string& text, std::string_view name);
    void ShowPatient();
    void ObjectLayout(std::string_view word);
    void Exec(std::string_view name);
    void EyeTrace(std::string_view word);
    void ComputeMethod(std::string_view word);

    ConsoleHost& m_host;
    std::string m_buffer;
    bool m_overflow = false;
    std::unique_ptr<stimulation::StimulatorDevice> m_device;
    int m_batchDepth = 0;
    bool m_unwinding = false;  // a batch nested too deep: every enclosing batch stops
    std::atomic<bool> m_stop{false};
    std::mutex m_waitMutex;
    std::condition_variable m_waitCv;
};

}  // namespace zel::console
