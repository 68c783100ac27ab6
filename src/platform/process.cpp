#include "platform/process.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zel::platform {

bool StartDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return false;
    // Everything the child needs is prepared before fork: only exec-safe calls follow it.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0) return false;
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        return false;
    }
    if (pid == 0) {
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        ::execvp(args[0], args.data());
        char failed = 1;
        ssize_t ignored = ::write(pipefd[1], &failed, 1);  // tell the parent exec failed
        (void)ignored;
        ::_exit(127);
    }
    ::close(pipefd[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    char failed = 0;
    ssize_t n = ::read(pipefd[0], &failed, 1);  // EOF (0) when exec succeeded
    ::close(pipefd[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

std::optional<std::string> RunForOutput(const std::vector<std::string>& argv,
                                        std::size_t maxBytes) {
    if (argv.empty() || argv[0].empty()) return std::nullopt;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        if (devnull >= 0) ::close(devnull);
        return std::nullopt;
    }
    if (pid == 0) {
        ::dup2(out[1], 1);
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            ::dup2(devnull, 2);
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (devnull >= 0) ::close(devnull);
    std::string text;
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        if (text.size() > maxBytes) text.resize(maxBytes);  // read on: the child must not block
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

namespace {

std::vector<std::string> Words(const std::string& command) {
    std::vector<std::string> words;
    std::istringstream in(command);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

bool OnADesktop() {
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(var); v && *v) return true;
    return false;
}

bool InPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::istringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

}  // namespace

std::vector<std::vector<std::string>> EditorCommands(const std::string& setting) {
    std::vector<std::vector<std::string>> out;
    if (auto w = Words(setting); !w.empty()) out.push_back(w);
    const bool desktop = OnADesktop();
    if (desktop) {
        // xdg-open says nothing when the desktop has no handler: asked first.
        auto handler = RunForOutput({"xdg-mime", "query", "default", "text/plain"});
        if (handler && !Words(*handler).empty()) out.push_back({"xdg-open"});
    }
    const bool terminal = desktop && InPath("x-terminal-emulator");
    for (const char* var : {"VISUAL", "EDITOR"}) {
        const char* v = std::getenv(var);
        std::vector<std::string> w = Words(v ? v : "");
        if (w.empty()) continue;
        if (terminal) w.insert(w.begin(), {"x-terminal-emulator", "-e"});
        out.push_back(w);
    }
    return out;
}

bool StartTextEditor(const std::string& path, const std::string& setting) {
    for (std::vector<std::string> argv : EditorCommands(setting)) {
        argv.push_back(path);
        if (StartDetached(argv)) return true;
    }
    return false;
}

std::string ProgramDirectory() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace zel::platform
