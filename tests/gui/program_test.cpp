// The workstation program itself, started headless.
#include "common/qtapp.h"
#include "common/runprogram.h"
#include "common/tempdir.h"
#include "shell/singlecopy.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

using zel::testing::RunCommand;
using zel::testing::TempDir;

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir.Write("zelenvironement.cfg", "[ENVIRONEMENT]\nlab=lab\n");
        m_dir.Write("lab/zelmora.cfg", "[SYSTEM]\nglasses=on\n");
        m_dir.Write("rt/.keep", "");
        std::filesystem::permissions(m_dir.File("rt"), std::filesystem::perms::owner_all);
    }
    std::string Env() const {
        return "QT_QPA_PLATFORM=offscreen ZELMORA_SYSTEM_DIR='" + m_dir.Path() +
               "' XDG_RUNTIME_DIR='" + m_dir.File("rt") + "' ";
    }
    std::string Zelmora() const { return zel::testing::BinaryDir() + "/bin/zelmora"; }
    std::set<std::string> Files() const {
        std::set<std::string> out;
        for (auto& e : std::filesystem::recursive_directory_iterator(m_dir.Path()))
            if (e.path().filename() != "zelmora.lock") out.insert(e.path().string());
        return out;
    }
    TempDir m_dir;
};

TEST_F(Program, AboutBoxScreenshot) {
    m_dir.Write("about.zs",
                "auto-msgbox Warning OK\ndialog DLGINTRO\npress 1\ncommand About\ndialog "
                "DLGABOUT\nscreenshot " +
                    m_dir.File("about.png") + "\nscreenshot A propos de Zelmora " +
                    m_dir.File("box.png") + "\npress 1\nquit\n");
    auto r = RunCommand(Env() + Zelmora() + " -i lab --automation " + m_dir.File("about.zs"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("dialog DLGABOUT \"A propos de Zelmora\""), std::string::npos) << r.out;
    QImage shot(QString::fromStdString(m_dir.File("about.png")));
    EXPECT_FALSE(shot.isNull());
    QImage box(QString::fromStdString(m_dir.File("box.png")));
    EXPECT_EQ(box.size(), QSize(390, 330));
}

TEST_F(Program, QuitAtOnceCreatesNothing) {
    m_dir.Write("quit.zs", "quit\n");
    std::set<std::string> before = Files();
    auto r = RunCommand(Env() + Zelmora() + " -i lab --automation " + m_dir.File("quit.zs"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Files(), before);
}

TEST_F(Program, FailingScriptEndsWithCodeOne) {
    m_dir.Write("bad.zs", "auto-msgbox Warning OK\ndialog DLGINTRO\npress 4242\n");
    auto r = RunCommand(Env() + Zelmora() + " --automation " + m_dir.File("bad.zs"));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("automation: line 3"), std::string::npos) << r.out;
}

// This process plays the first copy: the second one asks it to come forward and ends with 0.
TEST_F(Program, SecondCopyActivatesTheFirstAndEnds) {
    zel::testing::TestApp();
    ::setenv("XDG_RUNTIME_DIR", m_dir.File("rt").c_str(), 1);
    zel::shell::SingleCopy first;
    ASSERT_TRUE(first.Acquire());
    int activations = 0;
    first.OnActivate([&activations] { ++activations; });
    m_dir.Write("wait.zs", "wait-title never\n");
    // Its script would wait and fail: a second copy never gets that far.
    auto r = RunCommand(Env() + Zelmora() + " -i other --automation " + m_dir.File("wait.zs"));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.empty()) << r.out;
    QElapsedTimer t;
    t.start();
    while (activations == 0 && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(activations, 1);
}

}  // namespace
