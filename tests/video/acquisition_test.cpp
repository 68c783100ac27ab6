#include "fixture.h"

#include "core/commandids.h"
#include "sim/scriptedgaze.h"
#include "sim/simulatedsource.h"
#include "stimulation/digitalline.h"
#include "video/sources.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>

using namespace zel;
using namespace zel::video;
using zel::testing::WaitFrames;
using zel::video::testing::DiscSource;
using zel::video::testing::VideoTest;

namespace {

constexpr std::uint32_t kStopCommand = core::kCmdCalibStop;

// The workstation side of a headless acquisition: fixed video settings, posted commands kept.
class TestHost : public AcquisitionHost {
public:
    bool LoadVideoSettings(VideoSettings& s) override {
        sim::SetSimulatedEyeBox(s);
        ++loads;
        return true;
    }
    void SwitchSpotLamp(bool on) override {
        stimulation::WriteSpotLamp(core::ConfigPath(core::kMainConfigFile), on);
    }
    void PostCommand(std::uint32_t command) override {
        std::lock_guard lock(m_mutex);
        posted.push_back(command);
        m_cv.notify_all();
    }
    // Waits for the posted stop command; generous, since this is no timing test.
    bool WaitPosted() {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(120), [this] { return !posted.empty(); });
    }
    std::vector<std::uint32_t> Posted() {
        std::lock_guard lock(m_mutex);
        return posted;
    }
    int loads = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::uint32_t> posted;
};

class Acquire : public VideoTest {
protected:
    void SetUp() override {
        VideoTest::SetUp();
        Config(
            "[SYSTEM]\nsizebufferinpoint=1000\nglasses=on\n[GRABBER]\nfastsleep=0\n"
            "[SPOT]\nglasses=on\nhelmet=off\nlinedev0=PCL\nlineadr0=300\nlinenum0=0\n");
    }
    void UseDisc() {
        SetFrameSourceFactory([](int) { return std::make_unique<DiscSource>(); });
        StartGrabberBoards();
    }
    // Starts, switches recording on once the thread runs, and waits for the limit's stop.
    void RecordToLimit(std::int32_t maximum) {
        StartAcquisition(m_host, kRightEyeBit, kGoggles, kStopCommand, maximum, "");
        WaitFrames(2);
        Stream().recording.store(1);
        ASSERT_TRUE(m_host.WaitPosted());
        StopAcquisition(kGoggles);
    }
    TestHost m_host;
};

struct LimitCase {
    std::int32_t maximum;
    std::int32_t index;
};

class SampleLimit : public Acquire, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(SampleLimit, StopsAtTheLimitAndPostsOnce) {
    UseDisc();
    RecordToLimit(GetParam().maximum);
    const RecordingStream& s = Stream();
    EXPECT_EQ(s.sampleIndex.load(), GetParam().index);
    EXPECT_EQ(s.sampleLimit.load(), GetParam().index);
    EXPECT_EQ(m_host.Posted(), std::vector<std::uint32_t>{kStopCommand});
    // The last value is stored at the limit; nothing after it.
    EXPECT_NE(s.horizontal[GetParam().index], 0);
    EXPECT_NEAR(s.horizontal[GetParam().index], 8 * (384 - 119), 1);
    EXPECT_NEAR(s.vertical[GetParam().index], 8 * (288 - 98), 4);
    if (GetParam().index + 1 < 1000) {
        EXPECT_EQ(s.horizontal[GetParam().index + 1], 0);
    }
    EXPECT_EQ(s.capacity.load(), 1000);
    EXPECT_TRUE(m_reports.Reports().empty());
}

INSTANTIATE_TEST_SUITE_P(Limits, SampleLimit,
                         ::testing::Values(LimitCase{0, 999}, LimitCase{300, 300},
                                           LimitCase{998, 998}, LimitCase{999, 999},
                                           LimitCase{5000, 999}, LimitCase{-4, 999}));

// Settings that reach the acquisition without a file's checks (a host of its own): a box above
// the field tracks nothing and never reads outside the grabber's buffer.
class BoxAboveTheFieldHost : public TestHost {
public:
    bool LoadVideoSettings(VideoSettings& s) override {
        TestHost::LoadVideoSettings(s);
        s.boxTop = -400;
        return true;
    }
};

TEST_F(Acquire, ABoxOutsideTheFieldRecordsNoPupil) {
    UseDisc();
    BoxAboveTheFieldHost host;
    StartAcquisition(host, kRightEyeBit, kGoggles, kStopCommand, 50, "");
    WaitFrames(2);
    Stream().recording.store(1);
    ASSERT_TRUE(host.WaitPosted());
    StopAcquisition(kGoggles);
    EXPECT_EQ(Stream().sampleIndex.load(), 50);
    for (int i = 0; i <= 50; ++i) EXPECT_EQ(Stream().horizontal[i], 0) << i;
}

