#include "platform/process.h"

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

std::vector<std::string> EditorCommand(const std::string& setting) {
    std::string cmd = setting;
    for (const char* var : {"VISUAL", "EDITOR"}) {
        if (!cmd.empty()) break;
        const char* v = std::getenv(var);
        if (v) cmd = v;
    }
    if (cmd.empty()) cmd = "xdg-open";
    std::vector<std::string> words;
    std::istringstream in(cmd);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

bool StartTextEditor(const std::string& path, const std::string& setting) {
    std::vector<std::string> argv = EditorCommand(setting);
    argv.push_back(path);
    return StartDetached(argv);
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
