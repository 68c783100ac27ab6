// The camera source over a fake capture device: the format and rate it negotiates, the fields
// it splits from the pictures, what it counts as lost, the controls, and a camera unplugged in
// the middle of a recording.
#include "fakecamera.h"
#include "fixture.h"

#include "video/camerasource.h"

#include <memory>

using namespace zel;
using namespace zel::video;
using zel::testing::SimulatedEyeHost;
using zel::video::testing::FakeCamera;
using zel::video::testing::VideoTest;

namespace {

std::unique_ptr<CameraSource> OpenOn(const std::shared_ptr<FakeCamera>& fake,
                                     std::string* why = nullptr) {
    std::string reason;
    auto cam = CameraSource::Open(fake, "/dev/video9", reason);
    if (why) *why = reason;
    return cam;
}

struct FormatCase {
    std::vector<std::uint32_t> offered;
    std::uint32_t chosen;  // 0: refused
};

class CameraFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(CameraFormats, TakesTheFirstGreyOrYuvFormatOfOurPreference) {
    auto fake = std::make_shared<FakeCamera>();
    fake->formats = GetParam().offered;
    std::string why;
    auto cam = OpenOn(fake, &why);
    if (GetParam().chosen == 0) {
        EXPECT_EQ(cam, nullptr);
        EXPECT_NE(why.find("no grey or YUV format"), std::string::npos) << why;
        return;
    }
    ASSERT_NE(cam, nullptr) << why;
    EXPECT_EQ(cam->Format().pixelFormat, GetParam().chosen);
    EXPECT_TRUE(fake->streaming);
}

INSTANTIATE_TEST_SUITE_P(
    Offered, CameraFormats,
    ::testing::Values(FormatCase{{V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_GREY}, V4L2_PIX_FMT_GREY},
                      FormatCase{{V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_YUYV}, V4L2_PIX_FMT_YUYV},
                      FormatCase{{V4L2_PIX_FMT_UYVY}, V4L2_PIX_FMT_UYVY},
                      // What libv4l2 adds for a camera of compressed pictures only.
                      FormatCase{{V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_RGB24, V4L2_PIX_FMT_YUV420},
                                 V4L2_PIX_FMT_YUV420},
                      FormatCase{{V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_RGB24}, 0}));

struct RateCase {
    std::vector<unsigned> rates;
    bool settable;
    CameraRate expected;
};

class CameraRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(CameraRates, AsksFiftyThenHundredThenTwentyFive) {
    auto fake = std::make_shared<FakeCamera>();
    fake->rates = GetParam().rates;
    fake->timePerFrame = GetParam().settable;
    auto cam = OpenOn(fake);
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->Format().rate, GetParam().expected);
    EXPECT_EQ(cam->SelfPaced(), GetParam().expected != CameraRate::Other);
}

INSTANTIATE_TEST_SUITE_P(Offered, CameraRates,
                         ::testing::Values(RateCase{{30, 25, 50, 100}, true, CameraRate::Fields50},
                                           RateCase{{30, 100, 25}, true, CameraRate::Frames100},
                                           RateCase{{30, 25}, true, CameraRate::Frames25},
                                           RateCase{{30, 15}, true, CameraRate::Other},
                                           // A camera whose rate cannot be set runs at its own.
                                           RateCase{{50}, false, CameraRate::Fields50},
                                           RateCase{{60}, false, CameraRate::Other}));

// Frame line of a 640 x 480 picture centred in 768 x 576: 64 columns and 48 lines of border.
constexpr int kOx = 64, kOy = 48;

std::uint8_t PictureAt(const FakeCamera& f, int p, int x, int frameLine) {
    const int px = x - kOx, py = frameLine - kOy;
    if (px < 0 || py < 0 || px >= f.width || py >= f.height) return 255;
    return f.Luma(p, px, py);
}

