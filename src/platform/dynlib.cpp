#include "platform/dynlib.h"

#include <dlfcn.h>

namespace zel::platform {

DynamicLibrary::~DynamicLibrary() {
    Unload();
}

std::string DynamicLibrary::WithDefaultExtension(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ".so";
    return path;
}

bool DynamicLibrary::Load(const std::string& path) {
    Unload();
    std::string full = WithDefaultExtension(path);
    // A bare name would make dlopen search the system's library path.
    if (full.find('/') == std::string::npos) full = "./" + full;
    m_handle = ::dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* e = ::dlerror();
        m_error = e ? e : "dlopen failed";
        return false;
    }
    m_error.clear();
    return true;
}

bool DynamicLibrary::Unload() {
    bool ok = true;
    if (m_handle && ::dlclose(m_handle) != 0) {
        const char* e = ::dlerror();
        m_error = e ? e : "dlclose failed";
        ok = false;
    }
    m_handle = nullptr;
    return ok;
}

void* DynamicLibrary::Symbol(const std::string& name) const {
    return m_handle ? ::dlsym(m_handle, name.c_str()) : nullptr;
}

}  // namespace zel::platform
