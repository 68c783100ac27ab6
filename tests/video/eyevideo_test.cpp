// The eye video of a recording: one frame per stored sample through the recording session on
// the virtual camera, re-tracked to the same samples; a writer held back by a slow disk; the
// stored video as a replay source.
#include "fixture.h"

#include "sim/scriptedgaze.h"
#include "video/retrack.h"
#include "video/sources.h"
#include "video/videofile.h"

#include <chrono>

using namespace zel;
using namespace zel::video;
using zel::testing::SimulatedEyeHost;
using zel::video::testing::VideoTest;

namespace {

std::chrono::steady_clock::time_point Deadline() {  // only a hang guard
    return std::chrono::steady_clock::now() + std::chrono::minutes(5);
}

std::int64_t CountFrames(const std::string& path, std::vector<std::int64_t>* numbers = nullptr) {
    std::string why;
    auto reader = VideoReader::Open(path, why);
    if (!reader) return -1;
    std::vector<std::uint8_t> field(768 * 288);
    std::int64_t n = 0, frame = 0;
    while (reader->Next(&frame, field.data())) {
        if (numbers) numbers->push_back(frame);
        ++n;
    }
    return n;
}

class EyeVideo : public VideoTest {
protected:
    void SetUp() override {
        VideoTest::SetUp();
        Config(
            "[SYSTEM]\nsizebufferinpoint=1000\n[GRABBER]\npacing=fast\nfastsleep=0\n"
            "[SPOT]\nglasses=off\n");
        // The eye moves, so that every field differs and the smoothing has work.
        sim::Lab().SetGazeSource(std::make_shared<sim::ScriptedGaze>(
            *sim::ScriptedGaze::Parse("0 0 0\n1 12 -6\n2 -10 4\n")));
        StartGrabberBoards();
    }
    void TearDown() override {
        StopGrabberBoards();
        VideoTest::TearDown();
    }
    SimulatedEyeHost m_host;
};

TEST_F(EyeVideo, HasAFramePerSampleAndTracksAgainToTheSameSamples) {
    ASSERT_TRUE(Grabber().started[0]);
    SessionConfig config;
    config.samples = 120;
    config.stopCommand = core::kCmdCalibStop;
    config.videoPath = m_dir.File("U.CD1.mkv");
    // A fast recording outruns any encoder: the queue holds the whole video, so that a
    // loaded machine drops nothing.
    config.videoQueue = 130;
    RecordingSession session(m_host, config);
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.WaitSamples(Deadline()));
    session.Stop();
    ASSERT_EQ(session.Stored(), 120);
    EXPECT_TRUE(session.Video().complete) << session.Video().error;
    EXPECT_EQ(session.Video().written, 120);
    EXPECT_EQ(session.Video().dropped, 0);

    std::vector<std::int64_t> numbers;
    EXPECT_EQ(CountFrames(config.videoPath, &numbers), 120);
    for (std::size_t i = 0; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], static_cast<std::int64_t>(i));
    std::string why;
    auto reader = VideoReader::Open(config.videoPath, why);
    ASSERT_NE(reader, nullptr) << why;
    EXPECT_EQ(reader->Frames(), 120);
    ASSERT_TRUE(reader->Prior().has_value());

    // Nothing of the recording's tracker state helps.
    ResetTrackerState();
    RetrackResult again;
    ASSERT_TRUE(RetrackVideo(config.videoPath, zel::testing::SimulatedEyeSettings(), kContourMethod,
                             again, why))
        << why;
    EXPECT_EQ(again.missing, 0);
    EXPECT_EQ(again.horizontal, session.Horizontal());
    EXPECT_EQ(again.vertical, session.Vertical());
    EXPECT_TRUE(m_reports.Reports().empty());
}

struct SlowDisk {
    std::size_t queue;
    std::int32_t samples;
    std::int32_t releaseAtFrame;  // 0: held until the session stops
    std::int64_t written;
    std::int64_t dropped;
};

class EyeVideoSlowDisk : public EyeVideo, public ::testing::WithParamInterface<SlowDisk> {};

