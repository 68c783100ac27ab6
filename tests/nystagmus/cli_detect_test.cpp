// zelmora-cli detect, run as a user would.
#include "common/runprogram.h"
#include "common/tempdir.h"
#include "nystagmus/signals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

using zel::testing::ProgramResult;
using zel::testing::TempDir;

namespace {

std::vector<std::string> Lines(const std::string& out) {
    std::vector<std::string> v;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

class DetectCli : public ::testing::Test {
protected:
    void SetUp() override {
        std::string csv = "position\n";
        for (std::int16_t v :
             zel::nystagmus::testing::SawTooth(zel::nystagmus::testing::RiseByTwo(), 6, 20))
            csv += std::to_string(v) + "\n";
        m_dir.Write("saw.csv", csv);
    }
    ProgramResult Run(const std::string& args, bool withErrors = false) {
        return zel::testing::RunCommand(
            zel::testing::BinaryDir() + "/bin/zelmora-cli --config-dir " + m_dir.Path() +
            " detect " + args + (withErrors ? " 2>&1" : " 2>/dev/null"));
    }
    std::string File(const char* name) { return m_dir.File(name); }
    TempDir m_dir;
};

TEST_F(DetectCli, PrintsEveryBeat) {
    ProgramResult r = Run("--input " + File("saw.csv"));
    ASSERT_EQ(r.status, 0);
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0],
              R"({"start":13,"startValue":20,"end":33,"endValue":60,"slope":2,"flags":0})");
}

TEST_F(DetectCli, SettingsFromTheFileThenFromTheCommandLine) {
    EXPECT_EQ(Lines(Run("--input " + File("saw.csv") + " --set fusion=0").out).size(), 8u);
    m_dir.Write("zelmora.cfg", "[TOLERANCE]\nfusion=0\n");
    EXPECT_EQ(Lines(Run("--input " + File("saw.csv")).out).size(), 8u);
    EXPECT_EQ(Lines(Run("--input " + File("saw.csv") + " --set FUSION=1").out).size(), 6u);
    EXPECT_EQ(Lines(Run("--input " + File("saw.csv") + " --set retry=0 --set fusion=1").out).size(),
              6u);
    EXPECT_EQ(
        Lines(
            Run("--input " + File("saw.csv") + " --set extraplat=1 --set r=100 --set fusion=1").out)
            .size(),
        6u);
}

TEST_F(DetectCli, ZonesFromTextOrFromAZoneFile) {
    m_dir.Write("zones.csv", "# start,end\n36,56\n100,13\n");
    auto flags = [](const std::string& out) {
        std::string f;
        for (const std::string& l : Lines(out)) f += l.substr(l.rfind(':') + 1, 1);
        return f;
    };
    EXPECT_EQ(flags(Run("--input " + File("saw.csv") + " --zones " + File("zones.csv")).out),
              "111000");  // the second zone is 13..100, reversed
    // The stored form: count starts then count ends, 32-bit little-endian.
    const std::int32_t z[] = {36, 59, 56, 79};
    m_dir.Write("zones.rz0", std::string(reinterpret_cast<const char*>(z), sizeof z));
    EXPECT_EQ(flags(Run("--input " + File("saw.csv") + " --zones " + File("zones.rz0")).out),
              "011000");
}

TEST_F(DetectCli, MeasuresAWindow) {
    ProgramResult r = Run("--input " + File("saw.csv") + " --measure 0,82 --factor 0.5");
    ASSERT_EQ(r.status, 0);
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 7u);
    // Beats starting at 13, 36, 59 and 82 in the window (bounds included); 2 units a sample at
    // 0.5 degree a unit is 50 degrees per second, 40 units are 20 degrees, and one beat every
    // 23 samples is 65.2 per 30 seconds.
    EXPECT_NE(lines[6].find(R"("beats":4,"velocity":50,)"), std::string::npos) << lines[6];
    EXPECT_NE(lines[6].find(R"("amplitude":20,"frequency":65.2173)"), std::string::npos)
        << lines[6];
}

// A recording's sample CSV: the eye position is taken by its header, never the counter.
TEST_F(DetectCli, TakesTheEyePositionOfASampleCsvByItsHeader) {
    std::string csv = "sample,vertical,horizontal\n";
    int i = 0;
    for (std::int16_t v :
         zel::nystagmus::testing::SawTooth(zel::nystagmus::testing::RiseByTwo(), 6, 20)) {
        csv += std::to_string(i) + ",0," + std::to_string(v) + "\n";
        ++i;
    }
    m_dir.Write("rec.csv", csv);
    const std::string beats = Run("--input " + File("saw.csv")).out;
    ASSERT_FALSE(beats.empty());
    EXPECT_EQ(Run("--input " + File("rec.csv")).out, beats);
    EXPECT_EQ(Run("--input " + File("rec.csv") + " --column 2").out, beats);
    EXPECT_EQ(Run("--input " + File("rec.csv") + " --column HORIZONTAL").out, beats);
}

