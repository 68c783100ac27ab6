// The recording session: its recording thread, in lock-step with a fast acquisition, and what
// it stores and writes.
#include "fixture.h"

#include "sim/scriptedgaze.h"
#include "sim/simulatedsource.h"
#include "video/samplecsv.h"
#include "video/session.h"

#include <chrono>
#include <cmath>
#include <random>
#include <thread>

using namespace zel;
using namespace zel::video;
using zel::testing::SimulatedEyeHost;
using zel::video::testing::DiscSource;
using zel::video::testing::VideoTest;

namespace {

// Only a hang guard: no outcome depends on it.
std::chrono::steady_clock::time_point Deadline() {
    return std::chrono::steady_clock::now() + std::chrono::minutes(5);
}

class Session : public VideoTest {
protected:
    void SetUp() override {
        VideoTest::SetUp();
        Config(
            "[SYSTEM]\nsizebufferinpoint=1000\nglasses=on\n[GRABBER]\nfastsleep=0\n"
            "[SPOT]\nglasses=off\n");
    }
    void UseDisc() {
        SetFrameSourceFactory([](int) { return std::make_unique<DiscSource>(); });
        StartGrabberBoards();
    }
    SimulatedEyeHost m_host;
};

TEST_F(Session, StoresTheSamplesAskedForAndWritesThemAsSampleCsv) {
    UseDisc();
    SessionConfig config;
    config.samples = 40;
    config.stopCommand = core::kCmdCalibStop;
    RecordingSession session(m_host, config);
    ASSERT_TRUE(session.Start());
    EXPECT_TRUE(session.Running());
    ASSERT_TRUE(session.WaitSamples(Deadline()));
    session.Stop();
    EXPECT_FALSE(session.Running());
    EXPECT_FALSE(AcquisitionActive());
    ASSERT_EQ(session.Stored(), 40);
    EXPECT_EQ(session.Vertical().size(), 40u);
    EXPECT_NEAR(session.Horizontal()[39], 8 * (384 - 119), 1);
    EXPECT_EQ(session.BoardAtStop().lost, 0u);
    ASSERT_TRUE(session.WriteCsv(m_dir.File("s.csv")));
    const std::string csv = m_dir.Read("s.csv");
    EXPECT_EQ(csv.rfind("sample,horizontal,vertical\n0,", 0), 0u) << csv.substr(0, 40);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 41);
    EXPECT_EQ(ReadSampleColumn(csv).samples, session.Horizontal());
    EXPECT_TRUE(m_reports.Reports().empty());
}

TEST_F(Session, NeedsBoardZero) {
    RecordingSession session(m_host, SessionConfig{});
    EXPECT_FALSE(session.Start());
    EXPECT_FALSE(session.Running());
    EXPECT_FALSE(AcquisitionActive());
}

TEST_F(Session, NoSecondAcquisition) {
    UseDisc();
    RecordingSession first(m_host, SessionConfig{});
    ASSERT_TRUE(first.Start());
    RecordingSession second(m_host, SessionConfig{});
    EXPECT_FALSE(second.Start());
    first.Stop();
}

// The step of every field, once each and in order, and storing from the field after the
// configured one; a slow step holds the fast acquisition back instead of missing fields.
struct StepCase {
    std::int32_t storeAfterFrame;
    std::int32_t storeFromStepAt;  // 0: the session switches storing on
};

class LockStep : public Session, public ::testing::WithParamInterface<StepCase> {};

TEST_P(LockStep, TheStepSeesEveryFieldOnce) {
    UseDisc();
    const StepCase c = GetParam();
    SessionConfig config;
    config.samples = 60;
    config.storeAfterFrame = c.storeAfterFrame;
    RecordingSession session(m_host, config);
    std::vector<SessionFrame> seen;
    session.SetStep([&](const SessionFrame& f) {
        seen.push_back(f);
        if (c.storeFromStepAt && f.frame == c.storeFromStepAt) session.StartStoring();
        // A recording thread that falls behind now and then.
        if (f.frame % 7 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
    });
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.WaitSamples(Deadline()));
    session.Stop();
    ASSERT_GE(seen.size(), 60u);
    const std::int32_t start = c.storeFromStepAt ? c.storeFromStepAt : c.storeAfterFrame;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const std::int32_t frame = static_cast<std::int32_t>(i) + 1;
        ASSERT_EQ(seen[i].frame, frame);
        EXPECT_EQ(seen[i].samples, std::max(0, frame - start)) << "frame " << frame;
    }
    EXPECT_EQ(session.Stored(), 60);
    EXPECT_EQ(session.BoardAtStop().lost, 0u);
}

INSTANTIATE_TEST_SUITE_P(Starts, LockStep,
                         ::testing::Values(StepCase{1, 0}, StepCase{2, 0}, StepCase{9, 0},
                                           StepCase{0, 4}));

// The virtual camera filming a moving eye: the samples do not depend on how fast the
// recording thread runs, nor on whether it does anything.
class SessionOfTheVirtualCamera : public Session {
protected:
    std::vector<std::int16_t> Record(const RecordingSession::Step& step) {
        Config(
            "[SYSTEM]\nsizebufferinpoint=1000\nglasses=on\n[GRABBER]\nboard0=simulated\n"
            "pacing=fast\nfastsleep=0\n[SPOT]\nglasses=off\n");
        m_dir.Write("zelvirtual.cfg", "[CAMERA]\nlashes=0\n");
        sim::Lab().Reset();
        sim::Lab().SetGazeSource(std::make_shared<sim::FunctionGaze>([](double t) {
            sim::EyeState e;
            e.horizontalDeg = static_cast<float>(8.0 * std::sin(2 * M_PI * 0.7 * t));
            e.verticalDeg = static_cast<float>(3.0 * std::cos(2 * M_PI * 0.4 * t));
            return e;
        }));
        StartGrabberBoards();
        SessionConfig config;
        config.samples = 80;
        RecordingSession session(m_host, config);
        session.SetStep(step);
        EXPECT_TRUE(session.Start());
        EXPECT_TRUE(session.WaitSamples(Deadline()));
        session.Stop();
        StopGrabberBoards();
        std::vector<std::int16_t> both = session.Horizontal();
        both.insert(both.end(), session.Vertical().begin(), session.Vertical().end());
        return both;
    }
};

TEST_F(SessionOfTheVirtualCamera, SameSamplesWhateverThePaceOfTheRecordingThread) {
    const std::vector<std::int16_t> plain = Record({});
    ASSERT_EQ(plain.size(), 160u);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pause(0, 4);
    const std::vector<std::int16_t> slow = Record([&](const SessionFrame&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    });
    EXPECT_EQ(slow, plain);
    // The eye moved: the comparison is not between two still pictures.
    EXPECT_GT(*std::max_element(plain.begin(), plain.begin() + 80) -
                  *std::min_element(plain.begin(), plain.begin() + 80),
              100);
}

}  // namespace
