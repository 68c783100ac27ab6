// The trace window as the mouse drives it: zone drags with auto-scroll past the edges, manual
// beats, control-clicks, zooms and the window menu.
#include "results/ui/tracewindow.h"

#include "common/qtapp.h"
#include "core/commandids.h"
#include "display/graph.h"
#include "nystagmus/beats.h"

#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::results;
using zel::results::ui::TraceWindow;
using zel::results::ui::TraceWindowOptions;

namespace {

const zel::ui::MenuTemplate kMenu{
    "TESTMENU",
    {zel::ui::MenuPopup("Menu",
                        {zel::ui::MenuItem("Ajuster", core::kCmdZoomFit),
                         zel::ui::MenuItem("Imprimer", core::kCmdResultPrint),
                         zel::ui::MenuItem("Enlever Zones", core::kCmdResultRemoveZones)})}};

class CountingWindow : public TraceWindow {
public:
    using TraceWindow::TraceWindow;
    int zonesChanged = 0, beatsChanged = 0;
    std::vector<std::uint32_t> commands;

protected:
    void ZonesChanged() override { ++zonesChanged; }
    void BeatsChanged() override { ++beatsChanged; }
    void OnWindowCommand(std::uint32_t id) override {
        commands.push_back(id);
        TraceWindow::OnWindowCommand(id);
    }
};

class TraceWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        zel::testing::TestApp();
        display::CreateSharedPens();
        set.signal.assign(5000, 1500);
        set.sampleCount = 5000;
        set.factor = 0.025f;
        set.label = "<0> Droit Horiz";
    }
    std::unique_ptr<CountingWindow> Make(TraceWindowOptions o = {}) {
        auto w = std::make_unique<CountingWindow>(set, &beats, kMenu, o);
        w->resize(800, 600);
        return w;
    }
    static void Mouse(QWidget* w, QEvent::Type type, QPoint at,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, mods);
        QCoreApplication::sendEvent(w, &e);
    }

    ResultSet set;
    nystagmus::NystagmusList beats;
};

TEST_F(TraceWindowTest, OpensWithDefaultZoomsAndScrollStatesFromItsClientArea) {
    auto w = Make();
    EXPECT_EQ(w->View().timeZoom, 1000);
    EXPECT_EQ(w->View().positionZoom, 100);
    EXPECT_EQ(w->View().displayHeight, 300);
    EXPECT_EQ(w->View().clientWidth, w->ClientSize().width());
    EXPECT_EQ(w->View().h.page, w->ClientSize().width() - 100);
    EXPECT_TRUE(w->HorizontalBar()->isEnabled());
    EXPECT_FALSE(w->VerticalBar()->isEnabled());
}

TEST_F(TraceWindowTest, DraggingInTheBandAddsAZoneAndAClickInsideItRemovesIt) {
    auto w = Make({.editsBeats = true});
    // Display row 290 is in the event band (below 300 − 20).
    const QPoint a = w->ClientPointOfData(100, 2900), b = w->ClientPointOfData(400, 2900);
    Mouse(w.get(), QEvent::MouseButtonPress, a);
    EXPECT_TRUE(w->View().selecting);
    EXPECT_TRUE(w->AutoScrollTimer().isActive());
    Mouse(w.get(), QEvent::MouseMove, b);
    Mouse(w.get(), QEvent::MouseButtonRelease, b);
    EXPECT_FALSE(w->View().selecting);
    EXPECT_FALSE(w->AutoScrollTimer().isActive());
    ASSERT_EQ(set.zones.count, 1);
    EXPECT_EQ(set.zones.start[0], 100);
    EXPECT_EQ(set.zones.end[0], 400);
    EXPECT_EQ(w->zonesChanged, 1);

    const QPoint c = w->ClientPointOfData(250, 2900);
    Mouse(w.get(), QEvent::MouseButtonPress, c);
    Mouse(w.get(), QEvent::MouseButtonRelease, c);
    EXPECT_EQ(set.zones.count, 0);
    EXPECT_EQ(w->zonesChanged, 2);
}

class AutoScroll : public TraceWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(AutoScroll, PastTheRightEdgeEachTickScrollsOnePageUntilRelease) {
    auto w = Make({.autoScrollMs = GetParam()});
    EXPECT_EQ(w->AutoScrollTimer().interval(), GetParam());
    const QPoint start = w->ClientPointOfData(200, 1500);
    Mouse(w.get(), QEvent::MouseButtonPress, start);
    Mouse(w.get(), QEvent::MouseMove, {w->View().clientWidth + 30, start.y()});
    EXPECT_EQ(w->View().h.position, 10);  // the move itself, at the edge
    for (int tick = 1; tick <= 5; ++tick) {
        w->AutoScrollTick();
        EXPECT_EQ(w->View().h.position, 10 + 10 * tick);
    }
    EXPECT_EQ(w->HorizontalBar()->value(), 60);
    Mouse(w.get(), QEvent::MouseButtonRelease, {w->View().clientWidth + 30, start.y()});
    w->AutoScrollTick();
    EXPECT_EQ(w->View().h.position, 60);
    // The zone reaches to the right edge of the plot as it was at release.
    ASSERT_EQ(set.zones.count, 1);
    EXPECT_EQ(set.zones.start[0], 200);
    EXPECT_EQ(set.zones.end[0], 60 + w->View().PlotWidth());
}

