// The console's interpreter, with a host that keeps every flush of its output.
#include "console/console.h"

#include "common/configured.h"
#include "common/plugins.h"
#include "common/tempdir.h"
#include "core/config.h"
#include "core/errors.h"
#include "patients/database.h"
#include "video/tracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using zel::testing::TestPluginMapped;

using zel::console::Console;
using zel::console::PatientDialog;

const char* const kHelp =
    "END\r\nVERSION\r\nUSECFG\r\nUSEDEVICE\r\nGETVALUE\r\nREADVAL\r\nINITPURSUIT\r\nREADTOP\r\n"
    "O\r\nN\r\nONERRORCONTINUE\r\nHELP\r\nINITDEVICE\r\nPATUNIQUEID\r\nPATIENT\r\nOBJECT\r\n"
    "EXEC\r\nEYETRACE\r\nCOMPUTEMETHOD\r\nFIXATIONON\r\nFIXATIONOFF\r\nIRRIGATIONON\r\n"
    "IRRIGATIONOFF\r\n";
const char* const kNoDevice = ">> No DLL in use, type 'usedevice'\r\n";

class RecordingHost : public zel::console::ConsoleHost {
public:
    void ShowOutput(const std::string& text) override { flushes.push_back(text); }
    bool RunPatientDialog(PatientDialog which) override {
        dialogs.push_back(which);
        return true;
    }
    void RequestClose() override { ++closes; }
    bool RunWithPatient(const std::function<void()>& fn) override {
        ++patientCalls;
        fn();
        return true;
    }
    std::string Shown() const { return flushes.empty() ? "<nothing>" : flushes.back(); }

    std::vector<std::string> flushes;
    std::vector<PatientDialog> dialogs;
    int closes = 0;
    int patientCalls = 0;
};

int g_criticalHandled = 0;

class ConsoleTest : public zel::testing::ConfiguredTest {
protected:
    void SetUp() override {
        ConfiguredTest::SetUp();
        m_dir.Write("zelmora.cfg", "[DEVICEDLL]\ndir=" + zel::testing::BinaryDir() +
                                       "/plugins/testing\n[BATCH]\nDIR=" + m_dir.Path() + "\n");
        ::setenv("ZEL_RECORDER_LOG", m_dir.File("calls.log").c_str(), 1);
        zel::patients::ResetPatientState();
        zel::video::ResetTrackerState();
        m_console = std::make_unique<Console>(m_host);
    }
    void TearDown() override {
        m_console.reset();
        ::unsetenv("ZEL_RECORDER_LOG");
        ::unsetenv("ZEL_RECORDER_READTOP");
        zel::core::SetCriticalErrorHandler(nullptr);
        zel::patients::ResetPatientState();
        zel::video::ResetTrackerState();
        ConfiguredTest::TearDown();
    }
    // The output field after the command.
    std::string Run(const std::string& command) {
        m_console->ExecuteCommand(command);
        return m_host.Shown();
    }
    std::string Log() { return m_dir.Read("calls.log"); }

    RecordingHost m_host;
    std::unique_ptr<Console> m_console;
};

TEST_F(ConsoleTest, HelpInLowerCaseListsTheCommandsInTableOrder) {
    EXPECT_EQ(Run("help"), kHelp);
    EXPECT_EQ(m_host.flushes.size(), 1u);
}

struct Answer {
    const char* command;
    std::string output;
};

class Answers : public ConsoleTest, public ::testing::WithParamInterface<Answer> {};

TEST_P(Answers, ShowTheirText) {
    EXPECT_EQ(Run(GetParam().command), GetParam().output);
    EXPECT_TRUE(m_reports.Reports().empty());
    EXPECT_EQ(Log(), "");  // nothing reached a plug-in
}