TEST_F(Acquire, NothingIsStoredBeforeTheRecordCommand) {
    UseDisc();
    StartAcquisition(m_host, kRightEyeBit, kGoggles, kStopCommand, 0, "");
    WaitFrames(20);
    EXPECT_EQ(Stream().sampleIndex.load(), 0);
    EXPECT_EQ(DurationText(Stream().sampleIndex.load(), Stream().samplingRate),
              "  Durée de l'enregist. : 0.0 sec  ");
    EXPECT_GT(Stream().publishedX.load(), 0);  // tracked and published all the same
    StopAcquisition(kGoggles);
    EXPECT_TRUE(m_host.Posted().empty());
    EXPECT_FALSE(core::AnyFlag(core::AcquisitionRunning));
    // Both buffers were used, and released at the end.
    EXPECT_GT(Stream().bufferCounter[0].load(), 0);
    EXPECT_GT(Stream().bufferCounter[1].load(), 0);
    EXPECT_EQ(DominoStatus(Grabber().boards[0]).registeredBuffers, 0);
}

// The menus' flag mirrors the acquisition; only StopAcquisition ends its threads.
TEST_F(Acquire, ClearingTheRunningFlagLeavesTheThreadsRunning) {
    UseDisc();
    StartAcquisition(m_host, kRightEyeBit, kGoggles, kStopCommand, 0, "");
    EXPECT_TRUE(core::TestFlag(core::AcquisitionRunning));
    WaitFrames(2);
    core::ClearMenuFlags(core::AcquisitionRunning);
    const std::int32_t frames = Stream().frameCounter.load();
    WaitFrames(frames + 20);
    EXPECT_TRUE(AcquisitionActive());
    StopAcquisition(kGoggles);
    EXPECT_FALSE(AcquisitionActive());
    EXPECT_EQ(DominoStatus(Grabber().boards[0]).registeredBuffers, 0);
}

TEST_F(Acquire, SpotLampOnAtStartOffAtStop) {
    UseDisc();
    StartAcquisition(m_host, kRightEyeBit, kGoggles, kStopCommand, 0, "");
    StopAcquisition(kGoggles);
    std::vector<std::uint8_t> written;
    for (const platform::PortAccess& a : platform::PortLog())
        if (a.write && a.address == 0x300 + 13) written.push_back(a.value);
    EXPECT_EQ(written, (std::vector<std::uint8_t>{255, 0}));
}

struct SpotCase {
    std::uint32_t system;
    bool switched;
};

class Spot : public Acquire, public ::testing::WithParamInterface<SpotCase> {};

TEST_P(Spot, ByTheSystemKey) {
    SwitchSpot(m_host, GetParam().system, true);
    const auto log = platform::PortLog();
    const bool wrote = std::any_of(log.begin(), log.end(), [](const platform::PortAccess& a) {
        return a.write && a.address == 0x30d && a.value == 255;
    });
    EXPECT_EQ(wrote, GetParam().switched);
}

// glasses on, helmet off, freefield absent (default on); 3 is no system.
INSTANTIATE_TEST_SUITE_P(Systems, Spot,
                         ::testing::Values(SpotCase{0, true}, SpotCase{1, false}, SpotCase{2, true},
                                           SpotCase{3, false}));

TEST_F(Acquire, UnknownSystemSpotIsAWarning) {
    SwitchSpot(m_host, 3, true);
    EXPECT_EQ(Codes(), std::vector<std::string>{"SYS.SMG.CAM.000"});
}

TEST_F(Acquire, MissingCapacityIsReportedAndStoresNothing) {
    Config("[SYSTEM]\nglasses=on\n[GRABBER]\nfastsleep=0\n[SPOT]\nglasses=off\n");
    UseDisc();
    StartAcquisition(m_host, kRightEyeBit, kGoggles, kStopCommand, 0, "");
    WaitFrames(2);
    Stream().recording.store(1);
    WaitFrames(12);
    StopAcquisition(kGoggles);
    EXPECT_EQ(Codes(), std::vector<std::string>{"SYS.IAQ.SZB.000"});
    EXPECT_EQ(Stream().sampleIndex.load(), 0);
    EXPECT_TRUE(m_host.Posted().empty());
}

TEST_F(Acquire, BothEyesLoadBothSlotsAndTrackTheFirst) {
    UseDisc();
    StartAcquisition(m_host, kRightEyeBit | kLeftEyeBit, kGoggles, kStopCommand, 0, "");
    WaitFrames(3);
    StopAcquisition(kGoggles);
    EXPECT_EQ(m_host.loads, 2);
    EXPECT_EQ(VideoSettingsSlots()[0].eye, kRightEyeBit);
    EXPECT_EQ(VideoSettingsSlots()[1].eye, kLeftEyeBit);
    EXPECT_EQ(TraceTitle(kRightEyeBit | kLeftEyeBit, kHelmet, "x"),
              "Trace - (Oeil droit, Casque) x");
    EXPECT_EQ(TraceTitle(kLeftEyeBit, kFreeField, ""), "Trace - (Oeil gauche, Champ libre) ");
}

struct SmoothCase {
    std::int32_t published, raw, expected;
};

class Smoothing : public ::testing::TestWithParam<SmoothCase> {};

