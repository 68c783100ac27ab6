#include "fuzz/target.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace zel::fuzz {

void Require(bool holds, const char* rule) {
    if (holds) return;
    std::fprintf(stderr, "fuzz: rule broken: %s\n", rule);
    std::abort();
}

namespace {

struct ScratchDirectory {
    ScratchDirectory() {
        // In memory where there is such a file system: a file rewritten at every input would
        // otherwise be flushed to disk at every close.
        std::error_code ec;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                ? std::filesystem::path("/dev/shm")
                : std::filesystem::temp_directory_path();
        std::string tmpl = (base / "zelfuzz.XXXXXX").string();
        const char* made = ::mkdtemp(tmpl.data());
        Require(made != nullptr, "a scratch directory can be made");
        path = made;
    }
    ~ScratchDirectory() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

}  // namespace

const std::string& Scratch() {
    static const ScratchDirectory dir;
    return dir.path;
}

std::string PutFile(const std::string& name, std::string_view bytes) {
    const std::string path = Scratch() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string_view Take(std::string_view& rest, std::size_t n) {
    std::string_view head = rest.substr(0, n);
    rest.remove_prefix(head.size());
    return head;
}

}  // namespace zel::fuzz
