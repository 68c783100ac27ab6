#include "core/config.h"

#include "core/errors.h"
#include "platform/profile.h"
#include "platform/systemdir.h"

#include <cctype>
#include <charconv>
#include <mutex>
#include <optional>
#include <set>

namespace zel::core {
namespace {

struct InstanceState {
    std::string name;
    std::string directory = platform::SystemDirectory();
};

// Set before any other thread exists and constant afterwards, so readers take no lock.
InstanceState& Instance() {
    static InstanceState state;
    return state;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A configuration file that exists but cannot be read gives the defaults like a missing one,
// but the user is told, once per file until it reads again.
void NoteRead(const std::string& path, platform::FileResult result) {
    static std::mutex mutex;
    static std::set<std::string> failing;
    const bool failed =
        result == platform::FileResult::Unreadable || result == platform::FileResult::NotRegular;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!failed) {
            if (!failing.empty()) failing.erase(path);
            return;
        }
        if (!failing.insert(path).second) return;
    }
    ReportError(kError, 76, "SYS.CFG.REA.000");
}

std::optional<std::string> ReadValue(std::string_view section, std::string_view key,
                                     const std::string& path) {
    platform::ProfileValue v = platform::ReadProfileValue(section, key, path);
    NoteRead(path, v.file);
    return std::move(v.value);
}

}  // namespace

std::string GetCommandOption(std::string_view line, char letter) {
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] != '-' && line[i] != '/') {
            ++i;
            continue;
        }
        std::size_t start = i + 1;
        std::size_t end = start;
        while (end < line.size() && !IsBlank(line[end])) ++end;
        std::string_view word = line.substr(start, end - start);
        if (word.size() == 1 && word[0] == letter) {
            std::size_t v = end;
            while (v < line.size() && IsBlank(line[v])) ++v;
            std::size_t ve = v;
            while (ve < line.size() && !IsBlank(line[ve])) ++ve;
            return std::string(line.substr(v, ve - v));
        }
        i = end;
    }
    return {};
}

void SelectInstance(std::string_view commandLine) {
    InstanceState& s = Instance();
    s.name = platform::CutToChars(GetCommandOption(commandLine, 'i'), 31);
    const std::string systemDir = platform::SystemDirectory();
    std::string dir;
    if (!s.name.empty()) {
        dir = platform::GetPrivateProfileString("ENVIRONEMENT", s.name, "", 29,
                                                systemDir + "/" + kEnvironmentFile);
    }
    if (dir.empty()) {
        s.directory = systemDir;
        return;
    }
    if (dir.back() == '/') dir.pop_back();
    if (dir.empty()) dir = "/";
    if (dir.front() != '/') dir = systemDir + "/" + dir;
    s.directory = dir;
}

const std::string& InstanceName() {
    return Instance().name;
}
const std::string& ConfigDirectory() {
    return Instance().directory;
}

std::string ConfigPath(std::string_view fileName) {
    std::string path = Instance().directory;
    if (path != "/") path += '/';
    path += fileName;
    return path;
}

void SetConfigDirectory(std::string directory, std::string instance) {
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    Instance().directory = std::move(directory);
    Instance().name = std::move(instance);
}

std::string JoinCommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

std::string ReadStringKey(std::string_view section, std::string_view key, std::string_view def,
                          std::size_t maxChars, const std::string& path) {
    std::optional<std::string> v = ReadValue(section, key, path);
    return platform::CutToChars(v ? std::string_view(*v) : def, maxChars);
}

int ReadIntKey(std::string_view section, std::string_view key, int def, const std::string& path) {
    std::optional<std::string> v = ReadValue(section, key, path);
    return v ? platform::ParseProfileInt(platform::CutToChars(*v, 255), def) : def;
}

bool ScanFloat(std::string_view text, float& out) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    float v = 0.0f;
    auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) return false;
    out = negative ? -v : v;
    return true;
}

float ReadFloatKey(std::string_view section, std::string_view key, float def,
                   const std::string& path) {
    std::string text = ReadStringKey(section, key, kAbsent, 59, path);
    if (text == kAbsent) return def;
    float v = 0.0f;
    // A value that holds no number keeps the default rather than an undefined one.
    return ScanFloat(text, v) ? v : def;
}

bool WriteIntKey(std::string_view section, std::string_view key, int value,
                 const std::string& path) {
    return platform::WritePrivateProfileString(section, key, std::to_string(value), path);
}

bool WriteStringKey(std::string_view section, std::string_view key, std::string_view value,
                    const std::string& path) {
    return platform::WritePrivateProfileString(section, key, value, path);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace zel::core
