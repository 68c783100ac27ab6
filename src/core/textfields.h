#pragma once
// The fields of one line of a text data file (sample CSV, zone lists): separated by commas,
// semicolons or tabs, each trimmed of blanks; on a line with none of these, by runs of blanks.

#include <charconv>
#include <string_view>
#include <system_error>
#include <vector>

namespace zel::core {

inline std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

inline std::vector<std::string_view> TextFields(std::string_view line) {
    std::vector<std::string_view> out;
    line = TrimBlanks(line);
    if (line.find_first_of(",;\t") == std::string_view::npos) {
        std::size_t i = 0;
        while ((i = line.find_first_not_of(' ', i)) != std::string_view::npos) {
            std::size_t j = line.find(' ', i);
            if (j == std::string_view::npos) j = line.size();
            out.push_back(line.substr(i, j - i));
            i = j;
        }
        return out;
    }
    std::size_t i = 0;
    while (i <= line.size()) {
        std::size_t j = line.find_first_of(",;\t", i);
        if (j == std::string_view::npos) j = line.size();
        out.push_back(TrimBlanks(line.substr(i, j - i)));
        i = j + 1;
    }
    return out;
}

// The whole field as a number of type T, in decimal with an optional sign; false otherwise.
template <class T>
bool ParseField(std::string_view s, T& out) {
    if (s.size() > 1 && s.front() == '+' && s[1] != '-') s.remove_prefix(1);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace zel::core
