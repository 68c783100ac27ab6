// The automatic tools on stored calibration frames (bottom-up: memory line = frame line).
#include "video/autoadjust.h"

#include "sim/camera.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace zel::video;

namespace {

struct Frame {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kCalibrationFrameSize, 200);

    std::uint8_t& At(int column, int frameLine) { return pixels[frameLine * 768 + column]; }
    void Disc(int cx, int cyFrame, int radius, std::uint8_t level) {
        for (int r = 0; r < 576; ++r)
            for (int c = 0; c < 768; ++c) {
                const int dx = c - cx, dy = r - cyFrame;
                if (dx * dx + dy * dy <= radius * radius) At(c, r) = level;
            }
    }
    void Fill(int c0, int c1, int r0, int r1, std::uint8_t level) {
        for (int r = r0; r < r1; ++r)
            for (int c = c0; c < c1; ++c) At(c, r) = level;
    }
    const std::uint8_t* Data() const { return pixels.data(); }
};

VideoSettings Box(int left, int top, int right, int bottom) {
    VideoSettings s;
    s.boxLeft = left, s.boxTop = top, s.boxRight = right, s.boxBottom = bottom;
    return s;
}

// Run literally, the disc's flat column and line counts near its centre ("first on ties")
// give the centre column 395 and frame line 295, so the box 220 / 151 / 570 / 411 (window
// line 281), not 225 / 146 / 575 / 406 as if the centre counts were unique.
TEST(BoxSearch, DiscConvergesAfterFortyEstimates) {
    Frame f;
    f.Disc(400, 300, 40, 20);
    VideoSettings s;
    const SearchOutcome out = SearchBox(f.Data(), s);
    EXPECT_TRUE(out.converged);
    EXPECT_EQ(out.estimates, 40);
    EXPECT_EQ(out.varianceX, 0);
    EXPECT_EQ(out.last.cx, 395);
    EXPECT_EQ(out.last.v, 281);
    EXPECT_EQ(out.last.darkLevel, 21);
    EXPECT_EQ(s.boxLeft, 220);
    EXPECT_EQ(s.boxTop, 151);
    EXPECT_EQ(s.boxRight, 570);
    EXPECT_EQ(s.boxBottom, 411);
    // The threshold lies between the disc and the background.
    EXPECT_GT(s.threshold, 20);
    EXPECT_LT(s.threshold, 200);
}

TEST(BoxSearch, LimitedToTheViewAtTheFrameCorners) {
    Frame f;
    f.Disc(30, 20, 25, 10);
    VideoSettings s;
    const BoxEstimate e = EstimateBox(f.Data(), s);
    // The disc lies outside the searched region: the counts are flat at 0 and the box stays in
    // the view.
    EXPECT_GE(e.box.boxLeft, 0);
    EXPECT_LE(e.box.boxRight, 768);
    EXPECT_GE(e.box.boxTop, 0);
    EXPECT_LE(e.box.boxBottom, 576);
}

TEST(BoxSearch, VarianceAboveTheLimitRestartsAfterAHundred) {
    // Two frames alternating far apart never agree.
    Frame a, b;
    a.Disc(250, 200, 40, 20);
    b.Disc(520, 380, 40, 20);
    BoxSearch search;
    VideoSettings s;
    for (int i = 0; i < 205 && search.NeedsMore(); ++i) search.Step(i % 2 ? b.Data() : a.Data(), s);
    EXPECT_TRUE(search.NeedsMore());
    EXPECT_EQ(search.Restarts(), 2);
    EXPECT_GT(search.VarianceX(), 240);
}

TEST(BoxSearch, StoppedBeforeTheFirstEstimateLeavesTheRecord) {
    BoxSearch search;
    VideoSettings s = Box(1, 2, 3, 4);
    s.threshold = 77;
    EXPECT_FALSE(search.Finish(s));
    EXPECT_EQ(s.boxLeft, 1);
    EXPECT_EQ(s.threshold, 77);
}

// A box 400 wide at window lines 100 to 300: centre frame line R = 576 - 300 + 100 = 376.
struct ProfileScene : Frame {
    static constexpr int kR = 376;
    VideoSettings box = Box(100, 100, 500, 300);
};

TEST(AutoThresholdDiameter, EqualMaximaUseTheCentreLine) {
    ProfileScene f;
    f.Fill(280, 340, 0, 576, 30);
    const ProfileEstimate e = AutoThresholdDiameter(f.Data(), f.box);
    EXPECT_EQ(e.centreLine, ProfileScene::kR);
    EXPECT_EQ(e.profileLine, ProfileScene::kR);
    EXPECT_EQ(e.samples, 200);
}

struct LineCase {
    int brightOn;  // frame line offset given a reflection: -22, 0 or +22 (999: none)
    int expected;  // offset of the line used
};
class ProfileLine : public ::testing::TestWithParam<LineCase> {};

