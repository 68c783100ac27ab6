// zelmora-cli device: the plug-in calls and their arguments as a user types them.
#include "common/runprogram.h"
#include "common/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using zel::testing::RunCommand;
using zel::testing::TempDir;

namespace {

class CliDevice : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir.Write("zelmora.cfg",
                    "[DEVICEDLL]\ndir=" + zel::testing::BinaryDir() + "/plugins/testing\n");
    }
    zel::testing::ProgramResult Run(const std::string& args) {
        return RunCommand("ZEL_RECORDER_LOG='" + m_dir.File("log") + "' '" +
                          zel::testing::BinaryDir() + "/bin/zelmora-cli' --config-dir '" +
                          m_dir.Path() + "' device " + args + " 2>/dev/null");
    }
    TempDir m_dir;
};

TEST_F(CliDevice, CallsReachThePluginWithTheirArguments) {
    auto r = Run(
        "--name RECORDER call initdevice 0 0 0 0 call initpursuit 250 3000 2 0 call saccade -10 10 "
        "call readval call info");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(m_dir.Read("log"),
              "initdevice 0 0 0 0\ninitpursuit 250 3000 2 0\nsaccade -10 10 0 0\nreadval\ninfo\n");
    EXPECT_NE(r.out.find("{\"device\":\"RECORDER\",\"entry\":\"readval\",\"args\":[],\"present\":"
                         "true,\"result\":1000}"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"text\":\"RECORDER: logs every call\""), std::string::npos);
}

TEST_F(CliDevice, MissingEntryIsANoOp) {
    auto r = Run("--name PARTIAL call calib call readval");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\"entry\":\"calib\",\"args\":[],\"present\":false,\"result\":0"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"result\":1234"), std::string::npos);
}

TEST_F(CliDevice, InfoListsTheExportedEntries) {
    auto r = Run("info --name PARTIAL");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\"entries\":[\"initdevice\",\"readtop\",\"readval\"]"), std::string::npos)
        << r.out;
}

TEST_F(CliDevice, InfoTellsTheInterfaceVersion) {
    auto r = Run("info --name RECORDER");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\"interface_version\":100,\"interface\":\"1.0\",\"interface_accepted\":"
                         "true,\"system_interface\":\"1.0\""),
              std::string::npos)
        << r.out;
    r = Run("info --name PARTIAL");
    EXPECT_NE(r.out.find("\"interface_version\":0,\"interface\":\"unknown\""), std::string::npos)
        << r.out;
    // Refused: nothing of it is called (FUTURE would abort), the command fails.
    r = Run("info --name FUTURE");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\"loaded\":false,\"entries\":[]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"interface\":\"2.0\",\"interface_accepted\":false"), std::string::npos)
        << r.out;
}

struct BadCase {
    const char* args;
    int status;
};

class CliDeviceRefused : public CliDevice, public ::testing::WithParamInterface<BadCase> {};

TEST_P(CliDeviceRefused, ExitsWithAnError) {
    auto r = Run(GetParam().args);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(m_dir.Read("log"), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, CliDeviceRefused,
                         ::testing::Values(BadCase{"--name ../testing/RECORDER call readval", 1},
                                           BadCase{"--name NOSUCH info", 1},
                                           BadCase{"--name RECORDER call nosuchentry", 2},
                                           BadCase{"--name RECORDER call readval 1", 2},
                                           BadCase{"--name RECORDER call initdevice x", 2},
                                           BadCase{"--name RECORDER call initdevice 99999999999",
                                                   2},
                                           BadCase{"call readval", 2}));

}  // namespace

namespace {

// record-virtual: the lab recorded through the acquisition, samples in a CSV file.
TEST(CliRecordVirtual, ChairStimulusRecordsSamplesAndChairReadings) {
    TempDir dir;
    dir.Write("zelmora.cfg", "[DEVICEDLL]\ndir=" + zel::testing::BinaryDir() +
                                 "/plugins\n[SYSTEM]\nsizebufferinpoint=500\nglasses=on\n"
                                 "[SPOT]\nglasses=on\nlinedev0=PCL\nlineadr0=300\nlinenum0=0\n");
    dir.Write("patient.cfg", "[PATIENT]\nname=Sans clignement\n[BLINK]\nrate=0\n");
    auto r = zel::testing::RunCli(
        "--config-dir '" + dir.Path() +
        "' record-virtual --stimulus chair --samples 110 --chair-amplitude 30 --chair-period 2"
        " --virtual-patient '" +
        dir.File("patient.cfg") + "' --out '" + dir.File("s.csv") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"stimulus\":\"chair\",\"patient\":\"Sans clignement\",\"samples\":110"),
              std::string::npos)
        << r.out;
    const std::string csv = dir.Read("s.csv");
    EXPECT_EQ(csv.rfind("sample,horizontal,vertical,chair\n", 0), 0u);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 111);
    // The chair swings 30 degrees either side: readings 1000 +- 300.
    int lo = 100000, hi = -100000;
    std::istringstream in(csv.substr(csv.find('\n') + 1));
    std::string line;
    while (std::getline(in, line)) {
        int v = std::stoi(line.substr(line.rfind(',') + 1));
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_LT(lo, 760);
    EXPECT_GT(hi, 1240);
    EXPECT_GE(lo, 700);
    EXPECT_LE(hi, 1300);
}

TEST(CliRecordVirtual, UnknownStimulusIsAUsageError) {
    auto r = zel::testing::RunCli("record-virtual --stimulus opto");
    EXPECT_EQ(r.status, 2);
}

}  // namespace

namespace {

TEST(CliRecordVirtual, RecordWithAStimulusLogsTheSaccadeCalls) {
    TempDir dir;
    dir.Write("zelmora.cfg", "[DEVICEDLL]\ndir=" + zel::testing::BinaryDir() +
                                 "/plugins\n[SYSTEM]\nsizebufferinpoint=500\nglasses=on\n"
                                 "[SPOT]\nglasses=on\nlinedev0=PCL\nlineadr0=300\nlinenum0=0\n");
    auto r = zel::testing::RunCli(
        "--config-dir '" + dir.Path() +
        "' record --seconds 2 --stimulus saccade --period 1 --amplitude 16 --out '" +
        dir.File("s.csv") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"entry\":\"initsaccade\",\"args\":[0,0,0,0]"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"entry\":\"saccade\",\"args\":[-8,8,0,0]"), std::string::npos);
    EXPECT_NE(r.out.find("\"entry\":\"saccade\",\"args\":[8,-8,0,0]"), std::string::npos);
    EXPECT_NE(r.out.find("\"samples\":100"), std::string::npos);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'),
              static_cast<long>(std::count(r.out.begin(), r.out.end(), '{')));
}

}  // namespace
