#include "platform/sysinfo.h"

#include "platform/files.h"

#include <cstdlib>
#include <sstream>

namespace zel::platform {

MemoryStatus ParseMemInfo(const std::string& text) {
    std::uint64_t totalKb = 0, availableKb = 0, freeKb = 0;
    bool haveAvailable = false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        auto value = [&](const char* key, std::uint64_t& out) {
            std::string k = std::string(key) + ":";
            if (line.rfind(k, 0) != 0) return false;
            out = std::strtoull(line.c_str() + k.size(), nullptr, 10);
            return true;
        };
        value("MemTotal", totalKb);
        value("MemFree", freeKb);
        if (value("MemAvailable", availableKb)) haveAvailable = true;
    }
    MemoryStatus s;
    s.physicalBytes = totalKb * 1024;
    if (totalKb > 0) {
        std::uint64_t avail = haveAvailable ? availableKb : freeKb;
        if (avail > totalKb) avail = totalKb;
        s.loadPercent = static_cast<int>((totalKb - avail) * 100 / totalKb);
    }
    return s;
}

MemoryStatus QueryMemoryStatus() {
    auto text = ReadWholeFile("/proc/meminfo");
    return text ? ParseMemInfo(*text) : MemoryStatus{};
}

std::vector<PortRange> ParseIoPorts(const std::string& text) {
    std::vector<PortRange> ranges;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos) continue;
        std::size_t dash = line.find('-', indent);
        std::size_t colon = line.find(':', indent);
        if (dash == std::string::npos || colon == std::string::npos || dash > colon) continue;
        PortRange r;
        r.first = static_cast<unsigned>(std::strtoul(line.c_str() + indent, nullptr, 16));
        r.last = static_cast<unsigned>(std::strtoul(line.c_str() + dash + 1, nullptr, 16));
        std::size_t name = line.find_first_not_of(' ', colon + 1);
        r.owner = name == std::string::npos ? "" : line.substr(name);
        r.depth = static_cast<int>(indent / 2);
        ranges.push_back(r);
    }
    return ranges;
}

std::vector<PortRange> QueryBusyPortRanges() {
    auto text = ReadWholeFile("/proc/ioports");
    return text ? ParseIoPorts(*text) : std::vector<PortRange>{};
}

}  // namespace zel::platform
