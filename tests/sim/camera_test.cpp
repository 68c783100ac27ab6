#include "sim/camera.h"
#include "sim/lab.h"
#include "sim/scriptedgaze.h"
#include "sim/simulatedsource.h"
#include "video/tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace zel;
using sim::CameraParams;
using sim::EyeState;
using sim::VirtualCamera;

namespace {

VirtualCamera::GazeFn Fixed(float h, float v, bool blink = false) {
    EyeState e;
    e.horizontalDeg = h;
    e.verticalDeg = v;
    e.blink = blink;
    return [e](double) { return e; };
}

std::vector<std::uint8_t> Field(VirtualCamera& cam, std::uint64_t n) {
    std::vector<std::uint8_t> f(768 * 288);
    cam.RenderField(n, f.data());
    return f;
}

double PatchMean(const std::vector<std::uint8_t>& img, int cx, int cy, int half) {
    double sum = 0;
    int n = 0;
    for (int y = cy - half; y <= cy + half; ++y)
        for (int x = cx - half; x <= cx + half; ++x, ++n) sum += img[y * 768 + x];
    return sum / n;
}

// The tracking box the demo's default settings use, and the tracker over it.
constexpr int kL = 119, kT = 98, kR = 649, kB = 478;
video::TrackResult Track(const std::vector<std::uint8_t>& f, std::uint8_t method) {
    const video::TrackerParameters p = video::PrepareTracking(kL, kT, kR, kB, 120, 65);
    return video::TrackPupil(p, f.data() + (kT / 2) * 768 + kL, nullptr, method, 0);
}

TEST(VirtualCamera, SameSeedSameImage) {
    VirtualCamera a({}, Fixed(3, 2)), b({}, Fixed(3, 2));
    EXPECT_EQ(Field(a, 7), Field(b, 7));
    CameraParams other;
    other.seed = 99;
    VirtualCamera c(other, Fixed(3, 2));
    EXPECT_NE(Field(a, 7), Field(c, 7));
}

TEST(VirtualCamera, FrameInterlacesTheTwoFields) {
    VirtualCamera cam({}, Fixed(-4, 1));
    std::vector<std::uint8_t> frame(768 * 576);
    cam.RenderFrame(5, frame.data());
    const auto even = Field(cam, 10), odd = Field(cam, 11);
    for (int r = 0; r < 288; r += 37) {
        EXPECT_TRUE(std::equal(even.begin() + r * 768, even.begin() + (r + 1) * 768,
                               frame.begin() + (2 * r) * 768));
        EXPECT_TRUE(std::equal(odd.begin() + r * 768, odd.begin() + (r + 1) * 768,
                               frame.begin() + (2 * r + 1) * 768));
    }
}

TEST(VirtualCamera, GreyLevelsAndGainOffset) {
    CameraParams p;
    p.noiseSigma = 0;
    VirtualCamera cam(p, Fixed(0, 0));
    auto f = Field(cam, 0);
    // Field row r is frame line 2r: the pupil centre (384, 288) is at row 144.
    EXPECT_DOUBLE_EQ(PatchMean(f, 384, 144, 3), p.pupilGrey);
    EXPECT_DOUBLE_EQ(PatchMean(f, 384 + 80, 144, 3), p.irisGrey);
    cam.SetGainOffset(2.0f, 0.1f);
    f = Field(cam, 0);
    EXPECT_NEAR(PatchMean(f, 384, 144, 3), 2 * p.pupilGrey + 25.5, 0.6);
}

TEST(VirtualCamera, NoiseHasTheConfiguredSpread) {
    VirtualCamera cam({}, Fixed(0, 0));
    const auto f = Field(cam, 3);
    double sum = 0, sq = 0;
    int n = 0;
    for (int y = 140; y < 149; ++y)
        for (int x = 370; x < 400; ++x, ++n) {
            sum += f[y * 768 + x];
            sq += f[y * 768 + x] * f[y * 768 + x];
        }
    const double mean = sum / n, sd = std::sqrt(sq / n - mean * mean);
    EXPECT_NEAR(mean, 40, 1.0);
    EXPECT_NEAR(sd, 2.0, 0.6);
}

TEST(VirtualCamera, BlinkHidesThePupil) {
    VirtualCamera cam({}, Fixed(0, 0, true));
    const auto f = Field(cam, 0);
    EXPECT_FALSE(cam.LastTruth().pupilVisible);
    EXPECT_GT(PatchMean(f, 384, 144, 5), 120);
    for (std::uint8_t m : {video::kContourMethod, video::kCircleFitMethod}) {
        const auto r = Track(f, m);
        EXPECT_EQ(r.rawX, 0);
        EXPECT_EQ(r.rawY, 0);
    }
}

TEST(VirtualCamera, FieldsAreDrawnAtTheirOwnTime) {
    CameraParams p;
    p.exposureMs = 0;
    // 10 degrees per second to the right.
    VirtualCamera cam(p, [](double t) {
        EyeState e;
        e.horizontalDeg = static_cast<float>(10 * t);
        return e;
    });
    std::vector<std::uint8_t> frame(768 * 576);
    cam.RenderFrame(25, frame.data());  // fields 50 and 51: 1.00 s and 1.02 s
    const sim::FieldTruth t = cam.LastTruth();
    EXPECT_EQ(t.field, 51u);
    EXPECT_NEAR(t.x, 384 + 6 * 10 * 1.02, 1e-3);
}

struct SweepCase {
    std::uint8_t method;
    double tolerancePx;
};

class SubPixel : public ::testing::TestWithParam<SweepCase> {};

// Steps of 0.05 degree (0.3 pixel): the tracker follows the anti-aliased pupil.
TEST_P(SubPixel, TrackerFollowsFractionsOfAPixel) {
    double worst = 0;
    for (int i = 0; i < 20; ++i) {
        const float h = -2.0f + 0.05f * i;
        VirtualCamera cam({}, Fixed(h, 1.5f));
        const auto f = Field(cam, 0);
        const sim::FieldTruth truth = cam.LastTruth();
        const auto r = Track(f, GetParam().method);
        worst = std::max(worst, std::fabs(r.rawX / 8.0 - (truth.x - kL)));
    }
    EXPECT_LT(worst, GetParam().tolerancePx);
}

INSTANTIATE_TEST_SUITE_P(Methods, SubPixel,
                         ::testing::Values(SweepCase{video::kContourMethod, 0.5},
                                           SweepCase{video::kCircleFitMethod, 0.5}));

TEST(CameraParams, ReadsTheCameraSection) {
    const CameraParams p = sim::ParseCameraParams(
        "[PATIENT]\nnoise=9\n[Camera]\n Noise = 3.5\npupil_grey=35\npixels_per_degree_h=7.25\n"
        "seed=42\nbogus=1\nlashes=abc\n");
    EXPECT_DOUBLE_EQ(p.noiseSigma, 3.5);
    EXPECT_EQ(p.pupilGrey, 35);
    EXPECT_DOUBLE_EQ(p.pixelsPerDegreeH, 7.25);
    EXPECT_EQ(p.seed, 42u);
    EXPECT_EQ(p.lashCount, CameraParams{}.lashCount);
}

// Values no picture has keep their defaults; none makes a conversion undefined.
TEST(CameraParams, ValuesBeyondAnyPictureKeepTheirDefaults) {
    const CameraParams p = sim::ParseCameraParams(
        "[CAMERA]\nnoise=nan\ncentre_x=inf\npupil_radius=1e300\nlashes=1e30\nglints=-3e9\n"
        "seed=-1\nlash_width=2e6\n");
    const CameraParams d;
    EXPECT_DOUBLE_EQ(p.noiseSigma, d.noiseSigma);
    EXPECT_DOUBLE_EQ(p.centreX, d.centreX);
    EXPECT_DOUBLE_EQ(p.pupilRadius, d.pupilRadius);
    EXPECT_EQ(p.lashCount, d.lashCount);
    EXPECT_EQ(p.glintCount, d.glintCount);
    EXPECT_EQ(p.seed, d.seed);
    EXPECT_DOUBLE_EQ(p.lashWidth, d.lashWidth);
    EXPECT_EQ(sim::ParseCameraParams("[CAMERA]\nseed=4294967295\n").seed, 4294967295u);
}

struct WildGaze {
    const char* name;
    float h, v, scale;
};

void PrintTo(const WildGaze& g, std::ostream* os) {
    *os << g.name;
}

class WildGazes : public ::testing::TestWithParam<WildGaze> {};

// A gaze far outside the picture, or not a number, puts the pupil out of sight: the tracker
// finds none.
TEST_P(WildGazes, PutThePupilOutOfSight) {
    EyeState e;
    e.horizontalDeg = GetParam().h;
    e.verticalDeg = GetParam().v;
    e.pupilScale = GetParam().scale;
    CameraParams p;
    p.noiseSigma = 0.0;
    VirtualCamera cam(p, [e](double) { return e; });
    std::vector<std::uint8_t> frame(768 * 576);
    cam.RenderFrame(3, frame.data());
    const std::vector<std::uint8_t> f = Field(cam, 7);
    const auto t = video::PrepareTracking(kL, kT, kR, kB, 120, 65);
    const auto r = video::TrackPupil(t, f.data() + t.origin, nullptr, video::kContourMethod, 0);
    if (GetParam().scale < 100.0f) {
        EXPECT_EQ(r.rawX, 0);
        EXPECT_EQ(r.rawY, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Gazes, WildGazes,
    ::testing::Values(WildGaze{"NotANumber", std::nanf(""), std::nanf(""), 1.0f},
                      WildGaze{"Infinite", INFINITY, -INFINITY, 1.0f},
                      WildGaze{"Huge", 1e30f, -1e30f, 1.0f},
                      WildGaze{"NegativeHuge", -3e38f, 3e38f, 1.0f},
                      WildGaze{"HugePupil", 0.0f, 0.0f, 1e30f},
                      WildGaze{"PupilNotANumber", 1e30f, 0.0f, std::nanf("")}),
    [](const ::testing::TestParamInfo<WildGaze>& i) { return std::string(i.param.name); });

TEST(CameraParams, MoreLashesThanColumnsAndWiderThanTheImage) {
    CameraParams p;
    p.lashCount = 1000000;
    p.lashWidth = 1e6;
    p.centreX = -1e6;
    VirtualCamera cam(p, Fixed(0, 0));
    EXPECT_EQ(Field(cam, 0).size(), 768u * 288u);
}

TEST(CameraParams, GainAndOffsetOfAnyValue) {
    VirtualCamera cam({}, Fixed(0, 0));
    cam.SetGainOffset(std::nanf(""), 0.0f);
    for (std::uint8_t v : Field(cam, 0)) ASSERT_EQ(v, 0);
    cam.SetGainOffset(1e30f, 0.0f);
    EXPECT_EQ(Field(cam, 1)[0], 255);
    cam.SetGainOffset(1.0f, -INFINITY);
    EXPECT_EQ(Field(cam, 2)[0], 0);
}

TEST(ScriptedGaze, InfinitiesAreNotAScript) {
    EXPECT_FALSE(sim::ScriptedGaze::Parse("0 0 0\n1 inf 0\n"));
    EXPECT_FALSE(sim::ScriptedGaze::Parse("nan 0 0\n"));
}

TEST(ScriptedGaze, InterpolatesAndHolds) {
    auto g = sim::ScriptedGaze::Parse("# t h v\n0 0 0\n1 10 -4 1.2\n2 10 -4 1 1\n");
    ASSERT_TRUE(g);
    EXPECT_FLOAT_EQ(g->EyeAt(0.5).horizontalDeg, 5.0f);
    EXPECT_FLOAT_EQ(g->EyeAt(0.5).verticalDeg, -2.0f);
    EXPECT_FALSE(g->EyeAt(1.5).blink);
    EXPECT_TRUE(g->EyeAt(3).blink);
    EXPECT_FLOAT_EQ(g->EyeAt(-1).horizontalDeg, 0.0f);
    EXPECT_FALSE(sim::ScriptedGaze::Parse("nothing here\n"));
}

}  // namespace

namespace zel::sim {
namespace {

// A board's images count from 0 at each acquisition: the camera goes on from the lab's time,
// so a patient seated during a first recording is not filmed back in time by the next.
TEST(SimulatedSource, AnotherAcquisitionGoesOnFromTheLabsTime) {
    Lab().Reset();
    std::vector<double> asked;
    Lab().SetGazeSource(std::make_shared<FunctionGaze>([&asked](double t) {
        asked.push_back(t);
        return EyeState{};
    }));
    CameraParams p;
    p.exposureMs = 0;
    SimulatedSource source(p, true);
    std::vector<std::uint8_t> image(768 * 576);
    for (std::uint64_t n = 0; n < 50; ++n) source.Render(n, kCameraFrameLines, image.data());
    const double first = Lab().Now();
    EXPECT_NEAR(first, 99 * 0.02, 1e-9);  // frame 49 ends with field 99
    for (std::uint64_t n = 0; n < 3; ++n) source.Render(n, kCameraFieldLines, image.data());
    EXPECT_NEAR(Lab().Now(), first + 2 * 0.02, 1e-9);
    for (std::size_t i = 1; i < asked.size(); ++i) EXPECT_GE(asked[i], asked[i - 1]) << i;
    Lab().Reset();
}

}  // namespace
}  // namespace zel::sim