// The profile with the smallest maximum avoids the corneal reflection.
TEST_P(ProfileLine, SmallestMaximumWins) {
    ProfileScene f;
    f.Fill(280, 340, 0, 576, 30);
    // A reflection on two lines raises their maxima; the third line is used.
    for (int off : {-22, 0, 22})
        if (off != GetParam().brightOn)
            f.Fill(300, 304, ProfileScene::kR + off, ProfileScene::kR + off + 1, 250);
    const ProfileEstimate e = AutoThresholdDiameter(f.Data(), f.box);
    EXPECT_EQ(e.profileLine, ProfileScene::kR + GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Lines, ProfileLine,
                         ::testing::Values(LineCase{-22, -22}, LineCase{0, 0}, LineCase{22, 22}));

// A sharp pupil 60 pixels wide (30 samples): the left scans stop one sample further in than
// the right ones, so the width measured is 31 samples and the diameter 87, not 84.
TEST(AutoThresholdDiameter, SixtyPixelPupil) {
    ProfileScene f;
    f.Fill(280, 340, 0, 576, 30);
    const ProfileEstimate e = AutoThresholdDiameter(f.Data(), f.box);
    ASSERT_TRUE(e.measured);
    EXPECT_EQ(e.diameter, 87);
    EXPECT_EQ(f.box.diameter, 87);
    // Halfway between the pupil and the iris levels at both edges.
    EXPECT_GT(e.threshold, 30);
    EXPECT_LT(e.threshold, 200);
    EXPECT_EQ(f.box.threshold, e.threshold);
}

TEST(AutoThresholdDiameter, DiscGivesAboutOnePointFourItsWidth) {
    Frame f;
    f.Disc(400, 300, 40, 25);
    VideoSettings s = Box(225, 146, 575, 406);  // R = 300
    const ProfileEstimate e = AutoThresholdDiameter(f.Data(), s);
    EXPECT_NEAR(e.diameter, 112, 6);
    EXPECT_GT(s.threshold, 25);
    EXPECT_LT(s.threshold, 200);
}

TEST(AutoThresholdDiameter, TooNarrowABoxLeavesTheRecord) {
    Frame f;
    VideoSettings s = Box(100, 100, 120, 300);
    s.threshold = 66;
    s.diameter = 99;
    EXPECT_FALSE(AutoThresholdDiameter(f.Data(), s).measured);
    EXPECT_EQ(s.threshold, 66);
    EXPECT_EQ(s.diameter, 99);
}

TEST(CountBoxPixels, StrictlyBetweenAndWindowLinesUpsideDown) {
    Frame f;
    // Window lines 10 .. 19 are frame lines 566 .. 557.
    f.Fill(0, 768, 557, 567, 0);
    f.Fill(0, 10, 557, 567, 50);
    const VideoSettings box = Box(0, 10, 768, 20);
    EXPECT_EQ(CountBoxPixels(f.Data(), box, 49, 51), 100);
    EXPECT_EQ(CountBoxPixels(f.Data(), box, 50, 51), 0);
    // Level 0 is never counted: counts are strictly above the low bound.
    EXPECT_EQ(CountBoxPixels(f.Data(), box, 0, 60), 100);
    EXPECT_EQ(CountBoxPixels(f.Data(), box, -1, 60), 7680);
    // Window line 0 is frame line 576, outside the frame: bright.
    EXPECT_EQ(CountBoxPixels(f.Data(), Box(0, 0, 768, 1), 0, 255), 0);
}

TEST(ValleyThreshold, UniformBoxFindsNoCandidate) {
    Frame f;
    VideoSettings s = Box(100, 100, 400, 300);
    s.threshold = 120;
    const ValleyEstimate e = ValleyThreshold(f.Data(), s);
    EXPECT_EQ(e.threshold, 40);
    EXPECT_EQ(e.count, 0);
    EXPECT_TRUE(e.error);
    EXPECT_EQ(s.threshold, 40);
}

// On the virtual camera's eye the chosen level falls between the pupil (40) and the iris (88).
TEST(ValleyThreshold, GapBetweenPupilAndIrisOfTheVirtualEye) {
    zel::sim::VirtualCamera camera(zel::sim::CameraParams{},
                                   [](double) { return zel::sim::EyeState{}; });
    std::vector<std::uint8_t> image(kCalibrationFrameSize);
    camera.RenderFrame(0, image.data());
    const std::vector<std::uint8_t> frame = CalibrationFrameFromImage(image.data(), 768, 576);
    VideoSettings s = Box(209, 158, 559, 418);  // around the pupil at (384, 288)
    const ValleyEstimate e = ValleyThreshold(frame.data(), s);
    EXPECT_FALSE(e.error) << e.count;
    EXPECT_GT(e.threshold, 40);
    EXPECT_LT(e.threshold, 88);
}

TEST(CalibrationFrame, FromAnImageTopFirst) {
    std::vector<std::uint8_t> image(768 * 576, 200);
    image[150 * 768 + 7] = 9;  // image line 150
    const std::vector<std::uint8_t> frame = CalibrationFrameFromImage(image.data(), 768, 576);
    EXPECT_EQ(frame[(575 - 150) * 768 + 7], 9);
    // Smaller images are padded bright.
    const std::vector<std::uint8_t> small = CalibrationFrameFromImage(image.data(), 768, 10);
    EXPECT_EQ(small[0], 255);
}

}  // namespace
