#pragma once
// Where the programs find their resource folders (images, help, sounds ...). The order is fixed
// so that an installed copy always wins over the source tree a build was made from, and a
// service technician can point a station at another copy without rebuilding.

#include <string>
#include <string_view>
#include <vector>

namespace zel::core {

// The roots searched, in this order:
//  1. $ZELMORA_RESOURCE_DIR, when set and not empty;
//  2. <directory of the running program>/../share/zelmora: the installed copy
//     (/usr/bin/zelmora finds /usr/share/zelmora, wherever the tree was installed);
//  3. the source tree's resources/ of a development build (packaged builds leave it out).
std::vector<std::string> ResourceRoots();

// The same from given parts; empty parts are left out, paths are normalised.
std::vector<std::string> ResourceRoots(const char* environment, const std::string& programDir,
                                       const std::string& sourceDir);

// root/subdir/fileName of the first root that holds it as a regular file; empty when none.
std::string FindResourceFile(std::string_view subdir, std::string_view fileName,
                             const std::vector<std::string>& roots);
std::string FindResourceFile(std::string_view subdir, std::string_view fileName);

}  // namespace zel::core
