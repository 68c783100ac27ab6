// The resource lookup: an installed copy must win over the source tree a build came from, and
// a copy named by the environment over both.
#include "core/resources.h"

#include "common/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using zel::core::FindResourceFile;
using zel::core::ResourceRoots;
using zel::testing::TempDir;

namespace {

TEST(ResourceRoots, EnvironmentThenInstalledCopyThenSourceTree) {
    EXPECT_EQ(
        ResourceRoots("/srv/res/", "/usr/bin", "/src/zelmora/resources"),
        (std::vector<std::string>{"/srv/res", "/usr/share/zelmora", "/src/zelmora/resources"}));
    // The installed copy is found beside the program wherever the tree was installed.
    EXPECT_EQ(ResourceRoots(nullptr, "/opt/zel/bin", ""),
              (std::vector<std::string>{"/opt/zel/share/zelmora"}));
    EXPECT_EQ(ResourceRoots("", "/usr/bin", ""), (std::vector<std::string>{"/usr/share/zelmora"}));
    EXPECT_TRUE(ResourceRoots(nullptr, "", "").empty());
}

TEST(ResourceRoots, RunningProgramLooksBesideItself) {
    std::vector<std::string> roots = ResourceRoots();
    ASSERT_FALSE(roots.empty());
    // The test executables live in <build>/tests: their installed copy would be <build>/share.
    const std::string beside =
        std::filesystem::path(zel::testing::BinaryDir() + "/share/zelmora").lexically_normal();
    EXPECT_NE(std::find(roots.begin(), roots.end(), beside), roots.end()) << beside;
}

TEST(FindResourceFile, FirstRootThatHoldsTheFileWins) {
    TempDir env, prefix, source;  // prefix: a tree installed with bin/ and share/zelmora/
    prefix.Write("share/zelmora/help/index.html", "installed");
    source.Write("help/index.html", "source");
    source.Write("images/only-in-source.png", "png");
    env.Write("images/index.html/README", "a directory of that name is no file");
    const std::vector<std::string> roots =
        ResourceRoots(env.Path().c_str(), prefix.Path() + "/bin", source.Path());

    EXPECT_EQ(FindResourceFile("help", "index.html", roots),
              prefix.Path() + "/share/zelmora/help/index.html");
    EXPECT_EQ(FindResourceFile("images", "only-in-source.png", roots),
              source.Path() + "/images/only-in-source.png");
    EXPECT_EQ(FindResourceFile("images", "index.html", roots), "");
    EXPECT_EQ(FindResourceFile("help", "missing.html", roots), "");
    EXPECT_EQ(FindResourceFile("help", "", roots), "");

    env.Write("help/index.html", "environment");
    EXPECT_EQ(FindResourceFile("help", "index.html", roots), env.Path() + "/help/index.html");
}

}  // namespace