TEST_P(Smoothing, Axis) {
    EXPECT_EQ(SmoothAxis(GetParam().published, GetParam().raw), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Smoothing,
                         ::testing::Values(SmoothCase{1000, 0, 1000},     // no measurement: hold
                                           SmoothCase{1000, 1003, 1001},  // small: average
                                           SmoothCase{1000, 997, 998}, SmoothCase{1000, 1039, 1019},
                                           SmoothCase{1000, 1040, 1040},  // 5 pixels: passes
                                           SmoothCase{1000, 960, 960}, SmoothCase{1000, 961, 980},
                                           SmoothCase{-3, -2, -3},  // shift, not division
                                           SmoothCase{0, 25, 12}));

// The whole path: the virtual camera on board 0 at fast pacing, the virtual gaze on a known
// course; the stored samples follow it field by field, with no field lost.
struct PathCase {
    std::uint8_t method;
    double toleranceUnits;  // the method's accuracy on the virtual eye (bench_tracker)
};

class GazePath : public Acquire, public ::testing::WithParamInterface<PathCase> {};

TEST_P(GazePath, StoredSamplesFollowTheVirtualGaze) {
    Config(
        "[SYSTEM]\nsizebufferinpoint=2000\nglasses=on\n[GRABBER]\nboard0=simulated\npacing=fast\n"
        "fastsleep=0\n[SPOT]\nglasses=off\n");
    const sim::CameraParams cam = sim::ConfiguredCameraParams();
    // Up to 18 units a field horizontally: below the smoothing's 40, so that the stored
    // positions are a smoothed copy of the tracked ones.
    auto gaze = [](double t) {
        sim::EyeState e;
        e.horizontalDeg = static_cast<float>(6.0 * std::sin(2 * M_PI * 0.5 * t));
        e.verticalDeg = static_cast<float>(4.0 * std::cos(2 * M_PI * 0.3 * t) - 1.0);
        return e;
    };
    sim::Lab().SetGazeSource(std::make_shared<sim::FunctionGaze>(gaze));
    TrackingMethod().store(GetParam().method);
    StartGrabberBoards();
    constexpr int kSamples = 250;
    StartAcquisition(m_host, kRightEyeBit, kGoggles, kStopCommand, kSamples, "");
    WaitFrames(3);
    const std::int32_t before = Stream().frameCounter.load();
    Stream().recording.store(1);
    ASSERT_TRUE(m_host.WaitPosted());
    const std::int32_t frames = Stream().frameCounter.load();
    const DominoBoardStatus status = DominoStatus(Grabber().boards[0]);
    StopAcquisition(kGoggles);
    EXPECT_EQ(status.lost, 0u);
    EXPECT_EQ(status.delivered, static_cast<std::uint64_t>(frames));
    ASSERT_EQ(Stream().sampleIndex.load(), kSamples);

    // What the tracker should see of field n, in tracker units (the exposure's mean position;
    // odd fields hold the odd frame lines).
    auto ideal = [&](std::int64_t n, bool vertical) {
        const double t = n * 0.020, t0 = std::max(0.0, t - cam.exposureMs / 1000);
        if (!vertical)
            return 8 *
                   (cam.centreX +
                    cam.pixelsPerDegreeH * (gaze(t0).horizontalDeg + gaze(t).horizontalDeg) / 2 -
                    119);
        const double y =
            cam.centreY - cam.pixelsPerDegreeV * (gaze(t0).verticalDeg + gaze(t).verticalDeg) / 2;
        return 8 * (y - (2 * (98 / 2) + (n & 1)));
    };
    // Sample 0 is the field processed when recording was first seen on: one of the few after
    // `before`. Smoothing the ideal positions from there must give every later sample.
    std::vector<double> worstByStart, meanByStart;
    for (std::int64_t first = before - 1; first <= before + 4; ++first) {
        double worst = 0, sum = 0;
        std::int32_t px = Stream().horizontal[0], py = Stream().vertical[0];
        for (int i = 1; i <= kSamples; ++i) {
            px = SmoothAxis(px, static_cast<std::int32_t>(std::lround(ideal(first + i, false))));
            py = SmoothAxis(py, static_cast<std::int32_t>(std::lround(ideal(first + i, true))));
            const double ex = std::fabs(Stream().horizontal[i] - px),
                         ey = std::fabs(Stream().vertical[i] - py);
            worst = std::max({worst, ex, ey});
            sum += ex + ey;
        }
        worstByStart.push_back(worst);
        meanByStart.push_back(sum / (2 * kSamples));
    }
    const std::size_t best = static_cast<std::size_t>(
        std::min_element(meanByStart.begin(), meanByStart.end()) - meanByStart.begin());
    EXPECT_LT(worstByStart[best], GetParam().toleranceUnits);
    // One field off is clearly worse: the samples are those of consecutive fields.
    for (std::size_t k = 0; k < meanByStart.size(); ++k) {
        if (k != best) {
            EXPECT_GT(meanByStart[k], meanByStart[best] + 3) << k;
        }
    }
    EXPECT_TRUE(m_reports.Reports().empty());
}

INSTANTIATE_TEST_SUITE_P(Methods, GazePath,
                         ::testing::Values(PathCase{kContourMethod, 24.0},
                                           PathCase{kCircleFitMethod, 12.0}));

}  // namespace
