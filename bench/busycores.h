#pragma once
// Every core kept busy by other processes while a real-time benchmark runs: one spinning child
// process per core, ended by its own id. ZEL_BENCH_BUSY_NICE sets their niceness (default 0,
// as the workstation's).

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace zel::bench {

inline std::vector<pid_t> BusyCores() {
    std::vector<pid_t> pids;
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (const char* nice = std::getenv("ZEL_BENCH_BUSY_NICE"))
                (void)!::nice(std::atoi(nice));
            volatile unsigned long x = 0;
            for (;;) x = x + 1;
        }
        if (pid > 0) pids.push_back(pid);
    }
    return pids;
}

inline void EndAll(const std::vector<pid_t>& pids) {
    for (pid_t p : pids) kill(p, SIGKILL);
    for (pid_t p : pids) waitpid(p, nullptr, 0);
}

}  // namespace zel::bench
