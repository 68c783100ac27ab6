#pragma once
// zelmora-cli: the command-line companion. Each command lives in its own cmd_*.cpp and
// registers itself with a static Registration.

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zel::cli {

// The exit status of every command.
enum ExitStatus : int {
    kExitOk = 0,
    kExitFailed = 1,    // the work failed, or the system reported an error while doing it
    kExitUsage = 2,     // wrong usage: unknown command or option value outside its range
    kExitLocked = 3,    // a file is locked by another process
    kExitNotFound = 4,  // what was asked for does not exist
};

// Thrown by the option readers: the command ends with this message and kExitUsage.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parsed arguments of one command: positional words and --name value / --flag options.
class Args {
public:
    Args(std::vector<std::string> words);
    const std::vector<std::string>& Positional() const { return m_positional; }
    std::optional<std::string> Get(const std::string& name) const;  // the last one given
    std::string Get(const std::string& name, const std::string& def) const;
    bool Has(const std::string& name) const;
    // Every value given for an option that may repeat (--set a=1 --set b=2).
    std::vector<std::string> All(const std::string& name) const;

private:
    std::vector<std::string> m_positional;
    std::multimap<std::string, std::string> m_options;
};

using CommandFn = std::function<int(const Args&)>;

struct Registration {
    Registration(const char* name, const char* usage, CommandFn fn);
};

// JSON output helpers: one object per line.
std::string JsonString(const std::string& s);

class JsonObject {
public:
    JsonObject& Add(const std::string& key, const std::string& value);
    JsonObject& Add(const std::string& key, const char* value);
    JsonObject& Add(const std::string& key, long long value);
    JsonObject& Add(const std::string& key, int value) {
        return Add(key, static_cast<long long>(value));
    }
    JsonObject& Add(const std::string& key, unsigned value) {
        return Add(key, static_cast<long long>(value));
    }
    JsonObject& Add(const std::string& key, double value);
    JsonObject& Add(const std::string& key, bool value);
    JsonObject& AddRaw(const std::string& key, const std::string& json);
    std::string Str() const { return "{" + m_body + "}"; }
    void Print() const;

private:
    void Key(const std::string& key);
    std::string m_body;
};

// Prints an error line on stderr, as JSON with the code when there is one; returns exitCode.
int Fail(const std::string& message, const std::string& code = {}, int exitCode = kExitFailed);

// The reports the system made during the command (they also go to stderr). An error or a
// critical error makes the command fail, whatever it returns.
int ReportCount();
bool WasReported(const std::string& code);

}  // namespace zel::cli
