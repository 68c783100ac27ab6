#include "core/messages.h"

#include "core/messages_data.h"

#include <cstdlib>
#include <map>
#include <string_view>

namespace zel::core {
namespace {

std::string Unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[i + 1];
            if (n == 'n' || n == 'r' || n == '"' || n == '\\') {
                out.push_back(n == 'n' ? '\n' : n == 'r' ? '\r' : n);
                ++i;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

const std::map<unsigned, std::string>& Catalogue() {
    static const std::map<unsigned, std::string> catalogue = [] {
        std::map<unsigned, std::string> m;
        std::string_view text = kMessageCatalogue;
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t nl = text.find('\n', pos);
            if (nl == std::string_view::npos) nl = text.size();
            std::string_view line = text.substr(pos, nl - pos);
            pos = nl + 1;
            if (line.empty() || line.front() == '#') continue;
            std::size_t tab = line.find('\t');
            if (tab == std::string_view::npos) continue;
            unsigned id = static_cast<unsigned>(
                std::strtoul(std::string(line.substr(0, tab)).c_str(), nullptr, 10));
            m[id] = Unescape(line.substr(tab + 1));
        }
        return m;
    }();
    return catalogue;
}

}  // namespace

std::string LoadMessage(unsigned id) {
    const auto& c = Catalogue();
    auto it = c.find(id);
    return it == c.end() ? std::string() : it->second;
}

std::string MonthAbbreviation(int month) {
    return month >= 1 && month <= 12 ? LoadMessage(static_cast<unsigned>(7 + month))
                                     : std::string();
}

std::string WeekdayAbbreviation(int weekday) {
    return weekday >= 0 && weekday <= 6 ? LoadMessage(static_cast<unsigned>(20 + weekday))
                                        : std::string();
}

}  // namespace zel::core
