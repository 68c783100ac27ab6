// The install tree that the Debian package is made of: `cmake --install` into a fresh directory
// must hold every program, plug-in, resource, configuration and desktop file, nothing of the
// tests, and the installed programs must run from it with the installed copies.
#include "common/runprogram.h"
#include "common/tempdir.h"
#include "platform/profile.h"
#include "platform/systemdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zel::testing::BinaryDir;
using zel::testing::RunCommand;
using zel::testing::SourceDir;
using zel::testing::TempDir;

const std::string kPrefix = ZEL_INSTALL_PREFIX;
const std::string kInstance = ZEL_INSTANCE;

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

// Every regular file below dir, as paths relative to it.
std::set<std::string> FilesBelow(const std::string& dir) {
    std::set<std::string> out;
    if (!fs::is_directory(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out.insert(fs::relative(e.path(), dir).string());
    return out;
}

class InstallTree : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_root = new TempDir;
        auto r = RunCommand("DESTDIR=" + Quote(s_root->Path()) + " " + Quote(ZEL_CMAKE_COMMAND) +
                            " --install " + Quote(BinaryDir()) + " 2>&1");
        s_status = r.status;
        s_log = r.out;
    }
    static void TearDownTestSuite() {
        delete s_root;
        s_root = nullptr;
    }
    void SetUp() override { ASSERT_EQ(s_status, 0) << s_log; }

    // A path of the tree, given as the installed system would see it ("/usr/bin/zelmora").
    static std::string At(const std::string& installed) { return s_root->Path() + installed; }
    static std::string Share() { return kPrefix + "/share"; }
    static bool Has(const std::string& installed) { return fs::is_regular_file(At(installed)); }

    static TempDir* s_root;
    static int s_status;
    static std::string s_log;
};

TempDir* InstallTree::s_root = nullptr;
int InstallTree::s_status = -1;
std::string InstallTree::s_log;

TEST_F(InstallTree, HoldsEveryProgramLibraryAndPlugin) {
    for (const auto& e : fs::directory_iterator(SourceDir() + "/apps")) {
        const std::string program = e.path().filename().string();
#ifndef ZEL_HAVE_GUI
        if (program == "zelmora") continue;
#endif
        EXPECT_TRUE(Has(kPrefix + "/bin/" + program)) << program;
    }
    EXPECT_TRUE(Has(kPrefix + "/lib/zelmora/libzel_sim.so"));
    // The plug-ins of the build's plug-in directory, and not the tests' own beside them.
    std::set<std::string> built;
    for (const auto& e : fs::directory_iterator(BinaryDir() + "/plugins"))
        if (e.is_regular_file()) built.insert(e.path().filename().string());
    EXPECT_FALSE(built.empty());
    EXPECT_EQ(FilesBelow(At(kPrefix + "/lib/zelmora/plugins")), built);
    EXPECT_FALSE(fs::exists(At(kPrefix + "/include")));
}

TEST_F(InstallTree, HoldsEveryResourceFolderButTheDemo) {
    for (const auto& e : fs::directory_iterator(SourceDir() + "/resources")) {
        const std::string folder = e.path().filename().string();
        if (!e.is_directory() || folder == "demo") continue;
        std::set<std::string> expected = FilesBelow(e.path().string());
        std::erase_if(expected,
                      [](const std::string& f) { return fs::path(f).filename() == "README.md"; });
        EXPECT_FALSE(expected.empty()) << folder;
        EXPECT_EQ(FilesBelow(At(Share() + "/zelmora/" + folder)), expected) << folder;
    }
    EXPECT_FALSE(fs::exists(At(Share() + "/zelmora/demo")));
    EXPECT_TRUE(Has(Share() + "/zelmora/plugins/virtual/patients/normal.cfg"));
}

TEST_F(InstallTree, SystemDirectoryHoldsTheFirstInstance) {
    // Where the files go is where the programs look when no variable says otherwise.
    EXPECT_EQ(std::string(zel::platform::kDefaultSystemDirectory), ZEL_INSTALL_SYSTEM_DIR);
    const std::string sys = At(ZEL_INSTALL_SYSTEM_DIR);
    EXPECT_EQ(zel::platform::GetPrivateProfileString("ENVIRONEMENT", kInstance, "", 29,
                                                     sys + "/zelenvironement.cfg"),
              kInstance);
    std::set<std::string> demo = FilesBelow(SourceDir() + "/resources/demo/demo");
    std::erase_if(demo, [](const std::string& f) { return fs::path(f).extension() != ".cfg"; });
    EXPECT_EQ(FilesBelow(sys + "/" + kInstance), demo);

    const std::string cfg = sys + "/" + kInstance + "/zelmora.cfg";
    auto key = [&](const char* section, const char* name) {
        return zel::platform::GetPrivateProfileString(section, name, "", 199, cfg);
    };
    const std::string data = std::string(ZEL_INSTALL_DATA_DIR) + "/" + kInstance;
    EXPECT_EQ(key("DEVICEDLL", "dir"), kPrefix + "/lib/zelmora/plugins");
    EXPECT_EQ(key("DATABASE", "current"), data + "/database/" + kInstance + ".bdm");
    EXPECT_EQ(key("DATABASE", "defaultdir"), data + "/database/");
    EXPECT_EQ(key("DIRECTORY", "export"), data + "/export/");
    EXPECT_EQ(key("BATCH", "DIR"), data + "/batch/");
    // No patient data in the package: the post-install makes its directories.
    EXPECT_FALSE(fs::exists(At(ZEL_INSTALL_DATA_DIR)));
}