INSTANTIATE_TEST_SUITE_P(
    Table, Answers,
    ::testing::Values(
        Answer{"version", "KESTOVA Zelmora Version 4.1\r\n"},
        Answer{"  Version  extra", "KESTOVA Zelmora Version 4.1\r\n"},
        Answer{"usedevice x", ">> DLL name too short\r\nusedevice x\r\n"},
        Answer{"usedevice", ">> DLL name too short\r\nusedevice\r\n"},
        Answer{"usecfg", ">> Unrecognized command\r\nusecfg\r\n"},
        Answer{"GETVALUE 3", ">> Unrecognized command\r\nGETVALUE 3\r\n"},
        Answer{"ends", ">> Unrecognized command\r\nends\r\n"},
        Answer{"", ">> Unrecognized command\r\n\r\n"},
        Answer{"fixationon", std::string(kNoDevice) + "fixationon\r\n"},
        Answer{"irrigationoff", std::string(kNoDevice) + "irrigationoff\r\n"},
        Answer{"readval 3", std::string(kNoDevice) + "readval 3\r\n"},
        Answer{"initpursuit 250 3000 2 0", std::string(kNoDevice) + "initpursuit 250 3000 2 0\r\n"},
        Answer{"object tpatient",
               "posinfile  : 0\r\nF.ver        : 4\r\nF.unik       : 8\r\nF.name       : 24\r\n"
               "F.firstname  : 64\r\nF.sex        : 109\r\n"},
        Answer{"object tother", ""}, Answer{"eyetrace maybe", ""},
        Answer{"computemethod newer", ""}));

TEST_F(ConsoleTest, CommandTextIsCutAt199Characters) {
    const std::string line = "initdevice " + std::string(300, '1');
    EXPECT_EQ(Run(line), kNoDevice + line.substr(0, 199) + "\r\n");
}

TEST_F(ConsoleTest, OnErrorContinueChangesTheSwitchOnlyForZeroOrOne) {
    zel::core::ContinueSwitch() = 0;
    EXPECT_EQ(Run("onerrorcontinue 1"),
              ">> Update ErrorContinue Mode\r\nValue 'onerrorcontinue' 1\r\n");
    EXPECT_EQ(zel::core::ContinueSwitch().load(), 1);
    EXPECT_EQ(Run("onerrorcontinue 7"), "Value 'onerrorcontinue' 1\r\n");
    EXPECT_EQ(Run("onerrorcontinue"), "Value 'onerrorcontinue' 1\r\n");
    EXPECT_EQ(Run("onerrorcontinue x"), "Value 'onerrorcontinue' 1\r\n");
    EXPECT_EQ(zel::core::ContinueSwitch().load(), 1);
    EXPECT_EQ(Run("ONERRORCONTINUE 0"),
              ">> Update ErrorContinue Mode\r\nValue 'onerrorcontinue' 0\r\n");
    EXPECT_EQ(zel::core::ContinueSwitch().load(), 0);
}

// The switch is the one every critical report looks at.
TEST_F(ConsoleTest, OnErrorContinueDecidesWhetherACriticalReportEndsTheProcess) {
    zel::core::ContinueSwitch() = 0;
    g_criticalHandled = 0;
    zel::core::SetCriticalErrorHandler([](const zel::core::ErrorReport&) { ++g_criticalHandled; });
    Run("usedevice NOSUCHPLUGIN");
    EXPECT_EQ(g_criticalHandled, 1);
    Run("onerrorcontinue 1");
    Run("usedevice NOSUCHPLUGIN");
    EXPECT_EQ(g_criticalHandled, 1);
    EXPECT_EQ(m_reports.Reports().size(), 2u);
}