TEST(CameraFields, FiftyPicturesASecondMakeOneFieldEachFromTheirLinePairs) {
    auto fake = std::make_shared<FakeCamera>();
    auto cam = OpenOn(fake);
    ASSERT_NE(cam, nullptr);
    std::vector<std::uint8_t> field(768 * 288);
    for (std::uint64_t n = 0; n < 3; ++n) {
        cam->Render(n, 288, field.data());
        for (int r : {0, 23, 24, 100, 263, 287})
            for (int x : {0, 63, 64, 300, 703, 704, 767}) {
                const int a = PictureAt(*fake, static_cast<int>(n), x, 2 * r);
                const int b = PictureAt(*fake, static_cast<int>(n), x, 2 * r + 1);
                ASSERT_EQ(field[r * 768 + x], (a + b + 1) / 2) << n << " " << r << " " << x;
            }
    }
    EXPECT_EQ(cam->TakeLost(), 0u);
}

TEST(CameraFields, TwentyFivePicturesASecondGiveTheirEvenThenOddLines) {
    auto fake = std::make_shared<FakeCamera>();
    fake->rates = {25};
    auto cam = OpenOn(fake);
    ASSERT_NE(cam, nullptr);
    std::vector<std::uint8_t> field(768 * 288);
    for (std::uint64_t n = 0; n < 4; ++n) {
        cam->Render(n, 288, field.data());
        const int picture = static_cast<int>(n / 2), parity = static_cast<int>(n & 1);
        for (int r : {0, 24, 25, 150, 287})
            for (int x : {10, 64, 400})
                ASSERT_EQ(field[r * 768 + x], PictureAt(*fake, picture, x, 2 * r + parity))
                    << n << " " << r << " " << x;
    }
    EXPECT_EQ(fake->delivered.load(), 2);
}

TEST(CameraFields, AHundredPicturesASecondGiveEverySecondOne) {
    auto fake = std::make_shared<FakeCamera>();
    fake->rates = {100};
    auto cam = OpenOn(fake);
    ASSERT_NE(cam, nullptr);
    std::vector<std::uint8_t> field(768 * 288);
    cam->Render(0, 288, field.data());
    cam->Render(1, 288, field.data());
    const int a = PictureAt(*fake, 3, 200, 200), b = PictureAt(*fake, 3, 200, 201);
    EXPECT_EQ(field[100 * 768 + 200], (a + b + 1) / 2);
    EXPECT_EQ(cam->TakeLost(), 0u);
}

TEST(CameraFields, ALargerPictureIsScaledDownToTheFrameAndAFrameIsOnePicture) {
    auto fake = std::make_shared<FakeCamera>();
    fake->formats = {V4L2_PIX_FMT_GREY};
    fake->width = 1536;
    fake->height = 1152;
    auto cam = OpenOn(fake);
    ASSERT_NE(cam, nullptr);
    std::vector<std::uint8_t> frame(768 * 576);
    cam->Render(0, 576, frame.data());
    // At 50 pictures a second a frame (two field times) shows the second picture.
    for (int y : {0, 100, 575})
        for (int x : {0, 383, 767}) ASSERT_EQ(frame[y * 768 + x], fake->Luma(1, 2 * x, 2 * y));
}

TEST(CameraLost, GapsInTheSequenceAndRepeatedFieldsCountAsLost) {
    auto fake = std::make_shared<FakeCamera>();
    fake->skipped = {3, 4};
    auto cam = OpenOn(fake);
    ASSERT_NE(cam, nullptr);
    std::vector<std::uint8_t> field(768 * 288);
    for (std::uint64_t n = 0; n < 5; ++n) cam->Render(n, 288, field.data());
    EXPECT_EQ(cam->TakeLost(), 2u);
    EXPECT_EQ(cam->TakeLost(), 0u);

    // A camera at 30 pictures a second sampled on the board's deadlines: a field without a new
    // picture repeats the last one and is lost.
    auto slow = std::make_shared<FakeCamera>();
    slow->rates = {30};
    auto other = OpenOn(slow);
    ASSERT_NE(other, nullptr);
    ASSERT_FALSE(other->SelfPaced());
    other->Render(0, 288, field.data());  // waits for the first picture
    slow->silent = true;
    other->Render(1, 288, field.data());
    EXPECT_EQ(other->TakeLost(), 1u);
    EXPECT_TRUE(other->Failure().empty());
}