struct ColumnCase {
    const char* text;
    const char* column;
    int status;
};

class DetectColumn : public DetectCli, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(DetectColumn, IsRefusedOutsideTheFile) {
    m_dir.Write("c.csv", GetParam().text);
    const std::string column = GetParam().column;
    const ProgramResult r =
        Run("--input " + File("c.csv") + (column.empty() ? "" : " --column " + column), true);
    EXPECT_EQ(r.status, GetParam().status) << r.out;
    if (GetParam().status == 2) {
        EXPECT_NE(r.out.find("--column"), std::string::npos) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DetectColumn,
    ::testing::Values(ColumnCase{"sample,horizontal,vertical\n0,1,2\n", "3", 2},
                      ColumnCase{"sample,horizontal,vertical\n0,1,2\n", "chair", 2},
                      ColumnCase{"sample,horizontal,vertical\n0,1,2\n", "-1", 2},
                      ColumnCase{"1\n2\n", "1", 2},
                      ColumnCase{"0,1\n1,2\n", "", 1},  // no header: which column?
                      ColumnCase{"a,b\n1,2\n", "", 1},  // no eye position named
                      ColumnCase{"0,1\n1,2\n", "1", 0}));

TEST_F(DetectCli, RejectsBadInput) {
    m_dir.Write("bad.csv", "1\n2\nabc\n");
    m_dir.Write("big.csv", "1\n40000\n");
    EXPECT_EQ(Run("--input " + File("bad.csv")).status, 1);
    EXPECT_NE(Run("--input " + File("bad.csv"), true).out.find("line 3"), std::string::npos);
    EXPECT_EQ(Run("--input " + File("big.csv")).status, 1);
    EXPECT_EQ(Run("--input " + File("missing.csv")).status, 1);
    EXPECT_EQ(Run("--input " + File("saw.csv") + " --set speed=3").status, 2);
    EXPECT_EQ(Run("--input " + File("saw.csv") + " --measure 0,60").status, 2);
    EXPECT_EQ(Run("--patient ABC --type CAL --suffix 0").status, 2);
}

// A recording whose beats overflow the list: the beats and measures of its start are printed,
// said to be partial, and the command fails with the system's report.
TEST_F(DetectCli, BeatsBeyondTheListAreToldAndFail) {
    std::string csv;
    for (std::int16_t v :
         zel::nystagmus::testing::SawTooth(zel::nystagmus::testing::RiseByTwo(), 1100))
        csv += std::to_string(v) + "\n";
    m_dir.Write("long.csv", csv);
    ProgramResult r = Run("--input " + File("long.csv") + " --measure 0,30000 --factor 0.1", true);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("SYS.NYS.OVR.000"), std::string::npos);
    EXPECT_NE(r.out.find("\"code\":\"SYS.NYS.OVR.000\",\"partial\":true,\"beats\":1023"),
              std::string::npos)
        << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    EXPECT_NE(r.out.find("\"unit\":30,\"partial\":true}"), std::string::npos);
    // Within the list's capacity nothing is partial.
    r = Run("--input " + File("saw.csv") + " --measure 0,300 --factor 0.1");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\"partial\":false"), std::string::npos) << r.out;
}

struct OptionCase {
    const char* options;
    const char* says;
};

class DetectOptions : public DetectCli, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(DetectOptions, OutOfRangeIsAUsageErrorNamingTheOption) {
    ProgramResult r = Run("--input " + File("saw.csv") + " " + GetParam().options, true);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find(GetParam().says), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Values, DetectOptions,
    ::testing::Values(OptionCase{"--column 1", "--column takes a column of the file: 0 to 0"},
                      OptionCase{"--column -1", "--column"},
                      OptionCase{"--measure 500,100 --factor 0.1", "--measure takes FROM,TO"},
                      OptionCase{"--measure 0,100,5 --factor 0.1", "--measure"},
                      OptionCase{"--measure 0,100 --factor 1e39", "--factor takes a number"},
                      OptionCase{"--measure 0,100 --factor 0x10", "--factor"},
                      OptionCase{"--measure 0,100 --factor 0.1 --unit 0", "--unit"},
                      OptionCase{"--direction 2", "--direction takes 1|-1"},
                      OptionCase{"--exclude-before -3", "--exclude-before"}));

}  // namespace
