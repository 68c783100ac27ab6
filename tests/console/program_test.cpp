// The workstation program opens the console from its menu and runs a batch file in it.
#include "common/runprogram.h"
#include "common/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using zel::testing::RunCommand;
using zel::testing::TempDir;

TEST(ConsoleProgram, MenuOpensTheConsoleAndABatchFileDrivesTheVirtualDevice) {
    TempDir dir;
    dir.Write("zelenvironement.cfg", "[ENVIRONEMENT]\nlab=lab\n");
    dir.Write("lab/zelmora.cfg",
              "[SYSTEM]\nglasses=on\n[DEVICEDLL]\ndir=" + zel::testing::BinaryDir() +
                  "/plugins\n[BATCH]\nDIR=" + dir.File("batch") + "\n");
    dir.Write("batch/lab.ZSC", "USEDEVICE VIRTUAL;INITDEVICE;READTOP 2 20;FIXATIONON");
    dir.Write("rt/.keep", "");
    std::filesystem::permissions(dir.File("rt"), std::filesystem::perms::owner_all);
    dir.Write("run.zs",
              "auto-msgbox Warning OK\ndialog DLGINTRO\npress 1\nmenu Console\n"
              "dialog DLGDIAG\nset 1000 exec lab\npress 1001\n"
              "console-output >> Fixation on\nscreenshot Command prompt " +
                  dir.File("console.png") + "\npress 1\nquit\n");
    auto r =
        RunCommand("QT_QPA_PLATFORM=offscreen ZELMORA_SYSTEM_DIR='" + dir.Path() +
                   "' XDG_RUNTIME_DIR='" + dir.File("rt") + "' '" + zel::testing::BinaryDir() +
                   "/bin/zelmora' -i lab --automation '" + dir.File("run.zs") + "' 2>/dev/null");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("dialog DLGDIAG \"Command prompt\""), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir.File("console.png")));
}

}  // namespace