TEST_F(ConsoleTest, ReadTopShowsItsHeaderThenReadsAndWaitsAfterEachRead) {
    ::setenv("ZEL_RECORDER_READTOP", "5", 1);
    Run("usedevice RECORDER");
    m_host.flushes.clear();
    const auto start = std::chrono::steady_clock::now();
    Run("readtop 3 100");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(m_host.flushes.size(), 2u);
    EXPECT_EQ(m_host.flushes[0], ">> Reading top(s)\r\n");
    EXPECT_EQ(m_host.flushes[1], "5\r\n5\r\n5\r\n");
    EXPECT_EQ(Log(), "info\nreadtop\nreadtop\nreadtop\n");
    // A wait after each of the three reads, the last one included.
    EXPECT_GE(elapsed, std::chrono::milliseconds(300));
}

TEST_F(ConsoleTest, ReadValCountsDefaultToOneRead) {
    Run("usedevice RECORDER");
    EXPECT_EQ(Run("readval"), "1000\r\n");
    EXPECT_EQ(Run("READVAL 2 0"), "1001\r\n1002\r\n");
    EXPECT_EQ(Run("readval -4"), "");
    EXPECT_EQ(Log(), "info\nreadval\nreadval\nreadval\n");
}

struct Call {
    const char* command;
    const char* output;
    const char* logged;
};

class PluginCalls : public ConsoleTest, public ::testing::WithParamInterface<Call> {};

TEST_P(PluginCalls, ReachTheDeviceWithTheirArguments) {
    Run("usedevice RECORDER");
    EXPECT_EQ(Run(GetParam().command), GetParam().output);
    EXPECT_EQ(Log(), std::string("info\n") + GetParam().logged + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, PluginCalls,
    ::testing::Values(Call{"initdevice 1 2", "initdevice 1 2\r\n", "initdevice 1 2 0 0"},
                      Call{"initdevice", "initdevice\r\n", "initdevice 0 0 0 0"},
                      Call{"initdevice 1 x 3", "initdevice 1 x 3\r\n", "initdevice 1 0 0 0"},
                      Call{"initdevice -7 99999999999 +3 4 5",
                           "initdevice -7 99999999999 +3 4 5\r\n", "initdevice -7 2147483647 3 4"},
                      Call{"InitPursuit 250 3000 2 0", "InitPursuit 250 3000 2 0\r\n",
                           "initpursuit 250 3000 2 0"},
                      Call{"fixationon", ">> Fixation on\r\n", "fixationon"},
                      Call{"fixationoff", ">> Fixation off\r\n", "fixationoff"},
                      Call{"irrigationon", ">> Irrig on\r\n", "irrigationon"},
                      Call{"irrigationoff", ">> Irrig off\r\n", "irrigationoff"}));

TEST_F(ConsoleTest, UseDeviceLoadsThePluginAndShowsItsInfo) {
    const std::string shown = Run("usedevice RECORDER");
    ASSERT_NE(m_console->Device(), nullptr);
    char address[64];
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(m_console->Device()));
    EXPECT_EQ(shown, std::string(">> New stimulator created: ") + address +
                         "\r\nRECORDER: logs every call\r\n");
    EXPECT_TRUE(TestPluginMapped("RECORDER"));
    // A second device takes the place of the first, which is released.
    Run("usedevice PARTIAL");
    EXPECT_FALSE(TestPluginMapped("RECORDER"));
    EXPECT_TRUE(TestPluginMapped("PARTIAL"));
    m_console.reset();
    EXPECT_FALSE(TestPluginMapped("PARTIAL"));  // closing releases the device in use
    EXPECT_TRUE(m_reports.Reports().empty());
}

TEST_F(ConsoleTest, APluginThatDoesNotLoadLeavesNoDeviceInUse) {
    Run("usedevice RECORDER");
    EXPECT_EQ(Run("usedevice NOSUCHPLUGIN"),
              ">> DLL not loaded, no DLL in use\r\nusedevice NOSUCHPLUGIN\r\n");
    ASSERT_EQ(m_reports.Reports().size(), 1u);
    EXPECT_EQ(m_reports.Reports()[0].code, "SYS.STM.DLL.000");
    EXPECT_EQ(m_console->Device(), nullptr);
    EXPECT_FALSE(TestPluginMapped("RECORDER"));
    EXPECT_EQ(Run("readtop"), std::string(kNoDevice) + "readtop\r\n");
    // One built for a newer interface is refused as well, uncalled.
    EXPECT_EQ(Run("usedevice FUTURE"), ">> DLL not loaded, no DLL in use\r\nusedevice FUTURE\r\n");
    EXPECT_EQ(m_reports.Reports().back().code, "SYS.STM.DLL.002");
}

