#include "cli.h"

#include "core/config.h"
#include "core/errors.h"
#include "sim/simulatedsource.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <mutex>
#include <set>

namespace zel::cli {
namespace {

struct Command {
    std::string usage;
    CommandFn fn;
};

std::map<std::string, Command>& Commands() {
    static std::map<std::string, Command> commands;
    return commands;
}

// Reports go to stderr as the headless presenter writes them, and are kept: a command goes on
// after a critical report (nothing ends the process mid-output) and fails at its end.
class CliPresenter : public core::ErrorPresenter {
public:
    void Present(const core::ErrorReport& r) override {
        m_headless.Present(r);
        std::lock_guard lock(m_mutex);
        ++m_count;
        if (r.severity >= core::kError) ++m_failures;
        m_codes.insert(r.code);
    }
    int Count() const {
        std::lock_guard lock(m_mutex);
        return m_count;
    }
    int Failures() const {
        std::lock_guard lock(m_mutex);
        return m_failures;
    }
    bool Has(const std::string& code) const {
        std::lock_guard lock(m_mutex);
        return m_codes.count(code) > 0;
    }

private:
    core::HeadlessPresenter m_headless;
    mutable std::mutex m_mutex;
    int m_count = 0;
    int m_failures = 0;
    std::set<std::string> m_codes;
};

CliPresenter& Presenter() {
    static CliPresenter presenter;
    return presenter;
}

const char* const kExitStatusHelp =
    "exit status: 0 success, 1 failure of the work (also when the system reported an error), "
    "2 wrong usage, 3 locked by another process, 4 not found";

}  // namespace

int ReportCount() {
    return Presenter().Count();
}

bool WasReported(const std::string& code) {
    return Presenter().Has(code);
}

Args::Args(std::vector<std::string> words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w.size() > 2 && w.compare(0, 2, "--") == 0) {
            std::string name = w.substr(2);
            std::size_t eq = name.find('=');
            if (eq != std::string::npos) {
                m_options.emplace(name.substr(0, eq), name.substr(eq + 1));
            } else if (i + 1 < words.size() && words[i + 1].compare(0, 2, "--") != 0) {
                m_options.emplace(name, words[++i]);
            } else {
                m_options.emplace(name, "");
            }
        } else {
            m_positional.push_back(w);
        }
    }
}

std::optional<std::string> Args::Get(const std::string& name) const {
    // An option given twice takes its last value.
    auto range = m_options.equal_range(name);
    if (range.first == range.second) return std::nullopt;
    return std::prev(range.second)->second;
}

std::string Args::Get(const std::string& name, const std::string& def) const {
    auto v = Get(name);
    return v ? *v : def;
}

bool Args::Has(const std::string& name) const {
    return m_options.count(name) > 0;
}

std::vector<std::string> Args::All(const std::string& name) const {
    std::vector<std::string> out;
    auto range = m_options.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
    return out;
}

Registration::Registration(const char* name, const char* usage, CommandFn fn) {
    Commands()[name] = Command{usage, std::move(fn)};
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    return out + "\"";
}

void JsonObject::Key(const std::string& key) {
    if (!m_body.empty()) m_body += ",";
    m_body += JsonString(key) + ":";
}

JsonObject& JsonObject::Add(const std::string& key, const std::string& value) {
    Key(key);
    m_body += JsonString(value);
    return *this;
}

JsonObject& JsonObject::Add(const std::string& key, const char* value) {
    return Add(key, std::string(value));
}

JsonObject& JsonObject::Add(const std::string& key, long long value) {
    Key(key);
    m_body += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::Add(const std::string& key, double value) {
    Key(key);
    if (!std::isfinite(value)) {
        m_body += "null";
    } else {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.9g", value);
        m_body += buf;
    }
    return *this;
}

JsonObject& JsonObject::Add(const std::string& key, bool value) {
    Key(key);
    m_body += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::AddRaw(const std::string& key, const std::string& json) {
    Key(key);
    m_body += json;
    return *this;
}

void JsonObject::Print() const {
    std::cout << Str() << '\n';
}

int Fail(const std::string& message, const std::string& code, int exitCode) {
    JsonObject o;
    o.Add("error", message);
    if (!code.empty()) o.Add("code", code);
    std::cerr << o.Str() << std::endl;
    return exitCode;
}

int RunCli(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    // Global options, valid before the command: --instance NAME, --config-dir DIR, --version.
    std::string instance, configDir;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "--instance" && i + 1 < words.size()) {
            instance = words[++i];
        } else if (words[i] == "--config-dir" && i + 1 < words.size()) {
            configDir = words[++i];
        } else {
            rest.push_back(words[i]);
        }
    }
    if (!configDir.empty()) {
        core::SetConfigDirectory(configDir, instance);
    } else {
        core::SelectInstance(instance.empty() ? std::string() : "-i " + instance);
    }
    if (rest.empty() || rest[0] == "--help" || rest[0] == "help") {
        std::cout << "usage: zelmora-cli [--instance NAME | --config-dir DIR] COMMAND ...\n";
        for (const auto& [name, cmd] : Commands()) std::cout << "  " << cmd.usage << "\n";
        std::cout << kExitStatusHelp << "\n";
        return rest.empty() ? kExitUsage : kExitOk;
    }
    if (rest[0] == "--version") rest[0] = "version";
    auto it = Commands().find(rest[0]);
    if (it == Commands().end()) return Fail("unknown command: " + rest[0], {}, kExitUsage);
    core::SetErrorPresenter(&Presenter());
    int status = kExitFailed;
    try {
        status = it->second.fn(Args(std::vector<std::string>(rest.begin() + 1, rest.end())));
    } catch (const UsageError& e) {
        status = Fail(e.what(), {}, kExitUsage);
    } catch (const std::exception& e) {
        status = Fail(rest[0] + " failed: " + e.what());
    }
    core::SetErrorPresenter(nullptr);
    if (status == kExitOk && Presenter().Failures() > 0) status = kExitFailed;
    return status;
}

}  // namespace zel::cli

int main(int argc, char** argv) {
    // The grabber's "simulated" board: the virtual camera.
    zel::sim::RegisterSimulatedSource();
    return zel::cli::RunCli(argc, argv);
}