TEST_F(InstallTree, EveryFileUnderEtcIsAConffile) {
    std::set<std::string> etc;
    for (const std::string& f : FilesBelow(At("/etc"))) etc.insert("/etc/" + f);
    std::set<std::string> conffiles;
    std::ifstream in(BinaryDir() + "/packaging/debian/conffiles");
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) conffiles.insert(line);
    EXPECT_EQ(conffiles, etc);
    // The priority grant is there to be switched on, not on.
    std::ifstream limits(At("/etc/security/limits.d/zelmora.conf"));
    std::string line;
    int grants = 0;
    while (std::getline(limits, line)) {
        if (line.find("nice") != std::string::npos && line.find('@') != std::string::npos) {
            ++grants;
            EXPECT_EQ(line.front(), '#') << line;
        }
    }
    EXPECT_EQ(grants, 1);
}

TEST_F(InstallTree, HoldsTheDesktopFilesAndManualPages) {
    EXPECT_TRUE(Has(Share() + "/applications/" ZEL_APP_ID ".desktop"));
    EXPECT_TRUE(Has(Share() + "/metainfo/" ZEL_APP_ID ".metainfo.xml"));
    EXPECT_TRUE(Has(Share() + "/mime/packages/zelmora.xml"));
    EXPECT_TRUE(Has(Share() + "/doc/zelmora/copyright"));
    EXPECT_TRUE(Has(Share() + "/doc/zelmora/changelog.gz"));
    const std::set<std::string> icons = FilesBelow(SourceDir() + "/packaging/icons/hicolor");
    for (const char* size :
         {"16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"})
        EXPECT_EQ(icons.count(std::string(size) + "/apps/zelmora.png"), 1u) << size;
    EXPECT_EQ(FilesBelow(At(Share() + "/icons/hicolor")), icons);

    std::ifstream desktop(At(Share() + "/applications/" ZEL_APP_ID ".desktop"));
    std::stringstream text;
    text << desktop.rdbuf();
    EXPECT_NE(text.str().find("\nExec=zelmora -i " + kInstance + "\n"), std::string::npos);
    EXPECT_NE(text.str().find("\nIcon=zelmora\n"), std::string::npos);

    // zelmora-cli's page is made from its help: every command the help names is in it.
    auto page = RunCommand("gzip -dc " + Quote(At(Share() + "/man/man1/zelmora-cli.1.gz")));
    ASSERT_EQ(page.status, 0);
    auto help = zel::testing::RunCli("help");
    std::istringstream lines(help.out);
    int commands = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  ", 0) != 0) continue;
        std::string name = line.substr(2, line.find(' ', 2) - 2);
        std::string roff;
        for (char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(page.out.find(".B " + roff + "\n"), std::string::npos) << name;
        ++commands;
    }
    EXPECT_GT(commands, 5);
    EXPECT_TRUE(Has(Share() + "/man/man1/zelmora.1.gz"));
}

// The validators of the desktop files, where the machine has them (./zel installs them).
TEST_F(InstallTree, DesktopFilesValidate) {
    if (RunCommand("command -v desktop-file-validate appstreamcli >/dev/null").status != 0)
        GTEST_SKIP() << "desktop-file-validate or appstreamcli missing";
    auto d = RunCommand("desktop-file-validate " +
                        Quote(At(Share() + "/applications/" ZEL_APP_ID ".desktop")) + " 2>&1");
    EXPECT_EQ(d.status, 0) << d.out;
    EXPECT_EQ(d.out, "");
    auto a = RunCommand("appstreamcli validate --no-net --explain " +
                        Quote(At(Share() + "/metainfo/" ZEL_APP_ID ".metainfo.xml")) + " 2>&1");
    EXPECT_EQ(a.status, 0) << a.out;
}

TEST_F(InstallTree, InstalledProgramsRunWithTheInstalledCopies) {
    const std::string cli = Quote(At(kPrefix + "/bin/zelmora-cli"));
    auto v = RunCommand(cli + " --version");
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out.rfind("KESTOVA Zelmora Version", 0), 0u) << v.out;

    // The installed copy of a resource, not the source tree's.
    auto r = RunCommand("env -u ZELMORA_RESOURCE_DIR " + cli + " resources help index.html");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\"found\":\"" + At(Share() + "/zelmora/help/index.html") + "\""),
              std::string::npos)
        << r.out;

    // The plug-in loads from its installed directory with the installed shared library.
    TempDir config;
    fs::copy(At(std::string(ZEL_INSTALL_SYSTEM_DIR) + "/" + kInstance), config.Path());
    const std::string dir = " --config-dir " + Quote(config.Path());
    ASSERT_EQ(RunCommand(cli + dir + " config set zelmora.cfg DEVICEDLL dir " +
                         Quote(At(kPrefix + "/lib/zelmora/plugins")) + " >/dev/null")
                  .status,
              0);
    auto d = RunCommand(cli + dir + " device info --name VIRTUAL");
    EXPECT_EQ(d.status, 0) << d.out;
    EXPECT_NE(d.out.find("\"loaded\":true"), std::string::npos) << d.out;
}

}  // namespace
