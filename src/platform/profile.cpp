#include "platform/profile.h"

#include "platform/files.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace zel::platform {
namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

struct Line {
    std::string_view text;  // without its line ending
    bool hasEnding;
};

std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) {
            lines.push_back({text.substr(pos), false});
            break;
        }
        lines.push_back({text.substr(pos, nl - pos), true});
        pos = nl + 1;
    }
    return lines;
}

// A "[name]" line gives its name; anything else gives nothing.
std::optional<std::string_view> SectionName(std::string_view line) {
    std::string_view t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return std::nullopt;
    std::size_t close = t.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

bool IsComment(std::string_view line) {
    std::string_view t = Trim(line);
    return !t.empty() && (t.front() == ';' || t.front() == '#');
}

// "key = value" gives key and value, trimmed; a value in a pair of double quotes loses them.
bool SplitKeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    if (IsComment(line)) return false;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return !key.empty();
}

bool HasControl(std::string_view s) {
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

bool BlankAtEnds(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    return blank(s.front()) || blank(s.back());
}

}  // namespace

bool IsValidProfileSection(std::string_view section) {
    return !section.empty() && !HasControl(section) && !BlankAtEnds(section) &&
           section.find(']') == std::string_view::npos;
}

bool IsValidProfileKey(std::string_view key) {
    // "[k]=v" would read as a section, ";k=v" as a comment.
    return !key.empty() && !HasControl(key) && !BlankAtEnds(key) &&
           key.find('=') == std::string_view::npos && key.front() != ';' && key.front() != '#' &&
           key.front() != '[';
}

bool IsValidProfileValue(std::string_view value) {
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string CutToChars(std::string_view text, std::size_t maxChars) {
    std::size_t chars = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (chars == maxChars) return std::string(text.substr(0, i));
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t len = c < 0x80           ? 1
                          : (c >> 5) == 0x6  ? 2
                          : (c >> 4) == 0xE  ? 3
                          : (c >> 3) == 0x1E ? 4
                                             : 1;
        // A truncated sequence at the end counts as one character.
        i = std::min(text.size(), i + len);
        ++chars;
    }
    return std::string(text);
}

std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key) {
    bool inSection = false;
    for (const Line& line : SplitLines(text)) {
        if (auto name = SectionName(line.text)) {
            inSection = EqualNoCase(*name, section);
            continue;
        }
        if (!inSection) continue;
        std::string_view k, v;
        if (SplitKeyValue(line.text, k, v) && EqualNoCase(k, key)) return std::string(v);
    }
    return std::nullopt;
}

std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::optional<std::string_view> value) {
    std::vector<Line> lines = SplitLines(text);
    const bool crlf = !lines.empty() && lines.front().hasEnding && !lines.front().text.empty() &&
                      lines.front().text.back() == '\r';
    const std::string eol = crlf ? "\r\n" : "\n";
    std::string newLine = value ? std::string(key) + "=" + std::string(*value) : std::string();

    std::optional<std::size_t> sectionLine;  // the "[section]" line
    std::optional<std::size_t> keyLine;
    std::size_t lastContent = 0;  // last non-blank line of the section
    std::string_view keepKey;
    for (std::size_t i = 0; i < lines.size() && !keyLine; ++i) {
        if (auto name = SectionName(lines[i].text)) {
            if (sectionLine) break;  // past our section
            if (EqualNoCase(*name, section)) {
                sectionLine = i;
                lastContent = i;
            }
            continue;
        }
        if (!sectionLine) continue;
        if (!Trim(lines[i].text).empty()) lastContent = i;
        std::string_view k, v;
        if (SplitKeyValue(lines[i].text, k, v) && EqualNoCase(k, key)) {
            keyLine = i;
            keepKey = k;
        }
    }

    std::string out;
    out.reserve(text.size() + newLine.size() + section.size() + 8);
    auto emit = [&](const Line& l) {
        out.append(l.text);
        if (l.hasEnding) out.push_back('\n');
    };
    if (keyLine) {
        // Keep the key's spelling as the file has it.
        if (value) newLine = std::string(keepKey) + "=" + std::string(*value);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i != *keyLine) {
                emit(lines[i]);
            } else if (value) {
                // The line keeps its own ending, whatever the others have.
                out += newLine;
                if (!lines[i].text.empty() && lines[i].text.back() == '\r') out += '\r';
                if (lines[i].hasEnding) out += '\n';
            }
        }
        return out;
    }
    if (!value) return std::string(text);  // nothing to remove
    if (sectionLine) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            emit(lines[i]);
            if (i == lastContent) {
                if (!lines[i].hasEnding) out += eol;
                out += newLine + eol;
            }
        }
        return out;
    }
    out = std::string(text);
    if (!out.empty() && out.back() != '\n') out += eol;
    out += "[" + std::string(section) + "]" + eol + newLine + eol;
    return out;
}

ProfileValue ReadProfileValue(std::string_view section, std::string_view key,
                              const std::string& path) {
    ProfileValue out;
    FileContents text = ReadRegularFile(path);
    // A link to nothing is a missing file, as it reads.
    out.file = text.result == FileResult::BrokenLink ? FileResult::Missing : text.result;
    if (out.file == FileResult::Ok) out.value = FindProfileValue(text.data, section, key);
    return out;
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view def, std::size_t maxChars,
                                    const std::string& path) {
    ProfileValue v = ReadProfileValue(section, key, path);
    return CutToChars(v.value ? std::string_view(*v.value) : def, maxChars);
}

int ParseProfileInt(std::string_view v, int def) {
    if (v.empty()) return def;
    std::size_t i = 0;
    bool negative = false;
    if (v[0] == '-' || v[0] == '+') negative = v[i++] == '-';
    long long n = 0;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') {
        n = n * 10 + (v[i++] - '0');
        if (n > 0x7fffffffLL) n = 0x80000000LL;  // saturate like a 32-bit conversion would
    }
    if (negative) n = -n;
    if (n > 0x7fffffffLL) n = 0x7fffffffLL;
    return static_cast<int>(n);
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int def,
                         const std::string& path) {
    return ParseProfileInt(GetPrivateProfileString(section, key, "", 255, path), def);
}

FileResult WriteProfileString(std::string_view section, std::string_view key,
                              std::optional<std::string_view> value, const std::string& path) {
    if (!IsValidProfileSection(section) || !IsValidProfileKey(key) ||
        (value && !IsValidProfileValue(*value)))
        return FileResult::Refused;
    return UpdateFileLocked(path,
                            [&](std::optional<std::string> old) -> std::optional<std::string> {
                                std::string before = old ? *old : std::string();
                                std::string after = SetProfileValue(before, section, key, value);
                                if (old && after == before)
                                    return std::nullopt;  // unchanged: no write
                                return after;
                            });
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::optional<std::string_view> value, const std::string& path) {
    return WriteProfileString(section, key, value, path) == FileResult::Ok;
}

}  // namespace zel::platform
