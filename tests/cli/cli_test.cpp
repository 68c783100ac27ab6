// Runs the built zelmora-cli as a user would.
#include "common/runprogram.h"
#include "common/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <sys/wait.h>

using zel::testing::TempDir;

namespace {

using zel::testing::ProgramResult;
using zel::testing::RunCli;

TEST(Cli, Version) {
    ProgramResult r = RunCli("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("KESTOVA Zelmora Version 4.1", 0), 0u) << r.out;
}

TEST(Cli, ConfigSetGetRoundTripsAccents) {
    TempDir dir;
    ProgramResult set =
        RunCli("--config-dir " + dir.Path() +
               " config set zelmora.cfg CALIBRATION device_title_0 'Barre à LED °'");
    ASSERT_EQ(set.status, 0);
    ProgramResult get =
        RunCli("--config-dir " + dir.Path() + " config get zelmora.cfg calibration DEVICE_TITLE_0");
    EXPECT_EQ(get.status, 0);
    EXPECT_NE(get.out.find("\"value\":\"Barre à LED °\""), std::string::npos) << get.out;
    EXPECT_NE(get.out.find("\"present\":true"), std::string::npos);
}

TEST(Cli, MissingKeyReadsDefault) {
    TempDir dir;
    ProgramResult get =
        RunCli("--config-dir " + dir.Path() + " config get zelmora.cfg SYSTEM type --default mono");
    EXPECT_EQ(get.status, 0);
    EXPECT_NE(get.out.find("\"value\":\"mono\""), std::string::npos) << get.out;
    EXPECT_NE(get.out.find("\"present\":false"), std::string::npos);
}

TEST(Cli, InstanceSelectsDirectory) {
    TempDir sys;
    sys.Write("zelenvironement.cfg", "[ENVIRONEMENT]\nlab=lab\n");
    sys.Write("lab/zelmora.cfg", "[SYSTEM]\ntype=bi\n");
    std::string env = "ZELMORA_SYSTEM_DIR=" + sys.Path() + " ";
    std::string cmd = env + zel::testing::BinaryDir() +
                      "/bin/zelmora-cli --instance lab config get zelmora.cfg SYSTEM type";
    EXPECT_NE(zel::testing::RunCommand(cmd).out.find("\"value\":\"bi\""), std::string::npos);
}

TEST(Cli, UnknownCommandFails) {
    EXPECT_EQ(RunCli("no-such-command").status, 2);
    EXPECT_NE(RunCli("config get").status, 0);
}

TEST(Cli, ResourcesTellsWhichCopyIsTaken) {
    // A development build falls back on the source tree.
    ProgramResult r = RunCli("resources help index.html");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(
        r.out.find("\"found\":\"" + zel::testing::SourceDir() + "/resources/help/index.html\""),
        std::string::npos)
        << r.out;
    EXPECT_EQ(RunCli("resources help no-such-page.html").status, 4);
    EXPECT_EQ(RunCli("resources help").status, 2);

    TempDir other;
    other.Write("help/index.html", "<html></html>");
    std::string cmd = "ZELMORA_RESOURCE_DIR=" + other.Path() + " '" + zel::testing::BinaryDir() +
                      "/bin/zelmora-cli' resources help index.html";
    r = zel::testing::RunCommand(cmd);
    EXPECT_NE(r.out.find("\"found\":\"" + other.Path() + "/help/index.html\""), std::string::npos)
        << r.out;
}

}  // namespace
