// The levels of an eye calibration: smoothing, plateaus beside each jump, outliers, defaults,
// and the dragging of the two lines.
#include "stimulation/calibresolution.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zel::stimulation {
namespace {

// A square wave starting low: `lead` samples at low, then half periods alternating.
std::vector<std::int16_t> Square(int n, int lead, int half, int low, int high) {
    std::vector<std::int16_t> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const bool up = i >= lead && ((i - lead) / half) % 2 == 0;
        x[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(up ? high : low);
    }
    return x;
}

TEST(CalibrationSmoothing, WeightsTheNextTwoSamplesAndShiftsDown) {
    std::vector<std::int16_t> x{0, 4, 8, -5, 7, 9};
    SmoothCalibrationSignal(x);
    // (0 + 8 + 8) / 4 = 4; (4 + 16 - 5) / 4 = 3; (8 - 10 + 7) / 4 = 1; (-5 + 14 + 9) / 4 = 4.
    EXPECT_EQ(x, (std::vector<std::int16_t>{4, 3, 1, 4, 7, 9}));
    std::vector<std::int16_t> neg{-3, 0, 0};
    SmoothCalibrationSignal(neg);
    EXPECT_EQ(neg[0], -1);  // arithmetic shift: -3 >> 2
}

TEST(CalibrationLevels, FiveCleanCyclesGiveTheirLevelsAndTheFactor) {
    std::vector<std::int16_t> x = Square(500, 50, 45, 800, 2400);
    SmoothCalibrationSignal(x);
    const CalibrationLevels lv = FindCalibrationLevels(x, 8 * 400);
    EXPECT_TRUE(lv.fromJumps);
    EXPECT_GE(lv.jumps, 9);
    EXPECT_EQ(lv.level1, 800);
    EXPECT_EQ(lv.level2, 2400);
    EXPECT_EQ(AmplitudeUnits(lv.level1, lv.level2), 1600);
    EXPECT_EQ(CentreLevel(lv.level1, lv.level2), 1600);
    EXPECT_FLOAT_EQ(30.0f / static_cast<float>(AmplitudeUnits(lv.level1, lv.level2)), 0.01875f);
    EXPECT_EQ(lv.marks.size(), 2 * static_cast<std::size_t>(lv.jumps));
}

TEST(CalibrationLevels, TwoJumpsKeepTheDefaultThirds) {
    std::vector<std::int16_t> x(200, 800);
    for (int i = 60; i < 130; ++i) x[static_cast<std::size_t>(i)] = 2400;
    SmoothCalibrationSignal(x);
    const CalibrationLevels lv = FindCalibrationLevels(x, 3200);
    EXPECT_EQ(lv.jumps, 2);
    EXPECT_FALSE(lv.fromJumps);
    EXPECT_EQ(lv.level1, 1067);  // round(3200 / 3)
    EXPECT_EQ(lv.level2, 2133);
}

TEST(CalibrationLevels, AJumpWiderThanEightSamplesIsSkipped) {
    // Six clean jumps between 800 and 2400 and, between them, a slow movement up and back over
    // 20 samples each, one of whose steps reaches the threshold: its start lies more than 8
    // samples back, so it gives no level.
    std::vector<std::int16_t> x;
    auto hold = [&x](int n, int v) {
        x.insert(x.end(), static_cast<std::size_t>(n), static_cast<std::int16_t>(v));
    };
    auto ramp = [&x](int sign) {
        for (int k = 0; k < 20; ++k)
            x.push_back(static_cast<std::int16_t>(x.back() + sign * (k == 10 ? 700 : 250)));
    };
    hold(50, 800);
    hold(60, 2400);
    hold(60, 800);
    hold(60, 2400);
    hold(60, 800);
    ramp(+1);
    hold(60, x.back());
    ramp(-1);
    hold(60, 800);
    hold(60, 2400);
    hold(60, 800);
    SmoothCalibrationSignal(x);
    const CalibrationLevels lv = FindCalibrationLevels(x, 3200);
    EXPECT_EQ(lv.jumps, 6);
    for (int low : lv.lows) EXPECT_EQ(low, 800);
    for (int high : lv.highs) EXPECT_EQ(high, 2400);
    EXPECT_EQ(lv.level1, 800);
    EXPECT_EQ(lv.level2, 2400);
}

TEST(CalibrationLevels, TheFarthestLowAndHighAreLeftOut) {
    // Four jumps; the first low plateau, used by the first jump only, lies 100 units off, and
    // the last high one 60 units.
    std::vector<std::int16_t> x(460, 800);
    auto set = [&x](int from, int to, int v) {
        for (int i = from; i < to; ++i)
            x[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(v);
    };
    set(0, 60, 900);
    set(60, 160, 2400);
    set(260, 360, 2460);
    SmoothCalibrationSignal(x);
    const CalibrationLevels lv = FindCalibrationLevels(x, 3200);
    ASSERT_EQ(lv.jumps, 4);
    EXPECT_EQ(lv.lows, (std::vector<int>{900, 800, 800, 800}));
    EXPECT_EQ(lv.highs, (std::vector<int>{2400, 2400, 2460, 2460}));
    EXPECT_EQ(lv.level1, 800);
    // Highs 2400, 2400, 2460, 2460: mean 2430, every one 30 away, the first left out.
    EXPECT_EQ(lv.level2, (2400 + 2460 + 2460) / 3);
}

TEST(CalibrationLevels, EqualLevelsLeaveOutTheFirstEntry) {
    std::vector<std::int16_t> x = Square(400, 50, 50, 1000, 2000);
    SmoothCalibrationSignal(x);
    const CalibrationLevels lv = FindCalibrationLevels(x, 3200);
    ASSERT_GE(lv.jumps, 3);
    EXPECT_EQ(lv.level1, 1000);
    EXPECT_EQ(lv.level2, 2000);
}

TEST(CalibrationLevels, FlatOrShortSignalsKeepTheDefaults) {
    for (const std::vector<std::int16_t>& x :
         {std::vector<std::int16_t>(500, 1200), std::vector<std::int16_t>(10, 3),
          std::vector<std::int16_t>{}}) {
        const CalibrationLevels lv = FindCalibrationLevels(x, 3000);
        EXPECT_EQ(lv.level1, 1000);
        EXPECT_EQ(lv.level2, 2000);
        EXPECT_EQ(lv.jumps, 0);
    }
}

struct DragCase {
    int press, release;
    LevelDrag::Moving moving;
    int level1, level2;
};

class LevelDragTest : public ::testing::TestWithParam<DragCase> {};

TEST_P(LevelDragTest, MovesTheLinesByTheDistance) {
    const DragCase c = GetParam();
    LevelDrag drag;
    EXPECT_EQ(drag.Press(c.press, 1000, 2000), c.moving);
    int l1 = 1000, l2 = 2000;
    drag.Release(c.release, l1, l2);
    EXPECT_EQ(l1, c.level1);
    EXPECT_EQ(l2, c.level2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LevelDragTest,
    ::testing::Values(DragCase{1500, 1600, LevelDrag::Moving::Both, 1100, 2100},
                      DragCase{500, 400, LevelDrag::Moving::Level1, 900, 2000},
                      DragCase{2500, 2700, LevelDrag::Moving::Level2, 1000, 2200},
                      DragCase{1000, 1300, LevelDrag::Moving::None, 1000, 2000},
                      DragCase{2000, 100, LevelDrag::Moving::None, 1000, 2000}));

TEST(LevelDrag, LinesFollowThePointerBeforeTheRelease) {
    LevelDrag drag;
    drag.Press(900, 1000, 2000);
    EXPECT_EQ(drag.Shown1(950), 1050);
    EXPECT_EQ(drag.Shown2(950), 2000);
}

}  // namespace
}  // namespace zel::stimulation
