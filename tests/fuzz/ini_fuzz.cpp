// INI text as read from any configuration file: lookups never fail, and a name and value the
// writer accepts read back as written without disturbing any other key.
//
// Input: the file's text, then optionally NUL, section, NUL, key, NUL, value.

#include "core/config.h"
#include "fuzz/target.h"
#include "platform/profile.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

using zel::fuzz::Require;
namespace pf = zel::platform;

// What a reader gets back of a written value: blanks at its ends go, and one pair of quotes.
std::string AsRead(std::string_view v) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!v.empty() && blank(v.front())) v.remove_prefix(1);
    while (!v.empty() && blank(v.back())) v.remove_suffix(1);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// Well-formed UTF-8 as far as sequence lengths go: the text a character count is meant for.
bool WellFormed(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const std::size_t len = c < 0x80         ? 1
                                : (c >> 5) == 6  ? 2
                                : (c >> 4) == 14 ? 3
                                : (c >> 3) == 30 ? 4
                                                 : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

std::size_t Chars(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

constexpr std::array<const char*, 4> kSections = {"S", "SYSTEM", "DEVICEDLL", "Card"};
constexpr std::array<const char*, 4> kKeys = {"k", "type", "dir", "gr"};

// Every other name keeps its value.
void OthersUnchanged(std::string_view before, std::string_view after, std::string_view section,
                     std::string_view key) {
    for (const char* s : kSections)
        for (const char* k : kKeys) {
            if (zel::core::EqualsNoCase(s, section) && zel::core::EqualsNoCase(k, key)) continue;
            Require(pf::FindProfileValue(before, s, k) == pf::FindProfileValue(after, s, k),
                    "a write changes no other key");
        }
}

}  // namespace

ZEL_FUZZ_TARGET(data, size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    for (int i = 0; i < 3; ++i) {
        std::size_t nul = in.find('\0');
        if (nul == std::string_view::npos) break;
        parts.push_back(in.substr(0, nul));
        in.remove_prefix(nul + 1);
    }
    parts.push_back(in);
    const std::string_view text = parts[0];
    const std::string_view section = parts.size() > 1 ? parts[1] : "SYSTEM";
    const std::string_view key = parts.size() > 2 ? parts[2] : "type";
    const std::string_view value = parts.size() > 3 ? parts[3] : "bi";

    for (const char* s : kSections)
        for (const char* k : kKeys) pf::FindProfileValue(text, s, k);
    std::optional<std::string> found = pf::FindProfileValue(text, section, key);
    if (found) {
        std::string longer = *found;
        for (std::size_t max : {255, 39, 7, 1, 0}) {
            const std::string cut = pf::CutToChars(*found, max);
            Require(longer.compare(0, cut.size(), cut) == 0, "a shorter cut is a prefix");
            Require(!WellFormed(*found) || Chars(cut) == std::min(max, Chars(*found)),
                    "a cut value has max characters or all of them");
            longer = cut;
        }
        pf::ParseProfileInt(*found, 0);
    }
    // The file reader agrees with the text reader.
    const std::string path = zel::fuzz::PutFile("z.cfg", text);
    pf::ProfileValue v = pf::ReadProfileValue(section, key, path);
    Require(v.file == pf::FileResult::Ok && v.value == found, "the file reads as its text");

    if (!pf::IsValidProfileSection(section) || !pf::IsValidProfileKey(key) ||
        !pf::IsValidProfileValue(value))
        return 0;
    const std::string written = pf::SetProfileValue(text, section, key, value);
    Require(pf::FindProfileValue(written, section, key) == AsRead(value),
            "a value written reads back");
    OthersUnchanged(text, written, section, key);
    Require(pf::SetProfileValue(written, section, key, value) == written,
            "writing the same value again changes nothing");
    const std::string removed = pf::SetProfileValue(written, section, key, std::nullopt);
    OthersUnchanged(written, removed, section, key);
    return 0;
}
