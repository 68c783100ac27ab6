#include "platform/sync.h"

#include "platform/files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zel::platform {

void AutoResetEvent::Set() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
    }
    m_cv.notify_one();
}

void AutoResetEvent::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = false;
}

bool AutoResetEvent::Wait(int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (timeoutMs < 0) {
        m_cv.wait(lock, [this] { return m_signalled; });
    } else if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return m_signalled; })) {
        return false;
    }
    m_signalled = false;
    return true;
}

namespace {
std::mutex g_eventsMutex;
std::map<std::string, std::shared_ptr<AutoResetEvent>>& Events() {
    static std::map<std::string, std::shared_ptr<AutoResetEvent>> events;
    return events;
}
}  // namespace

std::shared_ptr<AutoResetEvent> CreateNamedEvent(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    auto& slot = Events()[name];
    if (!slot) slot = std::make_shared<AutoResetEvent>();
    return slot;
}

void ResetNamedEvents() {
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    Events().clear();
}

namespace {

// A directory only this user can write: a lock file elsewhere could be replaced, or linked to
// another file, by anyone.
bool PrivateDirectory(const std::string& dir) {
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 022) == 0;
}

}  // namespace

std::string SystemMutexDirectory() {
    if (const char* env = std::getenv("ZELMORA_LOCK_DIR"); env && *env) return env;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run && PrivateDirectory(run))
        return run;
    const std::string own = "/tmp/zelmora-" + std::to_string(::geteuid());
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return PrivateDirectory(own) ? own : std::string();
}

SystemMutex::SystemMutex(std::string name) {
    const std::string dir = SystemMutexDirectory();
    if (!dir.empty()) m_path = dir + "/zelmora-mutex-" + name + ".lock";
}

SystemMutex::~SystemMutex() {
    if (m_held) Unlock();
    if (m_fd >= 0) ::close(m_fd);
}

bool SystemMutex::Lock(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Polled rather than try_lock_until: ThreadSanitizer does not see the clocked lock that
    // libstdc++ uses for it and then reports every unlock as an unlock of an unlocked mutex.
    while (!m_local.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (m_fd < 0) {
        if (!m_path.empty())
            m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                          0600);
        struct stat st {};
        if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (m_fd < 0) {
            m_local.unlock();
            return false;
        }
    }
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_held = true;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    m_local.unlock();
    return false;
}

void SystemMutex::Unlock() {
    if (!m_held) return;
    ::flock(m_fd, LOCK_UN);
    m_held = false;
    m_local.unlock();
}

namespace {

int NiceOf(ThreadPriority priority) {
    // Linux nice values apply per thread when given the thread id. Real-time scheduling is not
    // used: a time-critical thread that misbehaved under SCHED_FIFO could starve the machine.
    switch (priority) {
        case ThreadPriority::Idle:
            return 19;
        case ThreadPriority::Lowest:
            return 10;
        case ThreadPriority::Normal:
            return 0;
        case ThreadPriority::Highest:
            return -5;
        case ThreadPriority::TimeCritical:
            return -15;
    }
    return 0;
}

constexpr int kProcessNice = -10;

bool SetThreadNice(int nice) {
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    return ::setpriority(PRIO_PROCESS, tid, nice) == 0;
}

bool HasCapSysNice() {
    std::optional<std::string> status = ReadWholeFile("/proc/self/status");
    if (!status) return false;
    const std::size_t at = status->find("CapEff:");
    if (at == std::string::npos) return false;
    const unsigned long long caps = std::strtoull(status->c_str() + at + 7, nullptr, 16);
    return (caps >> 23) & 1u;  // CAP_SYS_NICE
}

std::atomic<bool> g_refused{false};
std::atomic<bool> g_said{false};

}  // namespace

bool SetCurrentThreadPriority(ThreadPriority priority) {
    return SetThreadNice(NiceOf(priority));
}

bool RaiseProcessPriority() {
    return SetThreadNice(kProcessNice);
}

bool PriorityAllowed(ThreadPriority priority) {
    const int wanted = NiceOf(priority);
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    if (errno == 0 && wanted >= current) return true;
    if (HasCapSysNice()) return true;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NICE, &limit) != 0) return false;
    // RLIMIT_NICE r allows nice values down to 20 - r.
    return limit.rlim_cur == RLIM_INFINITY || 20 - static_cast<long long>(limit.rlim_cur) <= wanted;
}

bool NotePriorityRefused(const std::string& what) {
    g_refused.store(true);
    if (g_said.exchange(true)) return false;
    std::fprintf(stderr,
                 "zelmora: %s was refused (no CAP_SYS_NICE, RLIMIT_NICE too low); the "
                 "acquisition runs at normal priority. See README.md, \"Priorities\".\n",
                 what.c_str());
    return true;
}

bool PriorityRefused() {
    return g_refused.load();
}

void ResetPriorityNotice() {
    g_refused.store(false);
    g_said.store(false);
}

}  // namespace zel::platform
