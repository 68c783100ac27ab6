#include "core/config.h"

#include "common/tempdir.h"
#include "core/errors.h"
#include "core/uniquename.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

using namespace zel::core;
using zel::testing::TempDir;

namespace {

struct OptionCase {
    const char* line;
    char letter;
    const char* expected;
};

class CommandOption : public ::testing::TestWithParam<OptionCase> {};

TEST_P(CommandOption, FindsWordAfterOption) {
    EXPECT_EQ(GetCommandOption(GetParam().line, GetParam().letter), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandOption,
    ::testing::Values(OptionCase{"-i lab2", 'i', "lab2"}, OptionCase{"/i lab2", 'i', "lab2"},
                      OptionCase{"-I lab2", 'i', ""}, OptionCase{"-ilab2", 'i', ""},
                      OptionCase{"-instance lab2", 'i', ""},
                      OptionCase{"-d c:/base/x.bdm -i lab2", 'i', "lab2"},
                      OptionCase{"-d c:/base/x.bdm -i lab2", 'd', "c:/base/x.bdm"},
                      OptionCase{"-d c:/my-data/x.bdm -i lab2", 'd', "c:/my-data/x.bdm"},
                      OptionCase{"-d c:/my-data/x.bdm -i lab2", 'i', "lab2"},
                      OptionCase{"-i", 'i', ""}, OptionCase{"-d x -i   ", 'i', ""},
                      OptionCase{"-i   lab3  -i lab4", 'i', "lab3"},  // first occurrence counts
                      OptionCase{"", 'i', ""}));

class Instance : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("ZELMORA_SYSTEM_DIR", m_sys.Path().c_str(), 1);
        m_sys.Write("zelenvironement.cfg",
                    "[ENVIRONEMENT]\n"
                    "lab2=" +
                        m_sys.Path() +
                        "/cfg/lab2/\n"
                        "long=/abcdefghij/abcdefghij/abcdefghij/x\n"
                        "rel=demo\n"
                        "blank=\n");
    }
    void TearDown() override {
        unsetenv("ZELMORA_SYSTEM_DIR");
        SetConfigDirectory("/etc/zelmora");
    }
    TempDir m_sys;
};

TEST_F(Instance, ListedInstanceGivesItsDirectory) {
    SelectInstance("-i lab2");
    EXPECT_EQ(InstanceName(), "lab2");
    // The test's directory may be long: the value is cut to 29 characters like any other.
    std::string expected = zel::platform::CutToChars(m_sys.Path() + "/cfg/lab2/", 29);
    if (expected.back() == '/') expected.pop_back();
    EXPECT_EQ(ConfigDirectory(), expected);
    EXPECT_EQ(ConfigPath("zelmora.cfg"), expected + "/zelmora.cfg");
}

TEST_F(Instance, FallsBackToSystemDirectory) {
    for (const char* line : {"", "-i unknown", "-i blank", "-i", "-I lab2"}) {
        SelectInstance(line);
        EXPECT_EQ(ConfigDirectory(), m_sys.Path()) << line;
    }
    setenv("ZELMORA_SYSTEM_DIR", "/nonexistent/sys", 1);
    SelectInstance("-i lab2");  // no environment file at all
    EXPECT_EQ(ConfigDirectory(), "/nonexistent/sys");
}

TEST_F(Instance, LongDirectoryIsCutTo29Characters) {
    SelectInstance("-i long");
    EXPECT_EQ(ConfigDirectory(), "/abcdefghij/abcdefghij/abcdef");
}

TEST_F(Instance, RelativeDirectoryIsUnderSystemDirectory) {
    SelectInstance("/i rel");
    EXPECT_EQ(ConfigDirectory(), m_sys.Path() + "/demo");
}

TEST_F(Instance, NameIsCutTo31Characters) {
    SelectInstance("-i abcdefghijabcdefghijabcdefghijKLM");
    EXPECT_EQ(InstanceName(), "abcdefghijabcdefghijabcdefghijK");
}

struct FloatCase {
    const char* fileText;
    float expected;
};

