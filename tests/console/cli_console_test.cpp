// zelmora-cli console: the console's commands headless, one JSON line per flush of the output.
#include "common/runprogram.h"
#include "common/tempdir.h"

#include <gtest/gtest.h>

using zel::testing::RunCommand;
using zel::testing::TempDir;

namespace {

class CliConsole : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir.Write("zelmora.cfg", "[DEVICEDLL]\ndir=" + zel::testing::BinaryDir() +
                                       "/plugins/testing\n[BATCH]\nDIR=" + m_dir.Path() + "\n");
    }
    zel::testing::ProgramResult Run(const std::string& args) {
        return RunCommand("ZEL_RECORDER_LOG='" + m_dir.File("log") + "' '" +
                          zel::testing::BinaryDir() + "/bin/zelmora-cli' --config-dir '" +
                          m_dir.Path() + "' console " + args + " 2>/dev/null");
    }
    TempDir m_dir;
};

TEST_F(CliConsole, CommandsSeparatedBySemicolonsRunInOrder) {
    auto r = Run("usedevice RECORDER \\; initdevice 1 2 \\; readtop 2 \\; end \\; version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(m_dir.Read("log"), "info\ninitdevice 1 2 0 0\nreadtop\nreadtop\n");
    // The lines after "created" hold an address; the rest is exact.
    const std::size_t cut = r.out.find('\n');
    ASSERT_NE(cut, std::string::npos) << r.out;
    EXPECT_EQ(r.out.rfind("{\"output\":[\">> New stimulator created: 0x", 0), 0u) << r.out;
    EXPECT_EQ(r.out.substr(cut + 1),
              "{\"output\":[\"initdevice 1 2\"]}\n"
              "{\"output\":[\">> Reading top(s)\"]}\n"
              "{\"output\":[\"0\",\"0\"]}\n"
              "{\"output\":[\">> Close Diagnostic\",\"end\"]}\n");  // nothing after END
}

TEST_F(CliConsole, BatchFileRunsEachCommand) {
    m_dir.Write("run.ZSC", "VERSION;ONERRORCONTINUE 1\n");
    auto r = Run("--batch run");  // found as EXEC finds it
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "{\"output\":[\"KESTOVA Zelmora Version 4.1\"]}\n"
              "{\"output\":[\">> Update ErrorContinue Mode\",\"Value 'onerrorcontinue' 1\"]}\n");
}

TEST_F(CliConsole, FailuresGiveTheirExitStatus) {
    EXPECT_EQ(Run("").status, 2);
    EXPECT_EQ(Run("--batch x help").status, 2);
    EXPECT_EQ(Run("--batch '" + m_dir.File("none.ZSC") + "'").status, 4);
    // A plug-in that does not load is reported: the command fails after saying so.
    auto r = Run("usedevice NOSUCHPLUGIN");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "{\"output\":[\">> DLL not loaded, no DLL in use\",\"usedevice NOSUCHPLUGIN\"]}\n");
}

}  // namespace
