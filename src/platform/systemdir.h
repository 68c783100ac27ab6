#pragma once
// The fixed system directory that stands in for the Windows directory: it holds
// zelenvironement.cfg and is the fallback configuration directory.

#include <string>

namespace zel::platform {

inline constexpr const char* kDefaultSystemDirectory = "/etc/zelmora";

// $ZELMORA_SYSTEM_DIR when set and not empty, else /etc/zelmora; never ends with '/'.
std::string SystemDirectory();

}  // namespace zel::platform