// The writer's thread takes nothing while the disk is "slow"; the acquisition never waits for
// it: the video catches up from its queue or drops frames, and the samples are all there.
TEST_P(EyeVideoSlowDisk, NeverLosesASampleAndCountsTheFramesItDrops) {
    const SlowDisk c = GetParam();
    SessionConfig config;
    config.samples = c.samples;
    config.stopCommand = core::kCmdCalibStop;
    config.videoPath = m_dir.File("slow.mkv");
    config.videoQueue = c.queue;
    RecordingSession session(m_host, config);
    // Storing starts with field 2, after the step of field 1: held from the first stored one.
    session.SetStep([&](const SessionFrame& f) {
        if (f.frame == 1) session.Writer()->HoldBack();
        if (f.frame == c.releaseAtFrame) session.Writer()->Release();
    });
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.WaitSamples(Deadline()));
    session.Stop();
    EXPECT_EQ(session.Stored(), c.samples);
    EXPECT_EQ(session.Video().written, c.written);
    EXPECT_EQ(session.Video().dropped, c.dropped);
    EXPECT_EQ(session.Video().complete, c.dropped == 0);
    std::vector<std::int64_t> numbers;
    EXPECT_EQ(CountFrames(config.videoPath, &numbers), c.written);
    // The frames kept keep their sample's number.
    for (std::size_t i = 0; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], static_cast<std::int64_t>(i));
    const auto codes = Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "SYS.VID.WRT.000"), c.dropped ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, EyeVideoSlowDisk,
                         ::testing::Values(SlowDisk{100, 80, 60, 80, 0},   // catches up
                                           SlowDisk{10, 40, 0, 10, 30}));  // drops

TEST_F(EyeVideo, AStoredVideoPlaysAsAReplaySourceFieldByField) {
    SessionConfig config;
    config.samples = 20;
    config.stopCommand = core::kCmdCalibStop;
    config.videoPath = m_dir.File("replay.MKV");
    {
        RecordingSession session(m_host, config);
        ASSERT_TRUE(session.Start());
        ASSERT_TRUE(session.WaitSamples(Deadline()));
        session.Stop();
    }
    std::unique_ptr<FrameSource> source =
        CreateFrameSource("replay:replay.MKV", 0, true, m_dir.Path());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->Describe(), "replay:" + config.videoPath);
    std::string why;
    auto reader = VideoReader::Open(config.videoPath, why);
    ASSERT_NE(reader, nullptr) << why;
    std::vector<std::uint8_t> want(768 * 288), got(768 * 288), frame(768 * 576);
    for (std::int64_t n : {0, 1, 7, 19, 3}) {
        ASSERT_TRUE(reader->Read(n, want.data()));
        source->Render(static_cast<std::uint64_t>(n), 288, got.data());
        ASSERT_EQ(got, want) << n;
    }
    // After the last frame, the first again; a frame woven from fields 2n and 2n + 1.
    source->Render(20, 288, got.data());
    ASSERT_TRUE(reader->Read(0, want.data()));
    EXPECT_EQ(got, want);
    source->Render(3, 576, frame.data());
    ASSERT_TRUE(reader->Read(7, want.data()));
    for (int r = 0; r < 288; ++r)
        ASSERT_EQ(0, std::memcmp(frame.data() + (2 * r + 1) * 768, want.data() + r * 768, 768));
    EXPECT_EQ(source->TakeLost(), 0u);
    EXPECT_FALSE(reader->Read(20, want.data()));
}

TEST_F(EyeVideo, TheSettingTurnsTheEyeVideoOff) {
    EXPECT_EQ(PrepareEyeVideo(m_dir.File("a.mkv")), m_dir.File("a.mkv"));
    EXPECT_EQ(PrepareEyeVideo(""), "");
    for (const char* off : {"off", "OFF"}) {
        core::WriteStringKey("GRABBER", "eyevideo", off, core::ConfigPath(core::kMainConfigFile));
        EXPECT_EQ(PrepareEyeVideo(m_dir.File("a.mkv")), "");
    }
    core::WriteStringKey("GRABBER", "eyevideo", "on", core::ConfigPath(core::kMainConfigFile));
    EXPECT_EQ(PrepareEyeVideo(m_dir.File("a.mkv")), m_dir.File("a.mkv"));
}

}  // namespace
