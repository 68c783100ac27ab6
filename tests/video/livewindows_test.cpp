// The "TRACE" and "Control" windows of a running acquisition, in the workstation's main window.
#include "core/commandids.h"
#include "fixture.h"

#include "common/qtapp.h"
#include "core/commands.h"
#include "shell/workstation.h"
#include "sim/simulatedsource.h"
#include "ui/childwindow.h"
#include "ui/menu.h"
#include "video/ui/controlwindow.h"
#include "video/ui/tracewindow.h"
#include "video/ui/workstationhost.h"

#include <QApplication>
#include <QMdiSubWindow>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

using namespace zel;
using namespace zel::video;
using zel::video::testing::DiscSource;
using zel::video::testing::VideoTest;

namespace {

class FixedBoxHost : public video::ui::WorkstationHost {
public:
    bool LoadVideoSettings(VideoSettings& s) override {
        sim::SetSimulatedEyeBox(s);
        return true;
    }
    void DrawLiveImage(const std::uint8_t* field, const VideoSettings& box) override {
        WorkstationHost::DrawLiveImage(field, box);
        drawn.fetch_add(1);
    }
    std::atomic<int> drawn{0};  // pictures the idle-priority live thread has drawn
};

class LiveWindows : public VideoTest {
protected:
    void SetUp() override {
        zel::testing::TestApp();
        VideoTest::SetUp();
        shell::ResetShellState();
        Config(
            "[SYSTEM]\nsizebufferinpoint=1000\nglasses=on\n[GRABBER]\nfastsleep=1\n[SPOT]\nglasses="
            "off\n");
        m_station = std::make_unique<shell::Workstation>(m_entries, m_hooks);
        ASSERT_TRUE(m_station->CreateMainWindow());
        core::SetErrorPresenter(&m_reports);
        SetFrameSourceFactory([](int) { return std::make_unique<DiscSource>(); });
        StartGrabberBoards();
    }
    void TearDown() override {
        StopAcquisition(kGoggles);
        m_station.reset();
        shell::ResetShellState();
        VideoTest::TearDown();
    }
    // Lets the queued paints run until the live image thread has drawn a few fields: on a
    // loaded machine the idle thread may draw long after the fields were grabbed.
    void Pump() {
        while (Stream().bufferCounter[0].load() < 10 || m_host.drawn.load() < 3) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    QMdiSubWindow* Child(const QString& title) {
        for (QMdiSubWindow* w : shell::ChildWindowParent()->subWindowList())
            if (w->windowTitle() == title) return w;
        return nullptr;
    }
    core::CommandEntries m_entries;
    core::ShellHooks m_hooks;
    std::unique_ptr<shell::Workstation> m_station;
    FixedBoxHost m_host;
};

TEST_F(LiveWindows, TraceAndControlFollowTheAcquisition) {
    EyeTraceMode().store(true);
    video::StartAcquisition(m_host, kRightEyeBit, kGoggles, core::kCmdCalibStop, 0, "(test)");
    EXPECT_TRUE(zel::ui::WindowClasses().Exists("TRACE"));
    EXPECT_TRUE(zel::ui::WindowClasses().Exists("ACQVIEW"));
    QMdiSubWindow* trace = Child("Trace - (Oeil droit, Lunettes) (test)");
    QMdiSubWindow* control = Child("Control");
    ASSERT_NE(trace, nullptr);
    ASSERT_NE(control, nullptr);
    const int cw = shell::ChildWindowParent()->width();
    EXPECT_EQ(control->x(), cw - 530 / 2);
    EXPECT_EQ(control->y(), 64);
    EXPECT_EQ(trace->x(), 0);
    Pump();
    // The box at half width: the disc's centre (384, 288) is at (132, 95).
    const QImage live = m_host.Control()->Picture();
    EXPECT_EQ(live.width(), 265);
    EXPECT_EQ(live.height(), 190);
    EXPECT_LT(qGray(live.pixel(115, 95)), 40);
    EXPECT_GT(qGray(live.pixel(10, 10)), 150);
    // Eye-trace mode: overlay colours on the picture. The picture may be taken while the
    // tracker is drawing the next field's, so the best of a few pictures counts.
    // The bounds only end a test that fails: a loaded machine may need many rounds.
    int best = 0;
    for (int k = 0; k < 5000 && best <= 20; ++k) {
        const QImage pic = m_host.Control()->Picture();
        int coloured = 0;
        for (int y = 0; y < pic.height(); ++y)
            for (int x = 0; x < pic.width(); ++x) {
                const QRgb p = pic.pixel(x, y);
                coloured +=
                    qRed(p) != qGreen(p) || qGreen(p) != qBlue(p) || p == qRgb(255, 255, 255);
            }
        best = std::max(best, coloured);
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GT(best, 20);
    // The trace has drawn the white pen over the grey plot, once its paints have run.
    int pen = 0;
    for (int k = 0; k < 5000 && pen <= 5; ++k) {
        QApplication::processEvents();
        const QImage pic = m_host.Trace()->Picture();
        pen = 0;
        for (int y = 0; y < pic.height(); ++y)
            for (int x = 0; x < pic.width(); ++x) pen += pic.pixel(x, y) == qRgb(255, 255, 255);
        if (pen <= 5) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GT(pen, 5);
    StopAcquisition(kGoggles);
    EXPECT_EQ(Child("Control"), nullptr);
    EXPECT_FALSE(zel::ui::WindowClasses().Exists("TRACE"));
    EXPECT_FALSE(core::AnyFlag(core::AcquisitionRunning));
}

struct BoardCase {
    const char* name;
    const char* system;
    int missing;  // board that cannot start, -1: none
    bool grey;
};

class VideoMenus : public VideoTest, public ::testing::WithParamInterface<BoardCase> {
protected:
    void SetUp() override {
        zel::testing::TestApp();
        VideoTest::SetUp();
        shell::ResetShellState();
        Config(GetParam().system);
        m_station = std::make_unique<shell::Workstation>(m_entries, m_hooks);
        ASSERT_TRUE(m_station->CreateMainWindow());
        core::SetErrorPresenter(&m_reports);
        const int missing = GetParam().missing;
        SetFrameSourceFactory([missing](int board) -> std::unique_ptr<FrameSource> {
            if (board == missing) return nullptr;
            return std::make_unique<DiscSource>();
        });
    }
    void TearDown() override {
        StopGrabberBoards();
        m_station.reset();
        shell::ResetShellState();
        VideoTest::TearDown();
    }
    core::CommandEntries m_entries;
    core::ShellHooks m_hooks;
    std::unique_ptr<shell::Workstation> m_station;
};

TEST_P(VideoMenus, CommandsNeedingVideoGreyWhenABoardIsMissing) {
    video::ui::InstallGrabberHooks(m_hooks);
    m_hooks.startGrabbers();
    for (unsigned id : kCommandsNeedingVideo)
        EXPECT_EQ(shell::MainMenu()->IsItemEnabled(static_cast<int>(id)), !GetParam().grey) << id;
}

INSTANTIATE_TEST_SUITE_P(
    Boards, VideoMenus,
    ::testing::Values(BoardCase{"AllStarted", "[SYSTEM]\ntype=bi\n", -1, false},
                      BoardCase{"Board0Missing", "", 0, true},
                      BoardCase{"Board1MissingBinocular", "[SYSTEM]\ntype=bi\n", 1, true},
                      BoardCase{"Board1NotNeededMono", "[SYSTEM]\ntype=mono\n", 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Field n is one grey level, rendered in two halves with a pause between them, as a board fills
// its buffer line after line.
class SlowUniformSource : public FrameSource {
public:
    void Render(std::uint64_t n, int lines, std::uint8_t* dst) override {
        const std::uint8_t level = static_cast<std::uint8_t>(40 + (n % 8) * 20);
        const std::size_t half = static_cast<std::size_t>(768) * lines / 2;
        std::memset(dst, level, half);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        std::memset(dst + half, level, half);
    }
    bool FastPacing() const override { return true; }
    std::string Describe() const override { return "slow uniform"; }
};

// Every picture the live image thread draws is checked whole before the window shows it.
class CheckingHost : public FixedBoxHost {
public:
    void DrawLiveImage(const std::uint8_t* field, const VideoSettings& box) override {
        const std::uint8_t top = field[0], bottom = field[768 * 288 - 1];
        if (top != bottom || top != field[768 * 144 + 384]) torn.fetch_add(1);
        drawn.fetch_add(1);
        FixedBoxHost::DrawLiveImage(field, box);
    }
    std::atomic<int> drawn{0}, torn{0};
};

TEST_F(LiveWindows, LiveImageShowsOnlyCompletedFields) {
    SetFrameSourceFactory([](int) { return std::make_unique<SlowUniformSource>(); });
    StopGrabberBoards();
    StartGrabberBoards();
    CheckingHost host;
    video::StartAcquisition(host, kRightEyeBit, kGoggles, core::kCmdCalibStop, 0, "");
    for (int i = 0; i < 20000 && host.drawn.load() < 40; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    StopAcquisition(kGoggles);
    EXPECT_GE(host.drawn.load(), 40);
    EXPECT_EQ(host.torn.load(), 0);
}

}  // namespace