class DevicePaths : public ConsoleTest, public ::testing::WithParamInterface<const char*> {};

// Only plug-ins of the configured directory: a path is refused before anything is loaded or let go.
TEST_P(DevicePaths, AreRefusedAndKeepTheDeviceInUse) {
    m_dir.Write("other/RECORDER.so", "not a library");
    Run("usedevice RECORDER");
    auto* before = m_console->Device();
    const std::string command = std::string("usedevice ") + GetParam();
    EXPECT_EQ(Run(command), ">> DLL name refused: give the name of a plug-in, without a path\r\n" +
                                command + "\r\n");
    EXPECT_EQ(m_console->Device(), before);
    EXPECT_TRUE(TestPluginMapped("RECORDER"));
    EXPECT_TRUE(m_reports.Reports().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, DevicePaths,
                         ::testing::Values("../testing/RECORDER", "/tmp/RECORDER",
                                           "other\\RECORDER", "..", "RE..CORDER", "./RECORDER"));

TEST_F(ConsoleTest, PatientShowsTheCurrentPatient) {
    zel::patients::PatientRecord& r = zel::patients::CurrentPatient().record;
    r.SetUnique("ABCDEFGHIJKLMNO");
    r.SetName("DUPONT");
    r.SetFirstName("Hélène");
    r.SetBirth("01/02/1950");
    EXPECT_EQ(Run("patient"),
              ">> Value 'patientcurrent'\r\nABCDEFGHIJKLMNO\r\nDUPONT\r\nHélène\r\n01/02/1950\r\n");
    EXPECT_EQ(m_host.patientCalls, 1);  // read where the workstation keeps its patient
}

TEST_F(ConsoleTest, PatUniqueIdReplacesTheUniqueNameInMemory) {
    zel::patients::CurrentPatient().record.SetUnique("ABCDEFGHIJKLMNO");
    zel::patients::CurrentPatient().record.SetName("DUPONT");
    EXPECT_EQ(
        Run("patuniqueid ZYXWVUTSRQPONML"),
        ">> Update Patient Unique Name Mode\r\nABCDEFGHIJKLMNO\r\n>> To\r\nZYXWVUTSRQPONML\r\n"
        ">> Value 'patientcurrent'\r\nZYXWVUTSRQPONML\r\nDUPONT\r\n\r\n\r\n");
    EXPECT_EQ(zel::patients::CurrentPatient().record.Unique(), "ZYXWVUTSRQPONML");
    // "touf" in any case, or no word, counts as no name: the patient is shown.
    for (const char* c : {"patuniqueid", "patuniqueid touf", "PATUNIQUEID TOUF"})
        EXPECT_EQ(Run(c), ">> Value 'patientcurrent'\r\nZYXWVUTSRQPONML\r\nDUPONT\r\n\r\n\r\n")
            << c;
}

class UniqueNames : public ConsoleTest, public ::testing::WithParamInterface<const char*> {};

// The unique name names every file of the patient: anything but 15 capitals is refused.
TEST_P(UniqueNames, ThatAreNotFifteenCapitalsAreRefused) {
    zel::patients::CurrentPatient().record.SetUnique("ABCDEFGHIJKLMNO");
    const std::string command = std::string("patuniqueid ") + GetParam();
    EXPECT_EQ(Run(command), ">> Unique name refused: 15 capital letters A to Z\r\n" + command +
                                "\r\n>> Value 'patientcurrent'\r\nABCDEFGHIJKLMNO\r\n\r\n\r\n\r\n");
    EXPECT_EQ(zel::patients::CurrentPatient().record.Unique(), "ABCDEFGHIJKLMNO");
}

INSTANTIATE_TEST_SUITE_P(Table, UniqueNames,
                         ::testing::Values("../../zelmora", "/etc/passwd", "ABCDEFGHIJKLMN",
                                           "ABCDEFGHIJKLMNOP", "abcdefghijklmno", "ABCDEFGHIJKLM/.",
                                           "ABCDEFGHIJKLMN.", "ABCDEFGHIJKLMNÉ"));

TEST_F(ConsoleTest, ExecRunsTheBatchFileOfTheBatchDirectory) {
    m_dir.Write("test.ZSC", "VERSION;HELP");
    EXPECT_EQ(Run("exec test"), kHelp);
    ASSERT_EQ(m_host.flushes.size(), 2u);
    EXPECT_EQ(m_host.flushes[0], "KESTOVA Zelmora Version 4.1\r\n");
}

TEST_F(ConsoleTest, BatchFileSplitsAtLineBreaksAndSemicolons) {
    m_dir.Write("dir/steps.txt",
                "usedevice RECORDER\r\n\r\n  initdevice 1 ;;fixationon\n \nreadtop 2");
    Run("exec " + m_dir.File("dir/steps.txt"));  // a path with a directory is taken as it is
    EXPECT_EQ(Log(), "info\ninitdevice 1 0 0 0\nfixationon\nreadtop\nreadtop\n");
    EXPECT_EQ(m_host.flushes.size(), 5u);  // each command's own flushes, none of them echoed
    EXPECT_EQ(Console::SplitCommands(";a;; b c ;\n\rd"),
              (std::vector<std::string>{"a", "b c", "d"}));
}

TEST_F(ConsoleTest, BatchPathAddsTheExtensionAndTheBatchDirectory) {
    EXPECT_EQ(Console::BatchPath("test"), m_dir.File("test.ZSC"));
    EXPECT_EQ(Console::BatchPath("test.cmd"), m_dir.File("test.cmd"));
    EXPECT_EQ(Console::BatchPath("/a.b/run"), "/a.b/run.ZSC");
    EXPECT_EQ(Console::BatchPath("sub/run.x"), "sub/run.x");
    m_dir.Write("zelmora.cfg", "[BATCH]\nDIR=\n");
    EXPECT_EQ(Console::BatchPath("test"), "/test.ZSC");  // no directory: the root
}

TEST_F(ConsoleTest, MissingBatchFileRunsNothingAndSaysSo) {
    EXPECT_EQ(Run("exec nothing"),
              ">> Cannot open batch file\r\n" + m_dir.File("nothing.ZSC") + " does not exist\r\n");
    m_dir.Write("dir.ZSC/x", "");
    EXPECT_EQ(Run("exec dir"), ">> Cannot open batch file\r\n" + m_dir.File("dir.ZSC") +
                                   " is not a regular file\r\n");
}

TEST_F(ConsoleTest, BatchFileThatRunsItselfEndsWithAClearMessage) {
    m_dir.Write("self.ZSC", "VERSION\nEXEC self\nHELP");
    EXPECT_EQ(Run("exec self"), ">> EXEC stopped: batch files nested deeper than 8\r\n" +
                                    m_dir.File("self.ZSC") + "\r\n");
    // Each level ran its first line; none went on after the refusal.
    EXPECT_EQ(
        std::count(m_host.flushes.begin(), m_host.flushes.end(), "KESTOVA Zelmora Version 4.1\r\n"),
        zel::console::kMaxBatchDepth);
    EXPECT_EQ(std::count(m_host.flushes.begin(), m_host.flushes.end(), kHelp), 0);
    // The next command starts afresh.
    m_dir.Write("nest.ZSC", "EXEC test");
    m_dir.Write("test.ZSC", "VERSION;HELP");
    EXPECT_EQ(Run("exec nest"), kHelp);
}

TEST_F(ConsoleTest, EndClosesTheConsoleAndStopsItsBatch) {
    m_dir.Write("quit.ZSC", "VERSION;END;HELP");
    EXPECT_EQ(Run("exec quit"), ">> Close Diagnostic\r\nEND\r\n");
    EXPECT_EQ(m_host.closes, 1);
    EXPECT_TRUE(m_console->StopRequested());
    Run("help");  // a console that is closing runs nothing more
    EXPECT_EQ(m_host.Shown(), ">> Close Diagnostic\r\nEND\r\n");
}

TEST_F(ConsoleTest, PatientDialogsAreAskedOfTheHost) {
    EXPECT_EQ(Run("o"), ">> Open patient\r\no\r\n");
    EXPECT_EQ(Run("N"), ">> New patient\r\nN\r\n");
    EXPECT_EQ(m_host.dialogs,
              (std::vector<PatientDialog>{PatientDialog::Open, PatientDialog::New}));
}

TEST_F(ConsoleTest, EyeTraceAndComputeMethodSetTheTrackerModes) {
    EXPECT_EQ(Run("eyetrace ON"), ">> Eyetrace on\r\n");
    EXPECT_TRUE(zel::video::EyeTraceMode().load());
    Run("eyetrace other");
    EXPECT_TRUE(zel::video::EyeTraceMode().load());
    EXPECT_EQ(Run("eyetrace off"), ">> Eyetrace off\r\n");
    EXPECT_FALSE(zel::video::EyeTraceMode().load());
    EXPECT_EQ(Run("computemethod New"), ">> Compute Method set to NEW\r\n");
    EXPECT_EQ(zel::video::TrackingMethod().load(), zel::video::kCircleFitMethod);
    Run("computemethod other");
    EXPECT_EQ(zel::video::TrackingMethod().load(), zel::video::kCircleFitMethod);
    EXPECT_EQ(Run("COMPUTEMETHOD old"), ">> Compute Method set to OLD\r\n");
    EXPECT_EQ(zel::video::TrackingMethod().load(), zel::video::kContourMethod);
}

TEST_F(ConsoleTest, OutputBeyondItsBufferEndsWithOneOverflowLine) {
    m_console->AppendLine(std::string(3998, 'a'));  // 4000 with its line break
    m_console->AppendLine("b");                     // 4000 + 1 reaches the limit
    m_console->AppendLine("c");
    m_console->FlushOutput();
    EXPECT_EQ(m_host.Shown(), std::string(3998, 'a') + "\r\n>> OUT OF BUFFER SPACE\r\n");
    m_console->AppendLine("d");  // a flush starts a new buffer
    m_console->FlushOutput();
    EXPECT_EQ(m_host.Shown(), "d\r\n");
    Run("usedevice RECORDER");
    const std::string shown = Run("readval 1000");
    EXPECT_EQ(shown.substr(shown.size() - 24), ">> OUT OF BUFFER SPACE\r\n");
    // "1000\r\n" ... as long as 4000 characters are not reached before a line's break.
    EXPECT_EQ(shown.size(), 667u * 6 + 24);
    EXPECT_EQ(shown.substr(0, 12), "1000\r\n1001\r\n");
}

// Closing the console stops a long command at its next step; the wait ends at once.
TEST_F(ConsoleTest, StopEndsAWaitingReadAndTheRestOfTheBatch) {
    Run("usedevice RECORDER");
    m_dir.Write("long.ZSC", "readtop 1000 600000\nversion");
    std::thread worker([this] { m_console->ExecuteCommand("exec long"); });
    while (Log() != "info\nreadtop\n") std::this_thread::yield();  // waiting after its read
    m_console->RequestStop();
    worker.join();
    EXPECT_EQ(Log(), "info\nreadtop\n");
    EXPECT_EQ(m_host.Shown(), "0\r\n");
}

}  // namespace