TEST(CameraControls, GainAndOffsetDriveTheCamerasControlsOrTheGreyLevels) {
    auto fake = std::make_shared<FakeCamera>();
    fake->gain = true;
    auto cam = OpenOn(fake);
    ASSERT_NE(cam, nullptr);
    EXPECT_TRUE(cam->HasGainControl());
    EXPECT_FALSE(cam->HasOffsetControl());
    std::vector<std::uint8_t> field(768 * 288);
    cam->SetGainOffset(3.0f, 0.2f);
    cam->Render(0, 288, field.data());
    EXPECT_EQ(fake->controls[V4L2_CID_GAIN], 100);
    cam->SetGainOffset(0.5f, 0.2f);
    cam->Render(1, 288, field.data());
    EXPECT_EQ(fake->controls[V4L2_CID_GAIN], 10);
    // No brightness control: the offset maps the levels, level + 0.2 x 255.
    const int a = std::min(255, PictureAt(*fake, 1, 400, 300) + 51);
    const int b = std::min(255, PictureAt(*fake, 1, 400, 301) + 51);
    EXPECT_EQ(field[150 * 768 + 400], (a + b + 1) / 2);
}

TEST(CameraFailure, ASilentCameraCountsAsGoneAndGivesEverythingBack) {
    auto fake = std::make_shared<FakeCamera>();
    fake->silent = true;
    {
        auto cam = OpenOn(fake);
        ASSERT_NE(cam, nullptr);
        std::vector<std::uint8_t> field(768 * 288);
        cam->Render(0, 288, field.data());
        EXPECT_NE(cam->Failure().find("no picture"), std::string::npos) << cam->Failure();
    }
    EXPECT_EQ(fake->unmapped, 4);
    EXPECT_EQ(fake->closed, 1);
    EXPECT_FALSE(fake->streaming);
}

class CameraRecording : public VideoTest {
protected:
    void SetUp() override {
        VideoTest::SetUp();
        Config("[SYSTEM]\nsizebufferinpoint=1000\n[GRABBER]\nfastsleep=0\n[SPOT]\nglasses=off\n");
    }
    SimulatedEyeHost m_host;
};

TEST_F(CameraRecording, AnUnpluggedCameraEndsTheRecordingWithItsSamplesKept) {
    auto fake = std::make_shared<FakeCamera>();
    fake->unplugAfter = 30;
    SetFrameSourceFactory([fake](int board) -> std::unique_ptr<FrameSource> {
        if (board != 0) return nullptr;
        std::string why;
        return CameraSource::Open(fake, "/dev/video9", why);
    });
    StartGrabberBoards();
    ASSERT_TRUE(Grabber().started[0]);
    SessionConfig config;
    config.samples = 200;
    config.stopCommand = core::kCmdCalibStop;
    RecordingSession session(m_host, config);
    ASSERT_TRUE(session.Start());
    // Only a hang guard.
    EXPECT_FALSE(session.WaitSamples(std::chrono::steady_clock::now() + std::chrono::minutes(5)));
    session.Stop();
    // Pictures 0 to 29 were fields 1 to 30; a camera keeps its own pace, so storing began with
    // field 2 or a little later.
    EXPECT_GT(session.Stored(), 0);
    EXPECT_LE(session.Stored(), 29);
    EXPECT_EQ(Stream().sampleIndex.load(), session.Stored());
    EXPECT_NE(session.SourceFailure().find("unplugged"), std::string::npos)
        << session.SourceFailure();
    EXPECT_EQ(m_host.Posted(), 1);
    const auto codes = Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), "SYS.CAM.LOS.000"), codes.end());
    // The board stays started but delivers no more; it stops as any board.
    EXPECT_NE(DominoAcquire(BoardHandle(0), 25, 1), 0);
    StopGrabberBoards();
    EXPECT_EQ(fake->closed, 1);
}

}  // namespace
