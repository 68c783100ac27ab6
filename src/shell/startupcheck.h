#pragma once
// Start-up rules that need no window: the database path split and the memory warnings.

#include "platform/sysinfo.h"

#include <string>
#include <vector>

namespace zel::shell {

struct DatabasePath {
    std::string directory;  // up to and with the last separator
    std::string name;       // the file name without its extension
};
DatabasePath SplitDatabasePath(const std::string& path);

struct MemoryWarning {
    unsigned messageId;
    std::string text;
};
// Message 42 above 75 % memory load; message 43 below 32 000 000 bytes of physical memory.
std::vector<MemoryWarning> MemoryWarnings(const platform::MemoryStatus& status);

}  // namespace zel::shell
