#include "platform/systemdir.h"

#include <cstdlib>

namespace zel::platform {

std::string SystemDirectory() {
    const char* env = std::getenv("ZELMORA_SYSTEM_DIR");
    std::string dir = env && *env ? env : kDefaultSystemDirectory;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

}  // namespace zel::platform
