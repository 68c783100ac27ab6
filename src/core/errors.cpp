#include "core/errors.h"

#include "core/config.h"
#include "core/messages.h"

#include <cstdio>

namespace zel::core {
namespace {

HeadlessPresenter g_headless;
std::atomic<ErrorPresenter*> g_presenter{nullptr};
std::atomic<CriticalErrorHandler> g_critical{nullptr};

}  // namespace

void HeadlessPresenter::Present(const ErrorReport& report) {
    std::string oneLine = report.text;
    for (char& c : oneLine)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "%s: %s\n", report.caption.c_str(), oneLine.c_str());
    std::fflush(stderr);
}

void RecordingPresenter::Present(const ErrorReport& report) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reports.push_back(report);
}

std::vector<ErrorReport> RecordingPresenter::Reports() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reports;
}

void RecordingPresenter::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reports.clear();
}

void SetErrorPresenter(ErrorPresenter* presenter) {
    g_presenter = presenter;
}

ErrorPresenter& CurrentErrorPresenter() {
    ErrorPresenter* p = g_presenter.load();
    return p ? *p : g_headless;
}

void SetCriticalErrorHandler(CriticalErrorHandler handler) {
    g_critical = handler;
}

std::atomic<int>& ContinueSwitch() {
    static std::atomic<int> value{0};
    return value;
}

ErrorReport BuildReport(int severity, unsigned messageId, const std::string& code) {
    ErrorReport r;
    r.severity = severity;
    r.messageId = messageId;
    r.code = code;
    switch (severity) {
        case kError:
            r.caption = "Error";
            r.icon = ReportIcon::Stop;
            break;
        case kCritical:
            r.caption = "Critical Error";
            r.icon = ReportIcon::Exclamation;
            break;
        default:
            r.caption = "Warning";
            r.icon = ReportIcon::Information;
            break;
    }
    r.text = LoadMessage(messageId) + "\n\n" + code;
    return r;
}

void ReportError(int severity, unsigned messageId, const std::string& code) {
    ErrorReport r = BuildReport(severity, messageId, code);
    if (severity == kError || severity == kCritical) {
        // Written before the box, so a process that dies meanwhile still leaves the code.
        WriteStringKey("ERROR", severity == kError ? "Lasterror" : "Lastcriticalerror", code,
                       ConfigPath(kMainConfigFile));
    }
    CurrentErrorPresenter().Present(r);
    if (ContinueSwitch().load() != 0 || severity != kCritical) return;
    if (CriticalErrorHandler handler = g_critical.load()) handler(r);
}

}  // namespace zel::core
