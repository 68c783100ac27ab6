#include "saccade/sequences.h"

#include "core/config.h"
#include "platform/cp1252.h"
#include "platform/profile.h"

#include <cstdio>

namespace zel::saccade {

namespace {

// INI values are cut to this many characters; a step or a name is far shorter.
constexpr std::size_t kValueChars = 255;

bool Missing(const std::string& value) {
    return core::EqualsNoCase(value, core::kAbsent);
}

std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    auto separator = [](char c) { return c == ' ' || c == ',' || c == '\t'; };
    while (i < text.size()) {
        while (i < text.size() && separator(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !separator(text[i])) ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

std::int32_t LeadingInt(std::string_view token) {
    return platform::ParseProfileInt(token, 0);
}

}  // namespace

std::string SequenceFilePath() {
    return core::ConfigPath(kSequenceFile);
}

std::vector<std::string> ReadSequenceNames(const std::string& path) {
    std::vector<std::string> names;
    for (int i = 0;; ++i) {
        std::string name =
            core::ReadStringKey("LIST", std::to_string(i), core::kAbsent, kValueChars, path);
        if (Missing(name)) break;
        const std::size_t stored = platform::Utf8ToCp1252(name).size();
        if (stored == 0 || stored > kMaxSequenceName) continue;
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<SaccadeStep> ReadSequenceSteps(const std::string& name, const std::string& path) {
    std::vector<SaccadeStep> steps;
    if (name.empty() || !platform::IsValidProfileSection(name)) return steps;
    for (int i = 0;; ++i) {
        const std::string value =
            core::ReadStringKey(name, std::to_string(i), core::kAbsent, kValueChars, path);
        if (Missing(value)) break;
        steps.push_back(ParseStep(value));
    }
    return steps;
}

SaccadeStep ParseStep(std::string_view value) {
    const auto tokens = Tokens(value);
    SaccadeStep s;
    if (!tokens.empty()) s.position = LeadingInt(tokens[0]);
    if (tokens.size() > 1) s.duration = LeadingInt(tokens[1]);
    return s;
}

int FindSequenceEntry(const std::vector<std::string>& names, std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (std::string_view(names[i]).substr(0, name.size()) == name) return static_cast<int>(i);
    return -1;
}

std::string FormatStep(const SaccadeStep& step) {
    char text[80];
    std::snprintf(text, sizeof text, "[P :  %d\xC2\xB0 ]  [D: %.1f sec ]", step.position,
                  step.duration / 10.0);
    return text;
}

}  // namespace zel::saccade
