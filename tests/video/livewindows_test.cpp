// The "TRACE" and "Control" windows of a running acquisition, in the workstation's main window.
#include "core/commandids.h"
#include "fixture.h"

#include "common/qtapp.h"
#include "core/commands.h"
#include "shell/workstation.h"
#include "ui/childwindow.h"
#include "video/ui/controlwindow.h"
#include "video/ui/tracewindow.h"
#include "video/ui/workstationhost.h"

#include <QApplication>
#include <QMdiSubWindow>

#include <chrono>
#include <thread>

using namespace zel;
using namespace zel::video;
using zel::video::testing::DiscSource;
using zel::video::testing::VideoTest;

namespace {

class FixedBoxHost : public video::ui::WorkstationHost {
public:
    bool LoadVideoSettings(VideoSettings& s) override {
        SetSimulatedEyeBox(s);
        return true;
    }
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
    // Lets the queued paints run until the live image thread has drawn a few fields.
    void Pump() {
        while (Stream().bufferCounter[0].load() < 10) {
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
    int best = 0;
    for (int k = 0; k < 30 && best <= 20; ++k) {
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
    // The trace has drawn the white pen over the grey plot.
    const QImage pic = m_host.Trace()->Picture();
    int pen = 0;
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x) pen += pic.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_GT(pen, 5);
    StopAcquisition(kGoggles);
    EXPECT_EQ(Child("Control"), nullptr);
    EXPECT_FALSE(zel::ui::WindowClasses().Exists("TRACE"));
    EXPECT_FALSE(core::AnyFlag(core::AcquisitionRunning));
}

}  // namespace
