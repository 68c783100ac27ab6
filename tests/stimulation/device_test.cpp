#include "stimulation/device.h"

#include "common/configured.h"
#include "common/tempdir.h"
#include "core/config.h"
#include "core/errors.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace zel::stimulation;
using zel::testing::TempDir;

namespace {

std::string TestPluginDir() {
    return zel::testing::BinaryDir() + "/plugins/testing";
}

class StimulatorDevices : public zel::testing::ConfiguredTest {
protected:
    void SetUp() override {
        ConfiguredTest::SetUp();
        m_dir.Write("zelmora.cfg", "[DEVICEDLL]\ndir=" + TestPluginDir() + "\n");
        m_log = m_dir.File("calls.log");
        ::setenv("ZEL_RECORDER_LOG", m_log.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ZEL_RECORDER_LOG");
        ConfiguredTest::TearDown();
    }
    std::vector<std::string> Codes() const {
        std::vector<std::string> codes;
        for (const auto& r : m_reports.Reports()) codes.push_back(r.code);
        return codes;
    }
    std::string Log() const { return m_dir.Read("calls.log"); }

    std::string m_log;
};

TEST(EntryTable, NamesInDeviceOrderAndBack) {
    const char* expected[kEntryCount] = {
        "initdevice",  "finitdevice",  "readtop",       "initcalib",    "calib",
        "finitcalib",  "initpursuit",  "pursuit",       "finitpursuit", "fixationon",
        "fixationoff", "irrigationon", "irrigationoff", "readval",      "initsaccade",
        "saccade",     "finitsaccade", "initopto",      "opto",         "finitopto",
        "info"};
    for (int i = 0; i < kEntryCount; ++i) {
        EXPECT_STREQ(EntryName(static_cast<Entry>(i)), expected[i]);
        EXPECT_EQ(EntryByName(expected[i]), static_cast<Entry>(i));
    }
    EXPECT_FALSE(EntryByName("InitDevice").has_value());
    EXPECT_FALSE(EntryByName("versioninfo").has_value());
}

TEST_F(StimulatorDevices, MissingEntriesOfAPartialPluginAreNoOpsReturningZero) {
    auto d = CreateStimulatorDevice("PARTIAL");
    ASSERT_TRUE(d->Loaded());
    EXPECT_TRUE(m_reports.Reports().empty());
    EXPECT_TRUE(d->Has(Entry::initdevice));
    EXPECT_TRUE(d->Has(Entry::readval));
    EXPECT_FALSE(d->Has(Entry::calib));
    EXPECT_FALSE(d->Has(Entry::info));
    EXPECT_EQ(d->InitDevice(), 1);
    EXPECT_EQ(d->InitDevice(), 2);
    EXPECT_EQ(d->ReadTop(), 7);
    EXPECT_EQ(d->ReadVal(), 1234);
    for (int i = 0; i < kEntryCount; ++i) {
        Entry e = static_cast<Entry>(i);
        if (e == Entry::initdevice || e == Entry::readtop || e == Entry::readval) continue;
        EXPECT_EQ(d->Call(e, 1, 2, 3, 4), 0) << EntryName(e);
    }
    EXPECT_EQ(d->Info(), "");
    EXPECT_EQ(d->VersionInfo(), "");
    DestroyStimulatorDevice(std::move(d));
    EXPECT_TRUE(m_reports.Reports().empty());
}

struct VersionCase {
    std::int32_t stated;
    bool accepted;
    const char* text;
};

class InterfaceVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(InterfaceVersions, NewerMajorVersionsAreRefused) {
    EXPECT_EQ(InterfaceVersionAccepted(GetParam().stated), GetParam().accepted);
    EXPECT_EQ(InterfaceVersionText(GetParam().stated), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InterfaceVersions,
    ::testing::Values(VersionCase{0, true, "unknown"}, VersionCase{5, true, "0.5"},
                      VersionCase{100, true, "1.0"}, VersionCase{112, true, "1.12"},  // newer minor
                      VersionCase{200, false, "2.0"}, VersionCase{-100, false, "-100"}));

TEST_F(StimulatorDevices, PluginsStateTheirInterfaceOrNot) {
    auto recorder = CreateStimulatorDevice("RECORDER");
    EXPECT_EQ(recorder->StatedInterfaceVersion(), InterfaceVersion());
    EXPECT_EQ(InterfaceVersionText(InterfaceVersion()), "1.0");
    auto partial = CreateStimulatorDevice("PARTIAL");
    EXPECT_EQ(partial->StatedInterfaceVersion(), kUnknownInterfaceVersion);
    EXPECT_EQ(partial->ReadVal(), 1234);  // driven as before
    DestroyStimulatorDevice(std::move(recorder));
    DestroyStimulatorDevice(std::move(partial));
    EXPECT_TRUE(m_reports.Reports().empty());
}

// FUTURE aborts when any entry but its version is called.
TEST_F(StimulatorDevices, PluginOfANewerMajorInterfaceIsRefusedUncalled) {
    auto d = CreateStimulatorDevice("FUTURE");
    EXPECT_FALSE(d->Loaded());
    EXPECT_EQ(d->StatedInterfaceVersion(), 200);
    for (int i = 0; i < kEntryCount; ++i) EXPECT_FALSE(d->Has(static_cast<Entry>(i)));
    EXPECT_EQ(d->InitDevice(), 0);
    EXPECT_EQ(d->Info(), "");
    EXPECT_EQ(d->VersionInfo(), "");
    ASSERT_EQ(m_reports.Reports().size(), 1u);
    EXPECT_EQ(m_reports.Reports()[0].severity, 8);
    EXPECT_EQ(m_reports.Reports()[0].messageId, 103u);
    EXPECT_EQ(m_reports.Reports()[0].code, "SYS.STM.DLL.002");
    DestroyStimulatorDevice(std::move(d));
    EXPECT_EQ(m_reports.Reports().size(), 1u);
}

TEST_F(StimulatorDevices, PluginFilesAreDescribedWithoutCallingARefusedOne) {
    const PluginFileInfo future = ReadPluginFile(TestPluginDir() + "/FUTURE.so");
    EXPECT_TRUE(future.loaded);
    EXPECT_FALSE(future.accepted);
    EXPECT_EQ(future.interfaceVersion, 200);
    EXPECT_FALSE(future.versionText || future.infoText);
    const PluginFileInfo recorder = ReadPluginFile(TestPluginDir() + "/RECORDER.so");
    EXPECT_TRUE(recorder.accepted);
    EXPECT_EQ(recorder.versionText, "RECORDER 1.0");
    EXPECT_EQ(recorder.infoText, "RECORDER: logs every call");
    const PluginFileInfo empty = ReadPluginFile(TestPluginDir() + "/EMPTY.so");
    EXPECT_TRUE(empty.accepted);
    EXPECT_EQ(empty.interfaceVersion, kUnknownInterfaceVersion);
    EXPECT_FALSE(empty.versionText || empty.infoText);
    EXPECT_FALSE(ReadPluginFile(TestPluginDir() + "/NOSUCH.so").loaded);
}

TEST_F(StimulatorDevices, LibraryWithoutAnyNameLoadsWithNoEntries) {
    auto d = CreateStimulatorDevice("EMPTY");
    EXPECT_TRUE(d->Loaded());
    for (int i = 0; i < kEntryCount; ++i) EXPECT_FALSE(d->Has(static_cast<Entry>(i)));
    EXPECT_EQ(d->ReadVal(), 0);
    DestroyStimulatorDevice(std::move(d));
}

TEST_F(StimulatorDevices, UnloadablePluginIsReportedAndEveryCallDoesNothing) {
    auto d = CreateStimulatorDevice("NOSUCHDEVICE");
    EXPECT_FALSE(d->Loaded());
    EXPECT_EQ(d->Name(), "NOSUCHDEVICE");
    ASSERT_EQ(m_reports.Reports().size(), 1u);
    EXPECT_EQ(m_reports.Reports()[0].severity, 8);
    EXPECT_EQ(m_reports.Reports()[0].messageId, 41u);
    EXPECT_EQ(m_reports.Reports()[0].code, "SYS.STM.DLL.000");
    for (int i = 0; i < kEntryCount; ++i) EXPECT_EQ(d->Call(static_cast<Entry>(i), 9, 9, 9, 9), 0);
    EXPECT_EQ(d->Info(), "");
    DestroyStimulatorDevice(std::move(d));
    EXPECT_EQ(m_reports.Reports().size(), 1u);  // nothing to unload, nothing more to report
}

// Plug-ins load only from the configured directory, even where the name would reach an
// existing library.
class RefusedDeviceName : public StimulatorDevices,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedDeviceName, IsReportedLikeAnUnloadableLibrary) {
    auto d = CreateStimulatorDevice(GetParam());
    EXPECT_FALSE(d->Loaded());
    EXPECT_EQ(d->ReadVal(), 0);
    EXPECT_EQ(Codes(), std::vector<std::string>{"SYS.STM.DLL.000"});
    EXPECT_EQ(Log(), "");
}

INSTANTIATE_TEST_SUITE_P(Names, RefusedDeviceName,
                         ::testing::Values("../testing/RECORDER", "./RECORDER",
                                           "testing/../RECORDER", "..\\RECORDER", "RECORDER/", "..",
                                           "RECORDER..so", ""));

TEST(DeviceNames, PlainNamesAreAccepted) {
    EXPECT_TRUE(IsPlainDeviceName("VIRTUAL"));
    EXPECT_TRUE(IsPlainDeviceName("my.stim"));
    EXPECT_TRUE(IsPlainDeviceName("VIRTUAL.so"));
    EXPECT_FALSE(IsPlainDeviceName("a/b"));
    EXPECT_FALSE(IsPlainDeviceName("a..b"));
}

TEST_F(StimulatorDevices, RecorderSeesTheCallsAndArgumentsOfAPursuit) {
    auto d = CreateStimulatorDevice("RECORDER");
    ASSERT_TRUE(d->Loaded());
    d->InitDevice();
    // 30 degrees, 2.5 s, sine, horizontal.
    InitPursuit(*d, 2.5f, 30.0f, kSine, false);
    d->Call(Entry::pursuit);
    d->Call(Entry::finitpursuit, 0, 0);
    d->FinitDevice();
    EXPECT_EQ(Log(),
              "initdevice 0 0 0 0\n"
              "initpursuit 250 3000 2 0\n"
              "pursuit\n"
              "finitpursuit 0 0\n"
              "finitdevice 0 0\n");
    EXPECT_EQ(d->Info(), "RECORDER: logs every call");
    EXPECT_EQ(d->VersionInfo(), "RECORDER 1.0");
    DestroyStimulatorDevice(std::move(d));
}

struct ScaledCase {
    float period, amplitude;
    bool vertical;
    const char* line;
};

class CalibArguments : public StimulatorDevices,
                       public ::testing::WithParamInterface<ScaledCase> {};

// Periods and amplitudes are multiplied by 100 in single precision and truncated.
TEST_P(CalibArguments, AreTruncatedHundredths) {
    auto d = CreateStimulatorDevice("RECORDER");
    InitCalib(*d, GetParam().period, GetParam().amplitude, GetParam().vertical);
    EXPECT_EQ(Log(), GetParam().line);
    DestroyStimulatorDevice(std::move(d));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalibArguments,
    ::testing::Values(ScaledCase{2.0f, 30.0f, false, "initcalib 200 50 1500 0\n"},
                      ScaledCase{20.0f, 30.0f, true, "initcalib 2000 50 1500 1\n"},
                      ScaledCase{0.29f, 0.57f, false, "initcalib 29 50 28 0\n"},
                      ScaledCase{1.0f, 25.0f, false, "initcalib 100 50 1250 0\n"}));

TEST(Hundredths, OutOfRangeGivesZero) {
    EXPECT_EQ(Hundredths(-1.5f), -150);
    EXPECT_EQ(Hundredths(1e30f), 0);
    EXPECT_EQ(Hundredths(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST_F(StimulatorDevices, DestroyingTheCurrentDeviceClearsTheReference) {
    auto d = CreateStimulatorDevice("PARTIAL");
    CurrentDevice() = d.get();
    DestroyStimulatorDevice(std::move(d));
    EXPECT_EQ(CurrentDevice().load(), nullptr);
}

TEST_F(StimulatorDevices, WithoutDirectoryKeyVirtualLoadsFromTheSystemDirectory) {
    TempDir sys;
    std::filesystem::create_directories(sys.File("system"));
    std::filesystem::copy_file(TestPluginDir() + "/PARTIAL.so", sys.File("system/VIRTUAL.so"));
    m_dir.Write("zelmora.cfg", "[CALORIC]\n");
    ::setenv("ZELMORA_SYSTEM_DIR", sys.Path().c_str(), 1);
    EXPECT_EQ(DeviceDirectory(), sys.Path() + "/system");
    auto d = CreateStimulatorDevice("VIRTUAL");
    ::unsetenv("ZELMORA_SYSTEM_DIR");
    EXPECT_TRUE(d->Loaded());
    EXPECT_EQ(d->ReadVal(), 1234);
    DestroyStimulatorDevice(std::move(d));
}

TEST_F(StimulatorDevices, CapabilitiesReadFromTheDeviceSection) {
    m_dir.Write("zeldevice.cfg",
                "[VIRTUAL]\ncap_pur_type_sin=1\ncap_pur_amp_1=16\n[OTHER]\ncap_pur_type_lin=1\n");
    EXPECT_EQ(ReadCapability("VIRTUAL", "cap_pur_type_sin"), 1);
    EXPECT_EQ(ReadCapability("VIRTUAL", "cap_pur_type_lin"), 0);
    EXPECT_EQ(ReadCapability("NONE", "cap_pur_type_sin"), 0);
    EXPECT_EQ(ReadCapabilityText("VIRTUAL", "cap_pur_amp_1", "0"), "16");
    EXPECT_EQ(ReadCapabilityText("VIRTUAL", "toponwichside", "right"), "right");
}

}  // namespace
