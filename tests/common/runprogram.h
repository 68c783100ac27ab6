#pragma once
// Runs one of the project's programs (or any command line) and captures its standard output.

#include "common/tempdir.h"

#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace zel::testing {

struct ProgramResult {
    int status = -1;  // exit code, -1 when it did not exit normally
    std::string out;
};

// command is given to /bin/sh: tests quote their own arguments.
inline ProgramResult RunCommand(const std::string& command) {
    ProgramResult r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The built zelmora-cli with its arguments; its standard error is dropped.
inline ProgramResult RunCli(const std::string& args) {
    return RunCommand("'" + BinaryDir() + "/bin/zelmora-cli' " + args + " 2>/dev/null");
}

}  // namespace zel::testing
