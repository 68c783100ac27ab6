#pragma once
// Dynamic libraries (.so) loaded at run time by file name.

#include <string>

namespace zel::platform {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // A path whose file name has no extension gets ".so". Only a complete shared object of
    // this machine is handed to the loader (CheckSharedObject). False when it cannot be
    // loaded; Error() then says why.
    bool Load(const std::string& path);
    // False when the library could not be unloaded (it is forgotten all the same).
    bool Unload();
    bool Loaded() const { return m_handle != nullptr; }
    // The exported symbol, or null.
    void* Symbol(const std::string& name) const;
    const std::string& Error() const { return m_error; }

    static std::string WithDefaultExtension(const std::string& path);

private:
    void* m_handle = nullptr;
    std::string m_error;
};

// Empty when path is a regular file holding a whole ELF shared object for this machine (class,
// byte order, machine, type), whose program headers and loaded segments lie inside the file;
// otherwise why not. The loader would map a truncated file and die on the missing pages.
std::string CheckSharedObject(const std::string& path);

}  // namespace zel::platform
