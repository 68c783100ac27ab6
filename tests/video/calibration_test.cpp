// The video calibration without its windows, on the simulated board and the virtual camera.
#include "fixture.h"

#include "platform/ports.h"
#include "sim/camera.h"
#include "video/calibration.h"
#include "video/sources.h"

#include <chrono>
#include <thread>

using namespace zel;
using namespace zel::video;
using zel::video::testing::ExpectTracked;
using zel::video::testing::VideoTest;

namespace {

// Ten minutes in steps of 10 ms.
constexpr int kPatience = 60000;

class RecordingHost : public CalibrationHost {
public:
    explicit RecordingHost(std::string path) : m_path(std::move(path)) {}
    bool LoadSettings(VideoSettings& s) override { return LoadVideoSettingsFile(s, m_path); }
    bool SaveSettings(VideoSettings& s) override { return SaveVideoSettingsFile(s, m_path); }
    void Beep() override { ++beeps; }
    void ShowValleyError() override { ++valleyErrors; }
    void GreyMenus() override { ++greyed; }
    void RestoreMenus() override { ++restored; }
    void SwitchSpotLamp(bool on) override { lamp.push_back(on); }
    std::atomic<int> beeps{0};
    std::vector<bool> lamp;
    int valleyErrors = 0, greyed = 0, restored = 0;

private:
    std::string m_path;
};

class Calibration : public VideoTest {
protected:
    void SetUp() override {
        VideoTest::SetUp();
        Config(
            "[SYSTEM]\nglasses=on\nhelmet=on\n[SPOT]\nglasses=on\nlinedev0=PCL\nlineadr0=300\n"
            "linenum0=0\n[SYSTEMVIDEO]\ngain=1.0\noffset=0.0\nthreshold=100\n");
    }
    void TearDown() override {
        m_cal.reset();
        StopGrabberBoards();
        VideoTest::TearDown();
    }
    // The pupil of the virtual camera at image line `line`, straight-ahead gaze.
    void Open(int line = 288, std::uint32_t eye = kRightEyeBit, std::uint32_t system = kGoggles) {
        m_dir.Write("zelvirtual.cfg", "[CAMERA]\ncentre_y=" + std::to_string(line) + "\n");
        StartGrabberBoards();
        m_cal = std::make_unique<VideoCalibration>(m_host);
        m_cal->SwitchSpotOn(system);
        m_cal->Start(eye, system);
    }
    void Close() {
        m_cal->Stop();
        m_cal->Release();
    }
    // The threads run at the lowest priority, which a loaded machine (the sanitizers, tests in
    // parallel) starves for long: bounded only so that a stalled search fails, not hangs.
    bool WaitForSearchEnd() {
        for (int i = 0; i < kPatience && m_cal->SearchRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !m_cal->SearchRunning();
    }
    std::string m_path = m_dir.File("KQWMRTZBALXHPEN.RG");
    RecordingHost m_host{m_path};
    std::unique_ptr<VideoCalibration> m_cal;
};

bool Contains(const VideoSettings& s, double x, double y) {
    return s.boxLeft < x && x < s.boxRight && s.boxTop < y && y < s.boxBottom;
}

class PupilLine : public Calibration, public ::testing::WithParamInterface<int> {};

// Without settings the search starts at once, converges on the virtual pupil and beeps; the
// saved settings track the pupil within a pixel, and so does a box drawn around it by hand.
TEST_P(PupilLine, SearchSaveAndTrackTheSameImageLines) {
    const int line = GetParam();
    Open(line);
    EXPECT_TRUE(core::TestFlag(core::LiveVideoOn | core::VideoWindowOpen));
    ASSERT_TRUE(WaitForSearchEnd());
    EXPECT_EQ(m_host.beeps.load(), 1);
    EXPECT_GE(m_cal->Estimates(), BoxSearch::kMinEstimates);
    EXPECT_TRUE(core::TestFlag(core::BoxShown));
    VideoSettings found = m_cal->Record();
    EXPECT_TRUE(Contains(found, 384, line))
        << found.boxLeft << "," << found.boxTop << "," << found.boxRight << "," << found.boxBottom;
    EXPECT_EQ(found.boxRight - found.boxLeft, 350);
    EXPECT_EQ(found.boxBottom - found.boxTop, 260);
    EXPECT_GT(found.threshold, 40);
    EXPECT_LT(found.threshold, 88);
    ASSERT_EQ(m_cal->SaveChecked(), SaveOutcome::Saved);
    Close();

    VideoSettings saved;
    ASSERT_TRUE(LoadVideoSettingsFile(saved, m_path));
    ExpectTracked(line, saved);

    // The box drawn by hand around the pupil, 300 x 240.
    Open(line);
    WaitForSearchEnd();
    m_cal->MousePress(384 - 150, line - 120);
    m_cal->MouseMove(384 + 150, line + 120);
    m_cal->MouseRelease(384 + 150, line + 120);
    VideoSettings drawn = m_cal->Record();
    EXPECT_TRUE(Contains(drawn, 384, line));
    ExpectTracked(line, drawn);
}

INSTANTIATE_TEST_SUITE_P(FarFromTheCentre, PupilLine, ::testing::Values(288, 150, 420));

TEST_F(Calibration, DrawnBoxIsOrderedAndShrunk) {
    VideoSettings s;
    s.boxLeft = 600, s.boxTop = 500, s.boxRight = 40, s.boxBottom = 60;
    NormaliseDrawnBox(s);
    EXPECT_EQ(s.boxLeft, 55);
    EXPECT_EQ(s.boxRight, 585);
    EXPECT_EQ(s.boxTop, 90);
    EXPECT_EQ(s.boxBottom, 470);
    // An odd excess leaves 529.
    s.boxLeft = 0, s.boxRight = 531, s.boxTop = 0, s.boxBottom = 381;
    NormaliseDrawnBox(s);
    EXPECT_EQ(s.boxRight - s.boxLeft, 529);
    EXPECT_EQ(s.boxBottom - s.boxTop, 379);
}

TEST_F(Calibration, MouseDrawsTheBoxWithinTheView) {
    VideoSettings s;
    s.boxLeft = 100, s.boxTop = 100, s.boxRight = 500, s.boxBottom = 400;
    s.diameter = 120;
    SaveVideoSettingsFile(s, m_path);
    Open();
    EXPECT_FALSE(m_cal->SearchRunning());  // settings exist: the box is shown
    EXPECT_TRUE(core::TestFlag(core::BoxShown));
    m_cal->MousePress(600, 500);
    EXPECT_TRUE(core::TestFlag(core::BoxDragging));
    m_cal->MouseMove(40, 60);
    m_cal->MouseRelease(40, 60);
    EXPECT_FALSE(core::TestFlag(core::BoxDragging));
    VideoSettings r = m_cal->Record();
    EXPECT_EQ(r.boxLeft, 55);
    EXPECT_EQ(r.boxTop, 90);
    EXPECT_EQ(r.boxRight, 585);
    EXPECT_EQ(r.boxBottom, 470);
    // Outside the view the pointer counts as on its edge.
    m_cal->MousePress(-40, 900);
    m_cal->MouseRelease(300, -5);
    r = m_cal->Record();
    EXPECT_EQ(r.boxLeft, 0);
    EXPECT_EQ(r.boxRight, 300);
    // Window lines 0 to 575, shrunk by 98 on both sides.
    EXPECT_EQ(r.boxTop, 98);
    EXPECT_EQ(r.boxBottom, 477);
}

struct SaveCase {
    int width, height;
    SaveOutcome outcome;
};
class SaveBox : public Calibration, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveBox, SizesSavedOrRefused) {
    VideoSettings s;
    s.boxLeft = 100, s.boxTop = 100, s.boxRight = 300, s.boxBottom = 300;
    s.diameter = 120;
    SaveVideoSettingsFile(s, m_path);
    const std::string before = m_dir.Read("KQWMRTZBALXHPEN.RG");
    Open();
    VideoSettings r = m_cal->Record();
    r.boxLeft = 50, r.boxTop = 40;
    r.boxRight = 50 + GetParam().width, r.boxBottom = 40 + GetParam().height;
    m_cal->SetRecord(r);
    EXPECT_EQ(m_cal->SaveChecked(), GetParam().outcome);
    const std::string after = m_dir.Read("KQWMRTZBALXHPEN.RG");
    EXPECT_EQ(after.size(), 48u);
    EXPECT_EQ(after != before, GetParam().outcome == SaveOutcome::Saved);
    // A refused box stays as it was.
    EXPECT_EQ(m_cal->Record().boxRight, 50 + GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SaveBox,
                         ::testing::Values(SaveCase{530, 380, SaveOutcome::Saved},
                                           SaveCase{100, 100, SaveOutcome::Saved},
                                           SaveCase{99, 200, SaveOutcome::TooSmall},
                                           SaveCase{200, 99, SaveOutcome::TooSmall},
                                           SaveCase{531, 380, SaveOutcome::TooLarge},
                                           SaveCase{530, 381, SaveOutcome::TooLarge}));

TEST_F(Calibration, SaveWhileSearchingOnlyStopsTheSearch) {
    Open();
    ASSERT_TRUE(m_cal->SearchRunning());
    EXPECT_EQ(m_cal->SaveChecked(), SaveOutcome::SearchStopped);
    ASSERT_TRUE(WaitForSearchEnd());
    Close();
    EXPECT_FALSE(LoadVideoSettingsFile(*std::make_unique<VideoSettings>(), m_path));
}

TEST_F(Calibration, DefaultsWithoutAFile) {
    Open();
    m_cal->ToggleSearch();  // stop the search before it moves the threshold
    WaitForSearchEnd();
    VideoSettings r = m_cal->Record();
    r.gain = 2.0f, r.offset = 0.5f, r.threshold = 33;
    m_cal->SetRecord(r);
    m_cal->Defaults();
    const auto rows = CalibrationReport(m_cal->Record());
    EXPECT_EQ(rows[4].value, "1.00");
    EXPECT_EQ(rows[5].value, "0.00");
    EXPECT_EQ(rows[6].value, "100");
    EXPECT_FLOAT_EQ(DominoStatus(BoardHandle(0)).gain, 1.0f);
}

TEST_F(Calibration, GainSliderWritesTheBoardAndCancelRestoresIt) {
    Open();
    const std::int32_t h = BoardHandle(0);
    m_cal->PreviewGain(2.5f);
    EXPECT_FLOAT_EQ(DominoStatus(h).gain, 2.5f);
    EXPECT_FLOAT_EQ(m_cal->Record().gain, 1.0f);
    m_cal->PreviewOffset(-0.4f);
    EXPECT_FLOAT_EQ(DominoStatus(h).offset, -0.4f);
    m_cal->RestoreBoard();  // "Abandonner"
    EXPECT_FLOAT_EQ(DominoStatus(h).gain, 1.0f);
    EXPECT_FLOAT_EQ(DominoStatus(h).offset, 0.0f);
    EXPECT_FLOAT_EQ(m_cal->Record().gain, 1.0f);
    m_cal->PreviewGain(1.5f);
    m_cal->SetGain(1.5f);  // "OK"
    EXPECT_FLOAT_EQ(m_cal->Record().gain, 1.5f);
    EXPECT_FLOAT_EQ(DominoStatus(h).gain, 1.5f);
}

// The gain reaches the virtual camera's picture: the frame the calibration shows brightens.
TEST_F(Calibration, BoardGainChangesTheLiveFrame) {
    Open();
    m_cal->ToggleSearch();
    WaitForSearchEnd();
    auto meanLevel = [this] {
        const std::uint64_t seen = m_cal->FramesPolled();
        for (int i = 0; i < kPatience && m_cal->FramesPolled() < seen + 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::uint8_t> frame(kCalibrationFrameSize);
        m_cal->CopyFrame(frame.data());
        long long sum = 0;
        for (std::uint8_t v : frame) sum += v;
        return static_cast<double>(sum) / frame.size();
    };
    const double before = meanLevel();
    m_cal->PreviewGain(0.5f);
    const double darker = meanLevel();
    EXPECT_LT(darker, before * 0.6);
}

TEST_F(Calibration, ClosingReleasesEverything) {
    Open();
    const std::int32_t h = BoardHandle(0);
    EXPECT_TRUE(DominoStatus(h).acquiring);
    EXPECT_EQ(DominoStatus(h).registeredBuffers, 1);
    EXPECT_EQ(m_host.greyed, 1);
    Close();
    EXPECT_FALSE(DominoStatus(h).acquiring);
    EXPECT_EQ(DominoStatus(h).registeredBuffers, 0);
    EXPECT_EQ(m_host.restored, 1);
    EXPECT_FALSE(core::AnyFlag(core::LiveVideoOn | core::VideoWindowOpen | core::AutoBoxSearch |
                               core::BoxShown));
    EXPECT_EQ(m_host.lamp, (std::vector<bool>{true, false}));
    EXPECT_TRUE(m_reports.Reports().empty());
}

TEST_F(Calibration, ViewsExcludeEachOther) {
    Open();
    m_cal->ToggleSearch();
    WaitForSearchEnd();
    m_cal->ToggleBinaryView();
    EXPECT_TRUE(core::TestFlag(core::BinaryView));
    m_cal->ToggleThreeBandView();
    EXPECT_TRUE(core::TestFlag(core::ThreeBandView));
    EXPECT_FALSE(core::TestFlag(core::BinaryView));
    m_cal->ToggleThreeBandView();
    EXPECT_FALSE(core::AnyFlag(core::BinaryView | core::ThreeBandView));
}

TEST_F(Calibration, ThresholdSliderMovesTheMappingNotTheRecord) {
    VideoSettings s;
    s.boxLeft = 100, s.boxTop = 100, s.boxRight = 500, s.boxBottom = 400, s.threshold = 60;
    s.diameter = 120;
    SaveVideoSettingsFile(s, m_path);
    Open();
    m_cal->ToggleBinaryView();
    EXPECT_EQ(m_cal->Mapping()[59], 255);
    EXPECT_EQ(m_cal->Mapping()[60], 0);
    m_cal->PreviewThreshold(90);
    EXPECT_EQ(m_cal->Mapping()[89], 255);
    EXPECT_EQ(m_cal->Record().threshold, 60);
    m_cal->EndThresholdPreview();  // "Abandonner"
    EXPECT_EQ(m_cal->Mapping()[89], 0);
    m_cal->SetThreshold(90);  // "OK"
    EXPECT_EQ(m_cal->Record().threshold, 90);
    EXPECT_EQ(m_cal->Mapping()[89], 255);
}

TEST_F(Calibration, ValleyOnAUniformBoxShowsTheErrorBoxAndRestartsTheLiveImage) {
    VideoSettings s;
    // Above the eye, in the bright skin of the virtual camera.
    s.boxLeft = 0, s.boxTop = 0, s.boxRight = 150, s.boxBottom = 30;
    s.diameter = 120;
    SaveVideoSettingsFile(s, m_path);
    m_dir.Write("zelvirtual.cfg", "[CAMERA]\nnoise=0\nlashes=0\n");
    StartGrabberBoards();
    m_cal = std::make_unique<VideoCalibration>(m_host);
    m_cal->Start(kRightEyeBit, kGoggles);
    const ValleyEstimate e = m_cal->Valley();
    EXPECT_EQ(e.threshold, 40);
    EXPECT_TRUE(e.error);
    EXPECT_EQ(m_host.valleyErrors, 1);
    EXPECT_EQ(m_cal->Record().threshold, 40);
    EXPECT_TRUE(DominoStatus(BoardHandle(0)).acquiring);
}

TEST(CalibrationViews, Mapping) {
    const auto binary = DisplayMapping(true, false, 100);
    EXPECT_EQ(binary[99], 255);
    EXPECT_EQ(binary[100], 0);
    const auto bands = DisplayMapping(false, true, 100);
    EXPECT_EQ(bands[79], 255);
    EXPECT_EQ(bands[80], 128);
    EXPECT_EQ(bands[119], 128);
    EXPECT_EQ(bands[120], 0);
    // Band limits stay within 0 .. 256.
    const auto low = DisplayMapping(false, true, 5);
    EXPECT_EQ(low[0], 128);
    const auto high = DisplayMapping(false, true, 250);
    EXPECT_EQ(high[255], 128);
    const auto grey = DisplayMapping(false, false, 100);
    EXPECT_EQ(grey[37], 37);
}

TEST(CalibrationViews, ReportAndTitle) {
    VideoSettings s;
    s.boxLeft = 55, s.boxTop = 90, s.boxRight = 585, s.boxBottom = 470;
    s.gain = 1.25f, s.offset = -0.5f, s.threshold = 77, s.diameter = 140;
    const auto rows = CalibrationReport(s);
    const std::vector<std::string> labels{"Box Height",    "Box Width", "Box Center(X)",
                                          "Box Center(Y)", "Gain",      "Offset",
                                          "Threshold",     "Diameter"};
    const std::vector<std::string> values{"380", "530", "320", "280", "1.25", "-0.50", "77", "140"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(rows[i].label, labels[i]);
        EXPECT_EQ(rows[i].value, values[i]);
    }
    EXPECT_EQ(LiveViewTitle(kRightEyeBit, kGoggles), "Live - (Right eye, Glasses)");
    EXPECT_EQ(LiveViewTitle(kLeftEyeBit, kHelmet), "Live - (Left eye, Helmet)");
    EXPECT_EQ(LiveViewTitle(kLeftEyeBit, kFreeField), "Live - (Left eye, Free Field)");
}

}  // namespace
