#pragma once
// Every warning and error of the system is told to the user through ReportError.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace zel::core {

enum Severity : int { kWarning = 2, kError = 4, kCritical = 8 };
enum class ReportIcon { Information, Stop, Exclamation };

struct ErrorReport {
    int severity = 0;
    unsigned messageId = 0;
    std::string code;
    std::string caption;  // "Warning", "Error", "Critical Error"
    ReportIcon icon = ReportIcon::Information;
    std::string text;  // the message, "\n\n" and the code
};

// Shows a report and returns when the user has closed it. The GUI presenter is a message box;
// the headless one writes to stderr; the recording one keeps every report for tests.
class ErrorPresenter {
public:
    virtual ~ErrorPresenter() = default;
    virtual void Present(const ErrorReport& report) = 0;
};

class HeadlessPresenter : public ErrorPresenter {
public:
    void Present(const ErrorReport& report) override;
};

// Keeps every report and returns at once; tests observe reports through it.
class RecordingPresenter : public ErrorPresenter {
public:
    void Present(const ErrorReport& report) override;
    std::vector<ErrorReport> Reports() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<ErrorReport> m_reports;
};

// The process-wide presenter; null restores the headless one. Not owned.
void SetErrorPresenter(ErrorPresenter* presenter);
ErrorPresenter& CurrentErrorPresenter();

// Non-zero: a critical report does not end the process.
std::atomic<int>& ContinueSwitch();

// What follows a critical report while the continue switch is off. The front end decides: the
// workstation ends the process, the command-line tool fails its command. Without a handler the
// report returns like any other, so a library never ends the process itself. Called on the
// reporting thread.
using CriticalErrorHandler = void (*)(const ErrorReport& report);
void SetCriticalErrorHandler(CriticalErrorHandler handler);

// The report as ReportError builds it, without its consequences.
ErrorReport BuildReport(int severity, unsigned messageId, const std::string& code);

// Builds the report, records the code of an error or critical error in [ERROR] of zelmora.cfg,
// presents it, and after a critical report calls the critical-error handler unless the continue
// switch is set.
void ReportError(int severity, unsigned messageId, const std::string& code);

}  // namespace zel::core
