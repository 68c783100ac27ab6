#include "core/startupcheck.h"

#include "core/messages.h"

#include <cstdio>

namespace zel::core {
namespace {

std::string FormatInt(const std::string& format, long long value) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 'd') {
                out += std::to_string(value);
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

}  // namespace

std::vector<MemoryWarning> MemoryWarnings(const platform::MemoryStatus& status) {
    std::vector<MemoryWarning> out;
    if (status.loadPercent > 75)
        out.push_back({42, FormatInt(LoadMessage(42), status.loadPercent)});
    if (status.physicalBytes < 32000000ULL)
        out.push_back({43, FormatInt(LoadMessage(43),
                                     static_cast<long long>(status.physicalBytes / 1048576ULL))});
    return out;
}

}  // namespace zel::core
