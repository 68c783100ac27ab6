#pragma once
// Whether this process still has a test plug-in of plugins/testing loaded.

#include "common/tempdir.h"

#include <string>

#include <dlfcn.h>

namespace zel::testing {

inline bool TestPluginMapped(const std::string& name) {
    const std::string path = BinaryDir() + "/plugins/testing/" + name + ".so";
    void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return handle != nullptr;
}

}  // namespace zel::testing
