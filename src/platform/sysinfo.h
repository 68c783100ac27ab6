#pragma once
// Memory figures and the machine's busy I/O port ranges.

#include <cstdint>
#include <string>
#include <vector>

namespace zel::platform {

struct MemoryStatus {
    int loadPercent = 0;              // share of physical memory in use, 0..100
    std::uint64_t physicalBytes = 0;  // total physical memory
};

MemoryStatus QueryMemoryStatus();
// The figures from the text of /proc/meminfo (tests feed their own).
MemoryStatus ParseMemInfo(const std::string& text);

struct PortRange {
    unsigned first = 0;
    unsigned last = 0;
    std::string owner;
    int depth = 0;  // nesting level in the listing
};

std::vector<PortRange> QueryBusyPortRanges();
std::vector<PortRange> ParseIoPorts(const std::string& text);

}  // namespace zel::platform
