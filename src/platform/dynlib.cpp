#include "platform/dynlib.h"

#include "platform/files.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::platform {
namespace {

#if defined(__x86_64__)
constexpr int kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int kMachine = EM_386;
#else
#error "the ELF machine of this architecture is not known"
#endif
constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

bool ReadExactly(int fd, void* data, std::size_t size, std::uint64_t offset) {
    char* p = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, p + done, size - done, static_cast<off_t>(offset + done));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// offset + size within fileSize, without overflow.
bool Inside(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize) {
    return offset <= fileSize && size <= fileSize - offset;
}

std::string CheckElf(int fd, std::uint64_t fileSize) {
    ElfW(Ehdr) eh;
    if (fileSize < sizeof eh || !ReadExactly(fd, &eh, sizeof eh, 0))
        return "too short for an ELF header";
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0) return "not an ELF file";
    if (eh.e_ident[EI_CLASS] != kClass) return "ELF class of another machine";
    const unsigned char data =
        std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
    if (eh.e_ident[EI_DATA] != data) return "ELF byte order of another machine";
    if (eh.e_ident[EI_VERSION] != EV_CURRENT || eh.e_version != EV_CURRENT)
        return "unknown ELF version";
    if (eh.e_type != ET_DYN) return "not a shared object";
    if (eh.e_machine != kMachine) return "built for another machine";
    if (eh.e_phentsize != sizeof(ElfW(Phdr)) || eh.e_phnum == 0 || eh.e_phnum == PN_XNUM)
        return "no usable program headers";
    const std::uint64_t tableSize = std::uint64_t{eh.e_phnum} * sizeof(ElfW(Phdr));
    if (!Inside(eh.e_phoff, tableSize, fileSize)) return "program headers beyond the end of file";
    std::vector<ElfW(Phdr)> ph(eh.e_phnum);
    if (!ReadExactly(fd, ph.data(), tableSize, eh.e_phoff)) return "program headers unreadable";
    bool load = false, dynamic = false;
    for (const ElfW(Phdr) & h : ph) {
        if (h.p_type == PT_LOAD) {
            load = true;
            if (h.p_filesz > h.p_memsz) return "segment larger in the file than in memory";
        }
        if (h.p_type == PT_DYNAMIC) dynamic = true;
        if (h.p_type == PT_LOAD || h.p_type == PT_DYNAMIC || h.p_type == PT_INTERP ||
            h.p_type == PT_NOTE || h.p_type == PT_GNU_EH_FRAME) {
            if (!Inside(h.p_offset, h.p_filesz, fileSize))
                return "truncated: segment beyond the end of file";
        }
    }
    if (!load || !dynamic) return "no loadable dynamic segments";
    return {};
}

}  // namespace

std::string CheckSharedObject(const std::string& path) {
    FileResult r;
    int fd = OpenRegularFile(path, O_RDONLY, r);
    if (fd < 0) return DescribeFileResult(r);
    struct stat st {};
    std::string why = ::fstat(fd, &st) != 0 ? "cannot be read"
                                            : CheckElf(fd, static_cast<std::uint64_t>(st.st_size));
    ::close(fd);
    return why;
}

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
    if (std::string why = CheckSharedObject(full); !why.empty()) {
        m_error = full + ": " + why;
        return false;
    }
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
