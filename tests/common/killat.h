#pragma once
// Crash tests: a child process stopped by SIGKILL at the n-th change on disk its work reports.

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace zel::testing {

// An observer of the work's changes on disk (any class with a virtual Changed()) that stops
// its own process at the n-th.
template <class Observer>
class KillAt : public Observer {
public:
    explicit KillAt(int n) : m_n(n) {}
    void Changed() override {
        if (--m_n == 0) ::raise(SIGKILL);
    }

private:
    int m_n;
};

enum class ChildEnd { Completed, Killed, Failed };

// Runs work(observer) in a child stopped at the n-th change; Completed when the work ran to its
// end and returned true.
template <class Observer, class Work>
ChildEnd RunKilledAt(int n, Work work) {
    const pid_t pid = ::fork();
    if (pid < 0) return ChildEnd::Failed;
    if (pid == 0) {
        KillAt<Observer> killer(n);
        ::_exit(work(killer) ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return ChildEnd::Failed;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ChildEnd::Completed;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return ChildEnd::Killed;
    return ChildEnd::Failed;
}

}  // namespace zel::testing
