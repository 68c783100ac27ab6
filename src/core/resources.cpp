#include "core/resources.h"

#include "platform/process.h"

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

namespace zel::core {
namespace {

std::string Normal(const std::string& path) {
    std::string p = std::filesystem::path(path).lexically_normal().string();
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

}  // namespace

std::vector<std::string> ResourceRoots(const char* environment, const std::string& programDir,
                                       const std::string& sourceDir) {
    std::vector<std::string> roots;
    if (environment && *environment) roots.push_back(Normal(environment));
    if (!programDir.empty()) roots.push_back(Normal(programDir + "/../share/zelmora"));
    if (!sourceDir.empty()) roots.push_back(Normal(sourceDir));
    return roots;
}

std::vector<std::string> ResourceRoots() {
#ifdef ZEL_SOURCE_RESOURCE_DIR
    const std::string source = ZEL_SOURCE_RESOURCE_DIR;
#else
    const std::string source;
#endif
    return ResourceRoots(std::getenv("ZELMORA_RESOURCE_DIR"), platform::ProgramDirectory(), source);
}

std::string FindResourceFile(std::string_view subdir, std::string_view fileName,
                             const std::vector<std::string>& roots) {
    if (fileName.empty()) return {};
    for (const std::string& root : roots) {
        std::string path = root + "/";
        if (!subdir.empty()) path.append(subdir).append("/");
        path.append(fileName);
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
    }
    return {};
}

std::string FindResourceFile(std::string_view subdir, std::string_view fileName) {
    return FindResourceFile(subdir, fileName, ResourceRoots());
}

}  // namespace zel::core
