// INI files given as paths that are not plain files, names and values that cannot be read
// back, and the lock file of the system mutex.

#include "common/filekinds.h"
#include "common/tempdir.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/sync.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace zel::platform;
using zel::testing::FileKind;
using zel::testing::TempDir;

namespace {

const char* kText = "[S]\nk=old\n";

struct KindCase {
    FileKind kind;
    FileResult read;   // what a read says of the file
    FileResult write;  // what a write does
};

class IniFileKinds : public ::testing::TestWithParam<KindCase> {
protected:
    void SetUp() override {
        if (!zel::testing::FileKindHolds(GetParam().kind)) GTEST_SKIP() << "running as root";
        ASSERT_TRUE(zel::testing::MakeFileKind(m_path, GetParam().kind, kText));
    }
    // What the path is once the test is done: its type and, for a file, its content.
    std::string Shape() const {
        struct stat st {};
        if (::lstat(m_path.c_str(), &st) != 0) return "none";
        if (S_ISLNK(st.st_mode)) return "link";
        if (!S_ISREG(st.st_mode)) return "special";
        return m_dir.Read("z.cfg");
    }
    TempDir m_dir;
    std::string m_path = m_dir.File("z.cfg");
};

// Never blocks on a FIFO, never replaces a special file or a link, never writes over a file it
// could not read.
TEST_P(IniFileKinds, ReadsAndWritesOnlyRegularFiles) {
    const KindCase& c = GetParam();
    const std::string before = Shape();
    ProfileValue v = ReadProfileValue("S", "k", m_path);
    EXPECT_EQ(v.file, c.read);
    EXPECT_EQ(v.value.has_value(), c.read == FileResult::Ok);
    EXPECT_EQ(GetPrivateProfileString("S", "k", "def", 39, m_path),
              c.read == FileResult::Ok ? "old" : "def");
    EXPECT_EQ(WriteProfileString("S", "k", "new", m_path), c.write);
    if (c.write != FileResult::Ok) {
        EXPECT_EQ(Shape(), before);
    } else {
        EXPECT_EQ(GetPrivateProfileString("S", "k", "", 39, m_path), "new");
        if (c.kind == FileKind::RegularLink) {
            EXPECT_EQ(Shape(), "link");  // the link survives, its target holds the key
            EXPECT_EQ(m_dir.Read("z.cfg.target"), "[S]\nk=new\n");
        }
    }
    if (c.kind == FileKind::DanglingLink) {
        EXPECT_FALSE(FileExists(m_path + ".target"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, IniFileKinds,
    ::testing::Values(
        KindCase{FileKind::Missing, FileResult::Missing, FileResult::Ok},
        KindCase{FileKind::Regular, FileResult::Ok, FileResult::Ok},
        KindCase{FileKind::RegularLink, FileResult::Ok, FileResult::Ok},
        KindCase{FileKind::Directory, FileResult::NotRegular, FileResult::NotRegular},
        KindCase{FileKind::Fifo, FileResult::NotRegular, FileResult::NotRegular},
        KindCase{FileKind::Socket, FileResult::NotRegular, FileResult::NotRegular},
        KindCase{FileKind::DeviceLink, FileResult::NotRegular, FileResult::NotRegular},
        KindCase{FileKind::DanglingLink, FileResult::Missing, FileResult::BrokenLink},
        KindCase{FileKind::NoPermission, FileResult::Unreadable, FileResult::Unreadable}),
    [](const auto& info) { return std::string(FileKindName(info.param.kind)); });

TEST(IniFiles, AFifoIsRefusedWhileAWriterHoldsItOpen) {
    TempDir dir;
    const std::string path = dir.File("z.cfg");
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    // With a writer present an open for reading would succeed and the read would wait.
    int writer = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(ReadRegularFile(path).result, FileResult::NotRegular);
    EXPECT_EQ(WriteProfileString("S", "k", "v", path), FileResult::NotRegular);
    ::close(writer);
}

struct NameCase {
    const char* section;
    const char* key;
    const char* value;
    bool readable;  // else refused: it would be written as a line that reads back otherwise
};

class ProfileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ProfileNames, AreWrittenOnlyWhenTheyReadBack) {
    TempDir dir;
    dir.Write("z.cfg", kText);
    const NameCase& c = GetParam();
    const FileResult r =
        WriteProfileString(c.section, c.key, std::string_view(c.value), dir.File("z.cfg"));
    if (c.readable) {
        ASSERT_EQ(r, FileResult::Ok);
        EXPECT_EQ(FindProfileValue(dir.Read("z.cfg"), c.section, c.key), std::string(c.value));
        EXPECT_EQ(FindProfileValue(dir.Read("z.cfg"), "S", "k"), "old");
    } else {
        EXPECT_EQ(r, FileResult::Refused);
        EXPECT_EQ(dir.Read("z.cfg"), kText);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileNames,
    ::testing::Values(NameCase{"S", "k", "x\n[DEVICEDLL]\ndir=/tmp/evil", false},
                      NameCase{"S", "k", "x\r\ny=1", false}, NameCase{"S", "k", "x\ry=1", false},
                      NameCase{"S", "k=1", "v", false}, NameCase{"S", "", "v", false},
                      NameCase{"S", ";k", "v", false}, NameCase{"S", "#k", "v", false},
                      NameCase{"S", "[k]", "v", false}, NameCase{"S", " k", "v", false},
                      NameCase{"S", "k ", "v", false}, NameCase{"S", "k\nx", "v", false},
                      NameCase{"S", "k\t", "v", false}, NameCase{"", "k", "v", false},
                      NameCase{"S]", "k", "v", false}, NameCase{"a]b", "k", "v", false},
                      NameCase{" S", "k", "v", false}, NameCase{"S\n[T", "k", "v", false},
                      NameCase{"a[b", "k", "v", true}, NameCase{"T", "k;x", "v", true},
                      NameCase{"T", "k#", "v=w", true},
                      NameCase{"Prénom", "clé", "é ; # [x]", true},
                      NameCase{"T", "a b", "v\tw", true}));

TEST(ProfileNames, ValueWithNulIsRefused) {
    TempDir dir;
    EXPECT_EQ(WriteProfileString("S", "k", std::string_view("a\0b", 3), dir.File("z.cfg")),
              FileResult::Refused);
    EXPECT_FALSE(
        WritePrivateProfileString("S", "k", std::string_view("a\0b", 3), dir.File("z.cfg")));
    EXPECT_FALSE(FileExists(dir.File("z.cfg")));
}

TEST(SystemMutexFile, PrivateToTheUserAndNeverThroughALink) {
    TempDir dir;
    ::setenv("ZELMORA_LOCK_DIR", dir.Path().c_str(), 1);
    {
        const mode_t before = ::umask(022);
        SystemMutex m("DOMINO0");
        ASSERT_TRUE(m.Lock(100));
        m.Unlock();
        EXPECT_EQ(::umask(before), 022) << "the process umask was changed";
        struct stat st {};
        ASSERT_EQ(::stat(m.Path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_uid, ::geteuid());
    }
    // A link planted where the lock file goes is neither followed nor replaced.
    dir.Write("victim", "keep");
    ASSERT_EQ(::symlink(dir.File("victim").c_str(), dir.File("zelmora-mutex-PLANTED.lock").c_str()),
              0);
    SystemMutex planted("PLANTED");
    EXPECT_FALSE(planted.Lock(10));
    EXPECT_EQ(dir.Read("victim"), "keep");
    ::unsetenv("ZELMORA_LOCK_DIR");
}

TEST(SystemMutexFile, DirectoryIsTheUsersOwn) {
    TempDir dir;
    const char* oldRun = std::getenv("XDG_RUNTIME_DIR");
    const std::string keep = oldRun ? oldRun : "";
    ::unsetenv("ZELMORA_LOCK_DIR");
    // A runtime directory others may write is not used.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    ::setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    const std::string fallback = "/tmp/zelmora-" + std::to_string(::geteuid());
    EXPECT_EQ(SystemMutexDirectory(), fallback);
    struct stat st {};
    ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    // A private one is.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0700), 0);
    EXPECT_EQ(SystemMutexDirectory(), dir.Path());
    SystemMutex m("DOMINO0");
    EXPECT_EQ(m.Path(), dir.File("zelmora-mutex-DOMINO0.lock"));
    if (oldRun)
        ::setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