INSTANTIATE_TEST_SUITE_P(Cadence, AutoScroll,
                         ::testing::Values(results::ui::kAutoScrollMs,
                                           results::ui::kCaloricAutoScrollMs));

TEST_F(TraceWindowTest, InsideThePlotTheTimerDoesNotScroll) {
    auto w = Make();
    Mouse(w.get(), QEvent::MouseButtonPress, w->ClientPointOfData(200, 1500));
    Mouse(w.get(), QEvent::MouseMove, w->ClientPointOfData(300, 1500));
    w->AutoScrollTick();
    EXPECT_EQ(w->View().h.position, 0);
    Mouse(w.get(), QEvent::MouseMove, {w->View().marginX - 20, 100});
    EXPECT_EQ(w->View().h.position, 0);  // at the left end already
}

TEST_F(TraceWindowTest, ABeatDrawnAboveTheBandIsAddedAShortOneIgnored) {
    auto w = Make({.editsBeats = true});
    const QPoint a = w->ClientPointOfData(300, 1500), b = w->ClientPointOfData(330, 1560);
    Mouse(w.get(), QEvent::MouseButtonPress, a);
    EXPECT_TRUE(w->View().drawing);
    Mouse(w.get(), QEvent::MouseMove, b);
    Mouse(w.get(), QEvent::MouseButtonRelease, b);
    ASSERT_EQ(beats.count, 1);
    EXPECT_EQ(beats.flags[0], nystagmus::kHandDrawn);
    EXPECT_EQ(w->beatsChanged, 1);

    const QPoint c = w->ClientPointOfData(400, 1500), d = w->ClientPointOfData(410, 1510);
    Mouse(w.get(), QEvent::MouseButtonPress, c);
    Mouse(w.get(), QEvent::MouseButtonRelease, d);
    EXPECT_EQ(beats.count, 1);
    EXPECT_EQ(w->beatsChanged, 1);

    // A control-click on the hand-drawn beat deletes it.
    Mouse(w.get(), QEvent::MouseButtonPress, w->ClientPointOfData(315, 1530), Qt::ControlModifier);
    EXPECT_EQ(beats.count, 0);
    EXPECT_EQ(w->beatsChanged, 2);
}

TEST_F(TraceWindowTest, WindowsWithoutBeatsSelectZonesAnywhereInThePlot) {
    auto w = Make();
    const QPoint a = w->ClientPointOfData(100, 1500), b = w->ClientPointOfData(300, 1500);
    Mouse(w.get(), QEvent::MouseButtonPress, a);
    Mouse(w.get(), QEvent::MouseButtonRelease, b);
    EXPECT_EQ(set.zones.count, 1);
    EXPECT_EQ(beats.count, 0);
}

TEST_F(TraceWindowTest, ZoomCommandsRebuildAndResetScrolling) {
    auto w = Make();
    w->ScrollHorizontal(300);
    w->Command(core::kCmdTimeZoom50);
    EXPECT_EQ(w->View().timeZoom, 500);
    EXPECT_EQ(w->View().h.position, 0);
    EXPECT_EQ(w->View().displayLength, 2500);
    w->Menu().Trigger(core::kCmdZoomFit);
    EXPECT_EQ(w->View().timeZoom, w->View().PlotWidth() * 1000 / 5000);
    EXPECT_EQ(w->View().positionZoom, w->View().PlotHeight() * 1000 / 3000);
    EXPECT_TRUE(w->commands.empty());
    w->Menu().Trigger(core::kCmdResultPrint);
    ASSERT_EQ(w->commands.size(), 1u);
    EXPECT_EQ(w->commands[0], core::kCmdResultPrint);
}

TEST_F(TraceWindowTest, EnleverZonesEmptiesTheList) {
    auto w = Make();
    examination::AddZone(set.zones, 10, 300);
    w->Menu().Trigger(core::kCmdResultRemoveZones);
    EXPECT_EQ(set.zones.count, 0);
    EXPECT_EQ(w->zonesChanged, 1);
}

TEST_F(TraceWindowTest, PictureShowsTheTraceInBlueOnLightGray) {
    auto w = Make();
    const QImage image = w->Picture();
    ASSERT_FALSE(image.isNull());
    // The trace at 1500 × 10 / 100 = 150 display units: client row 190.
    EXPECT_EQ(image.pixelColor(300, 190), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(300, 100), QColor(192, 192, 192));
    EXPECT_EQ(image.pixelColor(10, 300), QColor(128, 128, 128));
}

}  // namespace
