#pragma once
// Start-up rules that need no window: the memory warnings.

#include "platform/sysinfo.h"

#include <string>
#include <vector>

namespace zel::core {

struct MemoryWarning {
    unsigned messageId;
    std::string text;
};
// Message 42 above 75 % memory load; message 43 below 32 000 000 bytes of physical memory.
std::vector<MemoryWarning> MemoryWarnings(const platform::MemoryStatus& status);

}  // namespace zel::core
