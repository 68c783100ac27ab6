// The virtual camera as a board's source: each acquisition counts its images from 0 again, but
// the lab's clock the patient follows never goes back.
#include "sim/simulatedsource.h"
#include "sim/camera.h"
#include "sim/lab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zel::sim {
namespace {

class Clock : public GazeSource {
public:
    EyeState EyeAt(double t) override {
        times.push_back(t);
        return {};
    }
    std::vector<double> times;
};

struct Case {
    int lines;
    double step;  // seconds per image
};
class RestartedCount : public ::testing::TestWithParam<Case> {};

TEST_P(RestartedCount, GoesOnAfterTheLabsPresentOnAFieldOfTheSameParity) {
    Lab().Reset();
    auto clock = std::make_shared<Clock>();
    Lab().SetGazeSource(clock);
    SimulatedSource source(CameraParams{}, true);
    std::vector<std::uint8_t> image(static_cast<std::size_t>(kCameraWidth) * kCameraFrameLines);
    for (std::uint64_t n = 0; n < 10; ++n) source.Render(n, GetParam().lines, image.data());
    const double before = Lab().Now();
    EXPECT_NEAR(before, 9 * GetParam().step + (GetParam().lines == kCameraFrameLines ? 0.02 : 0),
                1e-9);
    for (std::uint64_t n = 0; n < 3; ++n) source.Render(n, GetParam().lines, image.data());
    const double after = clock->times.back();
    EXPECT_GT(after, before);
    EXPECT_LT(after, before + 0.2);
    for (std::size_t i = 1; i < clock->times.size(); ++i)
        EXPECT_GE(clock->times[i], clock->times[i - 1]);
    // Field parity is kept: an even field stays even.
    const auto field = static_cast<long>(std::lround(clock->times.back() / kFieldSeconds));
    EXPECT_EQ(field % 2, GetParam().lines == kCameraFrameLines ? 1 : 0);
    Lab().Reset();
}

INSTANTIATE_TEST_SUITE_P(Images, RestartedCount,
                         ::testing::Values(Case{kCameraFieldLines, kFieldSeconds},
                                           Case{kCameraFrameLines, 2 * kFieldSeconds}));

TEST(FreshLab, CountsFromTheStart) {
    Lab().Reset();
    auto clock = std::make_shared<Clock>();
    Lab().SetGazeSource(clock);
    SimulatedSource source(CameraParams{}, true);
    std::vector<std::uint8_t> image(static_cast<std::size_t>(kCameraWidth) * kCameraFieldLines);
    source.Render(0, kCameraFieldLines, image.data());
    source.Render(1, kCameraFieldLines, image.data());
    EXPECT_DOUBLE_EQ(Lab().Now(), kFieldSeconds);
    Lab().Reset();
}

}  // namespace
}  // namespace zel::sim
