#include "pursuit/analysis.h"

#include "display/graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace zel::pursuit {
namespace {

std::string F1(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", static_cast<double>(v));
    return b;
}

TEST(EyeVelocity, ARampIsTenTimesItsFourSampleDisplacement) {
    std::vector<std::int16_t> x(20);
    for (int i = 0; i < 20; ++i) x[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(10 * i);
    const auto v = EyeVelocity(x);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 0);
    EXPECT_EQ(v[2], 250);  // d[1] is zero
    for (int i = 4; i <= 15; ++i) EXPECT_EQ(v[static_cast<std::size_t>(i)], 400) << i;
    EXPECT_EQ(v[17], 250);
    EXPECT_EQ(v[18], 0);
    EXPECT_EQ(v[19], 0);
}

TEST(EyeVelocity, DividesByEightWithAnArithmeticShift) {
    const std::vector<std::int16_t> x = {0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1};
    const std::vector<std::int16_t> expected = {0, 0, -2, -4, -7, -9, -9, -7, -4, -2, 0, 0, 0};
    EXPECT_EQ(EyeVelocity(x), expected);
}

TEST(EyeVelocity, ShortSignalsAndLargeJumps) {
    EXPECT_EQ(EyeVelocity({1, 2, 3, 4}), (std::vector<std::int16_t>{0, 0, 0, 0}));
    // A lost pupil (0) next to the edge of the picture: held at the 16-bit end, not wrapped.
    std::vector<std::int16_t> x(12, 0);
    for (std::size_t i = 6; i < x.size(); ++i) x[i] = 6000;
    const auto v = EyeVelocity(x);
    EXPECT_EQ(v[5], INT16_MAX);
    EXPECT_EQ(v[6], INT16_MAX);
}

PursuitAnalysis SineTest(std::int32_t n, float factor = 0.02f) {
    PursuitAnalysis a;
    a.block.amplitude = 32.0f;
    a.block.period = 2.5f;
    a.block.measuredPeriod = 2.5f;
    a.block.movement = examination::kSine;
    a.block.topSide = 2;
    a.factor = factor;
    a.eye.assign(static_cast<std::size_t>(n), 0);
    RebuildTarget(a);
    a.zones.count = 1;
    a.zones.start[0] = 0;
    a.zones.end[0] = n;
    return a;
}

TEST(RebuildTarget, RaisedSineInTenthsFromTheFirstTop) {
    PursuitAnalysis a = SineTest(300);
    EXPECT_EQ(a.movementName, "Sinusoïdal");
    EXPECT_EQ(a.target[0], 0);
    EXPECT_EQ(a.target[31], 157);
    EXPECT_EQ(a.target[62], 319);
    EXPECT_EQ(a.target[100], 110);
    EXPECT_EQ(a.targetUnits[62], 1595);  // trunc(319 / 0.2)
    EXPECT_EQ(F1(a.results.maxTargetVelocity), "40.2");
    a.block.firstTop = 100;
    RebuildTarget(a);
    EXPECT_EQ(a.target[100], 0);
    EXPECT_EQ(a.target[162], 319);
}

TEST(RebuildTarget, LinearAndSawtoothKeepNoTarget) {
    for (std::uint32_t m : {examination::kLinear, examination::kSawtooth}) {
        PursuitAnalysis a = SineTest(300);
        a.block.movement = m;
        a.eye.assign(300, 1000);
        for (std::size_t i = 0; i < 300; ++i) a.eye[i] = static_cast<std::int16_t>(1000 + i);
        AnalysePursuit(a);
        EXPECT_EQ(a.movementName, m == examination::kLinear ? "Linéaire" : "Dents de scie");
        EXPECT_EQ(a.results.maxTargetVelocity, 0.0f);
        EXPECT_EQ(a.results.gainPositive, 0.0f);
        EXPECT_EQ(a.results.gainNegative, 0.0f);
        for (auto v : a.targetVelocity) EXPECT_EQ(v, 0);
    }
}

TEST(RebuildTarget, NoMeasuredPeriodOrFactorGivesNoTarget) {
    PursuitAnalysis a = SineTest(200);
    a.block.measuredPeriod = 0.0f;
    RebuildTarget(a);
    EXPECT_EQ(a.results.maxTargetVelocity, 0.0f);
    for (auto v : a.target) EXPECT_EQ(v, 0);
    PursuitAnalysis b = SineTest(200, 0.0f);
    for (auto v : b.targetUnits) EXPECT_EQ(v, 0);
}

struct FollowCase {
    float g;
    const char* gain;
};
class PerfectFollowing : public ::testing::TestWithParam<FollowCase> {};

TEST_P(PerfectFollowing, GivesBothGainsByTheGainFactor) {
    PursuitAnalysis a = SineTest(500);
    a.eye = a.targetUnits;
    a.eyeVelocity = EyeVelocity(a.eye);
    a.gainFactor = GetParam().g;
    ComputePursuit(a);
    EXPECT_EQ(F1(a.results.gainPositive), GetParam().gain);
    EXPECT_EQ(F1(a.results.gainNegative), GetParam().gain);
    EXPECT_GT(a.results.meanPositive, 0.0f);
    EXPECT_GT(a.results.meanNegative, 0.0f);
    EXPECT_FLOAT_EQ(a.desaccaded.positive, 1.0f);
    EXPECT_FLOAT_EQ(a.desaccaded.negative, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Table, PerfectFollowing,
                         ::testing::Values(FollowCase{1.3f, "100.0"}, FollowCase{0.75f, "0.0"},
                                           FollowCase{1.0f, "0.0"}));

TEST(ComputePursuit, MeanVelocitiesAreSumTimesFactorOverCount) {
    PursuitAnalysis a = SineTest(100);
    a.eyeVelocity.assign(100, 0);
    a.targetVelocity.assign(100, 0);
    for (std::size_t i = 0; i < 30; ++i) a.eyeVelocity[i] = 100;
    for (std::size_t i = 30; i < 51; ++i) a.eyeVelocity[i] = -50;  // 21 samples: enough
    for (std::size_t i = 51; i < 100; ++i) a.eyeVelocity[i] = 0;   // counted with e >= 0
    ComputePursuit(a);
    EXPECT_FLOAT_EQ(a.results.meanPositive, 100.0f * 30.0f * 0.02f / 79.0f);
    EXPECT_FLOAT_EQ(a.results.meanNegative, 50.0f * 0.02f);
    a.zones.end[0] = 50;  // 20 negative samples are too few
    ComputePursuit(a);
    EXPECT_EQ(a.results.meanNegative, 0.0f);
}

TEST(ComputePursuit, GainsNeedMoreThanFiveSamples) {
    PursuitAnalysis a = SineTest(100);
    a.eyeVelocity.assign(100, 0);
    a.targetVelocity.assign(100, 0);
    for (std::size_t i = 0; i < 5; ++i) {
        a.targetVelocity[i] = 100;
        a.eyeVelocity[i] = 50;
    }
    for (std::size_t i = 50; i < 56; ++i) {
        a.targetVelocity[i] = -100;
        a.eyeVelocity[i] = -25;
    }
    a.targetVelocity[60] = -100;  // faster than g times the target: left out
    a.eyeVelocity[60] = 131;
    ComputePursuit(a);
    EXPECT_EQ(a.results.gainPositiveCount, 5);
    EXPECT_EQ(a.results.gainPositive, 0.0f);
    EXPECT_EQ(a.results.gainNegativeCount, 6);
    EXPECT_FLOAT_EQ(a.results.gainNegative, 25.0f);
}

TEST(ComputePursuit, AnEmptyZoneListComputesNothing) {
    PursuitAnalysis a = SineTest(500);
    a.eye = a.targetUnits;
    a.zones.count = 0;
    AnalysePursuit(a);
    EXPECT_EQ(a.results.gainPositive, 0.0f);
    EXPECT_EQ(a.results.gainNegative, 0.0f);
    EXPECT_EQ(a.results.meanPositive, 0.0f);
    EXPECT_EQ(a.results.meanNegative, 0.0f);
    EXPECT_EQ(a.desaccaded.positive, 0.0f);
    EXPECT_EQ(F1(a.results.maxTargetVelocity), "40.2");
}

TEST(ComputePursuit, ZonesBeyondTheRecordingAreCut) {
    PursuitAnalysis a = SineTest(500);
    a.eye = a.targetUnits;
    a.zones.count = 2;
    a.zones.start[0] = -100;
    a.zones.end[0] = 250;
    a.zones.start[1] = 250;
    a.zones.end[1] = 100000;
    AnalysePursuit(a);
    EXPECT_EQ(F1(a.results.gainPositive), "100.0");
}

// Smooth pursuit at a gain with catch-up saccades: 100 ms after the eye has fallen 1.5 degrees
// behind, it jumps in two samples to where the target will be.
std::vector<std::int16_t> Follow(const PursuitAnalysis& a, double gain) {
    const auto& t = a.targetUnits;
    std::vector<std::int16_t> eye(t.size());
    double e = t[0];
    int jump = 0, wait = -1;
    double step = 0.0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (i > 0) e += gain * (t[i] - t[i - 1]);
        if (jump > 0) {
            e += step;
            --jump;
        } else if (wait > 0) {
            if (--wait == 0) {
                const double lead = i + 2 < t.size() ? (1.0 - gain) * (t[i + 2] - t[i]) : 0.0;
                step = (t[i] - e + lead) / 2.0;
                jump = 2;
            }
        } else if (std::fabs(t[i] - e) > 1.5 / a.factor) {
            wait = 5;
        }
        eye[i] = static_cast<std::int16_t>(std::lround(e + 500.0));
    }
    return eye;
}

class Desaccaded : public ::testing::TestWithParam<double> {};

TEST_P(Desaccaded, FindsTheSmoothGainBetweenCatchUpSaccades) {
    PursuitAnalysis a = SineTest(1500);
    a.eye = Follow(a, GetParam());
    AnalysePursuit(a);
    EXPECT_NEAR(a.desaccaded.positive, GetParam(), 0.03);
    EXPECT_NEAR(a.desaccaded.negative, GetParam(), 0.03);
    EXPECT_GT(a.desaccaded.positiveCount, 100);
    EXPECT_GT(a.desaccaded.saccadeSamples, 0);
}

INSTANTIATE_TEST_SUITE_P(Gains, Desaccaded, ::testing::Values(0.5, 0.7, 0.9));

TEST(Desaccaded, LostPupilsAreLeftOut) {
    PursuitAnalysis a = SineTest(1500);
    a.eye = Follow(a, 0.8);
    for (std::size_t i = 400; i < 408; ++i) a.eye[i] = 0;  // a blink
    AnalysePursuit(a);
    EXPECT_NEAR(a.desaccaded.positive, 0.8, 0.03);
    EXPECT_NEAR(a.desaccaded.negative, 0.8, 0.03);
}

}  // namespace
}  // namespace zel::pursuit
