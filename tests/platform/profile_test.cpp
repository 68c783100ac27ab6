#include "platform/profile.h"

#include "common/tempdir.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace zel::platform;
using zel::testing::TempDir;

namespace {

const char* kSample =
    "; installation of the lab\n"
    "[SYSTEM]\n"
    "Type = bi\n"
    "glasses=on\n"
    "\n"
    "[Card]\n"
    "gr=1\n"
    "quoted=\"a b\"\n"
    "empty=\n";

struct ReadCase {
    const char* section;
    const char* key;
    const char* def;
    std::size_t max;
    const char* expected;
};

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, FindsValueOrDefault) {
    TempDir dir;
    dir.Write("z.cfg", kSample);
    const ReadCase& c = GetParam();
    EXPECT_EQ(GetPrivateProfileString(c.section, c.key, c.def, c.max, dir.File("z.cfg")),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRead,
    ::testing::Values(ReadCase{"SYSTEM", "type", "mono", 39, "bi"},    // key case ignored
                      ReadCase{"system", "TYPE", "mono", 39, "bi"},    // section case ignored
                      ReadCase{"SYSTEM", "helmet", "off", 39, "off"},  // missing key
                      ReadCase{"NOPE", "type", "mono", 39, "mono"},    // missing section
                      ReadCase{"CARD", "gr", "0", 39, "1"},
                      ReadCase{"CARD", "quoted", "", 39, "a b"},
                      ReadCase{"CARD", "empty", "x", 39, ""},       // present but empty
                      ReadCase{"SYSTEM", "glasses", "", 1, "o"},    // cut to max length
                      ReadCase{"SYSTEM", "nope", "touf", 2, "to"},  // default cut too
                      ReadCase{"SYSTEM", "glasses", "", 0, ""}));

TEST(Profile, MissingFileGivesDefault) {
    EXPECT_EQ(GetPrivateProfileString("A", "b", "touf", 59, "/nonexistent/x.cfg"), "touf");
    EXPECT_EQ(GetPrivateProfileInt("A", "b", 7, "/nonexistent/x.cfg"), 7);
}

TEST(Profile, CutNeverSplitsACharacter) {
    TempDir dir;
    dir.Write("z.cfg", "[A]\nname=Hélène\n");
    EXPECT_EQ(GetPrivateProfileString("A", "name", "", 2, dir.File("z.cfg")), "Hé");
    EXPECT_EQ(CutToChars("é€°", 2), "é€");
}

struct IntCase {
    const char* value;
    int expected;
};

class ProfileInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(ProfileInt, ParsesLeadingDecimal) {
    TempDir dir;
    dir.Write("z.cfg", std::string("[A]\nk=") + GetParam().value + "\n");
    EXPECT_EQ(GetPrivateProfileInt("A", "k", 99, dir.File("z.cfg")), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileInt,
                         ::testing::Values(IntCase{"12", 12}, IntCase{"-3", -3}, IntCase{"+4", 4},
                                           IntCase{"25abc", 25}, IntCase{"abc", 0}, IntCase{"", 99},
                                           IntCase{"99999999999", 2147483647}));

TEST(ProfileWrite, KeepsOtherLinesAndComments) {
    std::string out = SetProfileValue(kSample, "card", "GR", "2");
    EXPECT_EQ(out,
              "; installation of the lab\n[SYSTEM]\nType = bi\nglasses=on\n\n[Card]\ngr=2\n"
              "quoted=\"a b\"\nempty=\n");
}

TEST(ProfileWrite, AddsKeyAfterLastLineOfSection) {
    std::string out = SetProfileValue(kSample, "SYSTEM", "helmet", "on");
    EXPECT_EQ(out,
              "; installation of the lab\n[SYSTEM]\nType = bi\nglasses=on\nhelmet=on\n\n[Card]\n"
              "gr=1\nquoted=\"a b\"\nempty=\n");
}

TEST(ProfileWrite, AddsSectionAtEnd) {
    EXPECT_EQ(SetProfileValue("[A]\nx=1", "ERROR", "Lasterror", "SYS.TST.REA.000"),
              "[A]\nx=1\n[ERROR]\nLasterror=SYS.TST.REA.000\n");
    EXPECT_EQ(SetProfileValue("", "A", "k", "v"), "[A]\nk=v\n");
}

TEST(ProfileWrite, RemovesKey) {
    EXPECT_EQ(SetProfileValue("[A]\nx=1\ny=2\n", "a", "X", std::nullopt), "[A]\ny=2\n");
    EXPECT_EQ(SetProfileValue("[A]\ny=2\n", "a", "X", std::nullopt), "[A]\ny=2\n");
}

TEST(ProfileWrite, KeepsWindowsLineEndings) {
    EXPECT_EQ(SetProfileValue("[A]\r\nx=1\r\n", "A", "y", "2"), "[A]\r\nx=1\r\ny=2\r\n");
}

// A file of mixed line endings (one appended by another program): a rewritten line keeps its
// own, so writing the same value twice changes nothing the second time.
TEST(ProfileWrite, ReplacedLineKeepsItsOwnEnding) {
    const std::string once = SetProfileValue("[A]\r\nx=1\r\n[S]\nk=1\n", "S", "k", "2");
    EXPECT_EQ(once, "[A]\r\nx=1\r\n[S]\nk=2\n");
    EXPECT_EQ(SetProfileValue(once, "S", "k", "2"), once);
    EXPECT_EQ(SetProfileValue("[S]\r\nk=1\r\n", "S", "k", "2"), "[S]\r\nk=2\r\n");
}

TEST(ProfileWrite, SameKeyInAnotherSectionIsUntouched) {
    EXPECT_EQ(SetProfileValue("[A]\nk=1\n[B]\nk=2\n", "B", "k", "3"), "[A]\nk=1\n[B]\nk=3\n");
}

TEST(ProfileWrite, CreatesFileAndTakesEffectAtOnce) {
    TempDir dir;
    const std::string f = dir.File("new.cfg");
    ASSERT_TRUE(WritePrivateProfileString("DATABASE", "current", "/data/é.bdm", f));
    EXPECT_EQ(GetPrivateProfileString("database", "CURRENT", "", 99, f), "/data/é.bdm");
    EXPECT_FALSE(WritePrivateProfileString("A", "b", "c", dir.File("missing/dir/x.cfg")));
}

TEST(ProfileWrite, ConcurrentThreadsLoseNoKey) {
    TempDir dir;
    const std::string f = dir.File("c.cfg");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i)
                EXPECT_TRUE(WritePrivateProfileString(
                    "S" + std::to_string(t % 2), "k" + std::to_string(t) + "_" + std::to_string(i),
                    std::to_string(i), f));
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(
                GetPrivateProfileInt("S" + std::to_string(t % 2),
                                     "k" + std::to_string(t) + "_" + std::to_string(i), -1, f),
                i);
}

TEST(ProfileWrite, ConcurrentProcessesLoseNoKey) {
    TempDir dir;
    const std::string f = dir.File("p.cfg");
    std::vector<pid_t> kids;
    for (int p = 0; p < 4; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < 25; ++i)
                if (!WritePrivateProfileString(
                        "S", "p" + std::to_string(p) + "_" + std::to_string(i), "v", f))
                    _exit(1);
            _exit(0);
        }
        kids.push_back(pid);
    }
    for (pid_t k : kids) {
        int st = 0;
        waitpid(k, &st, 0);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(GetPrivateProfileString(
                          "S", "p" + std::to_string(p) + "_" + std::to_string(i), "", 9, f),
                      "v");
}

// A writer killed at any moment leaves the old or the new file, never a mixture.
TEST(ProfileWrite, KilledWriterLeavesOldOrNewContent) {
    TempDir dir;
    const std::string f = dir.File("k.cfg");
    const std::string big(200000, 'x');
    std::string oldText = SetProfileValue("", "A", "v", "old" + big);
    ASSERT_TRUE(WriteFileAtomic(f, oldText));
    std::string newText = SetProfileValue(oldText, "A", "v", "new" + big);
    for (int round = 0; round < 60; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (;;) {
                WritePrivateProfileString("A", "v", "new" + big, f);
                WritePrivateProfileString("A", "v", "old" + big, f);
            }
        }
        usleep(static_cast<useconds_t>(200 + round * 137 % 5000));
        kill(pid, SIGKILL);
        int st = 0;
        waitpid(pid, &st, 0);
        std::string now = ReadWholeFile(f).value_or("");
        ASSERT_TRUE(now == oldText || now == newText)
            << "round " << round << " size " << now.size();
    }
}

}  // namespace
