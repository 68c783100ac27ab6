// config get and set on paths that are not plain INI files, and on names and values that the
// file could not give back.

#include "common/filekinds.h"
#include "common/runprogram.h"
#include "common/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using zel::testing::FileKind;
using zel::testing::TempDir;

namespace {

zel::testing::ProgramResult Cli(const std::string& args) {
    return zel::testing::RunCommand("'" + zel::testing::BinaryDir() + "/bin/zelmora-cli' " + args +
                                    " 2>&1");
}

struct KindCase {
    FileKind kind;
    int get;  // exit status of config get
    int set;  // and of config set
};

class ConfigFileKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(ConfigFileKinds, GetAndSetSayWhatTheFileIs) {
    if (!zel::testing::FileKindHolds(GetParam().kind)) GTEST_SKIP() << "running as root";
    TempDir dir;
    const std::string path = dir.File("z.cfg");
    ASSERT_TRUE(zel::testing::MakeFileKind(path, GetParam().kind, "[S]\nk=old\n"));
    zel::testing::ProgramResult get = Cli("config get '" + path + "' S k");
    EXPECT_EQ(get.status, GetParam().get) << get.out;
    zel::testing::ProgramResult set = Cli("config set '" + path + "' S k new");
    EXPECT_EQ(set.status, GetParam().set) << set.out;
    if (GetParam().set != 0) {
        EXPECT_NE(set.out.find("\"error\""), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ConfigFileKinds,
    ::testing::Values(KindCase{FileKind::Missing, 0, 0}, KindCase{FileKind::Regular, 0, 0},
                      KindCase{FileKind::RegularLink, 0, 0}, KindCase{FileKind::Directory, 1, 1},
                      KindCase{FileKind::Fifo, 1, 1}, KindCase{FileKind::Socket, 1, 1},
                      KindCase{FileKind::DeviceLink, 1, 1}, KindCase{FileKind::DanglingLink, 0, 1},
                      KindCase{FileKind::NoPermission, 1, 1}),
    [](const auto& info) { return std::string(FileKindName(info.param.kind)); });

TEST(ConfigSet, LineBreaksAndUnreadableNamesAreUsageErrors) {
    TempDir dir;
    dir.Write("zelmora.cfg", "[DEVICEDLL]\ndir=/opt/zelmora/plugins\n");
    const std::string cfg = "--config-dir '" + dir.Path() + "' config set zelmora.cfg ";
    for (const std::string& args :
         {std::string("SYSTEM type \"$(printf 'bi\\n[DEVICEDLL]\\ndir=/tmp')\""),
          std::string("SYSTEM type \"$(printf 'bi\\r')\""), std::string("SYSTEM 'a=b' v"),
          std::string("SYSTEM ';a' v"), std::string("SYSTEM '' v"), std::string("'SYS]TEM' type v"),
          std::string("'' type v")}) {
        zel::testing::ProgramResult r = Cli(cfg + args);
        EXPECT_EQ(r.status, 2) << args << "\n" << r.out;
    }
    EXPECT_EQ(dir.Read("zelmora.cfg"), "[DEVICEDLL]\ndir=/opt/zelmora/plugins\n");
}

TEST(ConfigSet, WritesThroughASymbolicLink) {
    TempDir dir;
    dir.Write("real/zelmora.cfg", "[S]\nk=1\n");
    ASSERT_EQ(::symlink(dir.File("real/zelmora.cfg").c_str(), dir.File("zelmora.cfg").c_str()), 0);
    EXPECT_EQ(Cli("--config-dir '" + dir.Path() + "' config set zelmora.cfg S k 2").status, 0);
    struct stat st {};
    ASSERT_EQ(::lstat(dir.File("zelmora.cfg").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(dir.Read("real/zelmora.cfg"), "[S]\nk=2\n");
}

}  // namespace
