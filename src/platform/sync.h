#pragma once
// Named auto-reset events within the process, the machine-wide named mutex, and thread
// priorities.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace zel::platform {

// An auto-reset event: Set wakes one waiter (or the next one to wait) and the event resets
// as that waiter returns.
class AutoResetEvent {
public:
    void Set();
    void Reset();
    // True when the event was signalled within timeoutMs (negative: wait for ever).
    bool Wait(int timeoutMs = -1);

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_signalled = false;
};

// The process-wide event of that name, created on first use; the same name gives the same
// event to every caller, as a named event does.
std::shared_ptr<AutoResetEvent> CreateNamedEvent(const std::string& name);
// Forgets every named event (tests).
void ResetNamedEvents();

// Where the lock files of the system mutexes lie: $ZELMORA_LOCK_DIR when set, else the user's
// $XDG_RUNTIME_DIR when it is private to the user, else /tmp/zelmora-<uid>, made 0700 and
// refused unless the user owns it and nobody else may write it. Empty when none is usable.
std::string SystemMutexDirectory();

// A mutex shared by every process of the user on the machine, by name (a lock file of mode 0600
// in SystemMutexDirectory(), never through a symbolic link). Separate objects exclude each
// other within one process too.
class SystemMutex {
public:
    explicit SystemMutex(std::string name);
    ~SystemMutex();
    SystemMutex(const SystemMutex&) = delete;
    SystemMutex& operator=(const SystemMutex&) = delete;

    bool Lock(int timeoutMs);
    void Unlock();
    // The lock file; empty when no private directory could be had (Lock then fails).
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    int m_fd = -1;
    std::timed_mutex m_local;  // one holder per object at a time
    bool m_held = false;
};

enum class ThreadPriority { Idle, Lowest, Normal, Highest, TimeCritical };

// Best effort: without the privilege to raise a priority the thread keeps the one it has, and
// the call returns false.
bool SetCurrentThreadPriority(ThreadPriority priority);
// The high priority class of the workstation's start-up (the main thread and the threads it
// starts later); false when refused.
bool RaiseProcessPriority();
// Whether this process may give a thread that priority: lowering is always allowed; raising
// needs CAP_SYS_NICE or an RLIMIT_NICE that reaches it.
bool PriorityAllowed(ThreadPriority priority);

// A priority that could not be had is said once per process, on the standard error: true for
// the call that said it. PriorityRefused tells whether one was refused since the start.
bool NotePriorityRefused(const std::string& what);
bool PriorityRefused();
void ResetPriorityNotice();  // tests

}  // namespace zel::platform
