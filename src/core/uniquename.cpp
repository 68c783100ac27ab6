#include "core/uniquename.h"

#include <algorithm>

namespace zel::core {

bool IsValidUniqueName(std::string_view name) {
    return name.size() == kUniqueNameLength &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::string PatientFilePath(std::string_view directory, std::string_view unique,
                            std::string_view suffix) {
    if (!IsValidUniqueName(unique)) return {};
    std::string path(directory);
    if (!path.empty() && path.back() != '/') path += '/';
    path += unique;
    path += suffix;
    return path;
}

}  // namespace zel::core