class FloatKey : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatKey, ReadsOrDefaults) {
    TempDir dir;
    dir.Write("z.cfg", GetParam().fileText);
    EXPECT_FLOAT_EQ(ReadFloatKey("A", "f", 7.0f, dir.File("z.cfg")), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FloatKey,
    ::testing::Values(FloatCase{"[A]\n", 7.0f}, FloatCase{"[A]\nf=touf\n", 7.0f},
                      FloatCase{"[A]\nf=2.5\n", 2.5f}, FloatCase{"[A]\nf=-0.125x\n", -0.125f},
                      FloatCase{"[A]\nf=1e2\n", 100.0f}, FloatCase{"[A]\nf=abc\n", 7.0f},
                      FloatCase{"[A]\nf=30\n", 30.0f}));

TEST(FloatKeyLocale, IgnoresProcessLocale) {
    // The workstation runs under a French locale, whose decimal separator is a comma.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    TempDir dir;
    dir.Write("z.cfg", "[A]\nf=2.5\n");
    EXPECT_FLOAT_EQ(ReadFloatKey("A", "f", 0.0f, dir.File("z.cfg")), 2.5f);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(IntKey, WritesDecimal) {
    TempDir dir;
    ASSERT_TRUE(WriteIntKey("PENDULAR", "calib_chair_val_1", -1234, dir.File("z.cfg")));
    EXPECT_EQ(dir.Read("z.cfg"), "[PENDULAR]\ncalib_chair_val_1=-1234\n");
    EXPECT_EQ(ReadIntKey("pendular", "CALIB_CHAIR_VAL_1", 0, dir.File("z.cfg")), -1234);
}

TEST(Switches, CompareWithoutCase) {
    EXPECT_TRUE(EqualsNoCase("ON", "on"));
    EXPECT_TRUE(EqualsNoCase("Bi", "bi"));
    EXPECT_FALSE(EqualsNoCase("on ", "on"));
}

}  // namespace

namespace {

// A configuration file that is there but cannot be read is neither empty nor silent.
TEST(ConfigRead, UnreadableFileGivesDefaultsAndIsReportedOnce) {
    TempDir dir;
    SetConfigDirectory(dir.Path());
    RecordingPresenter reports;
    SetErrorPresenter(&reports);
    const std::string path = ConfigPath("zeldevice.cfg");
    ASSERT_TRUE(std::filesystem::create_directory(path));  // unreadable as a file, even for root
    EXPECT_EQ(ReadStringKey("VIRTUAL", "cap_cab_1", "0", 39, path), "0");
    EXPECT_EQ(ReadIntKey("VIRTUAL", "cap_cab_1", 7, path), 7);
    EXPECT_EQ(ReadFloatKey("VIRTUAL", "cap_cab_1", 2.5f, path), 2.5f);
    ASSERT_EQ(reports.Reports().size(), 1u);
    EXPECT_EQ(reports.Reports()[0].severity, kError);
    EXPECT_EQ(reports.Reports()[0].messageId, 76u);
    EXPECT_EQ(reports.Reports()[0].code, "SYS.CFG.REA.000");
    EXPECT_FALSE(WriteStringKey("VIRTUAL", "cap_cab_1", "1", path));
    // Readable again, then broken again: told again.
    std::filesystem::remove(path);
    EXPECT_EQ(ReadIntKey("VIRTUAL", "cap_cab_1", 7, path), 7);
    ASSERT_TRUE(std::filesystem::create_directory(path));
    EXPECT_EQ(ReadIntKey("VIRTUAL", "cap_cab_1", 7, path), 7);
    EXPECT_EQ(reports.Reports().size(), 2u);
    SetErrorPresenter(nullptr);
    SetConfigDirectory("/etc/zelmora");
}

TEST(ConfigWrite, LineBreakInAValueIsRefused) {
    TempDir dir;
    dir.Write("zelmora.cfg", "[DATABASE]\ncurrent=/data/a.bdm\n");
    const std::string path = dir.File("zelmora.cfg");
    EXPECT_FALSE(WriteStringKey("DATABASE", "current", "/x.bdm\n[DEVICEDLL]\ndir=/tmp", path));
    EXPECT_EQ(dir.Read("zelmora.cfg"), "[DATABASE]\ncurrent=/data/a.bdm\n");
}

struct PathCase {
    const char* directory;
    const char* unique;
    const char* suffix;
    const char* expected;
};

class PatientFilePaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(PatientFilePaths, OnlyAValidUniqueNameMakesAPath) {
    const PathCase& c = GetParam();
    EXPECT_EQ(PatientFilePath(c.directory, c.unique, c.suffix), c.expected);
    EXPECT_EQ(IsValidUniqueName(c.unique), *c.expected != '\0');
}

INSTANTIATE_TEST_SUITE_P(
    Names, PatientFilePaths,
    ::testing::Values(PathCase{"/d", "ABCDEFGHIJKLMNO", ".cmt", "/d/ABCDEFGHIJKLMNO.cmt"},
                      PathCase{"/d/", "ZZZZZZZZZZZZZZZ", ".RG", "/d/ZZZZZZZZZZZZZZZ.RG"},
                      PathCase{"", "ABCDEFGHIJKLMNO", ".TAG", "ABCDEFGHIJKLMNO.TAG"},
                      PathCase{"/d", "", ".cmt", ""}, PathCase{"/d", "zelmora", ".cfg", ""},
                      PathCase{"/d", "ABCDEFGHIJKLMN", ".cmt", ""},
                      PathCase{"/d", "ABCDEFGHIJKLMNOP", ".cmt", ""},
                      PathCase{"/d", "abcdefghijklmno", ".cmt", ""},
                      PathCase{"/d", "../../ETC/PASSW", "", ""},
                      PathCase{"/d", "ABCDEFGHIJKLM.O", ".cmt", ""},
                      PathCase{"/d", "ABCDEFGHIJKLMN\xC9", ".cmt", ""}));

}  // namespace
