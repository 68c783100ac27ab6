#include "nystagmus/beats.h"
#include "nystagmus/detect.h"

#include "nystagmus/reports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace zel::nystagmus;
using zel::nystagmus::testing::WithReports;

namespace {

struct HandBeatCase {
    const char* name;
    int start, startValue, end, endValue;
    float slope;  // given
    int wantStart, wantStartValue, wantEnd, wantEndValue;
    float wantSlope;
};

void PrintTo(const HandBeatCase& c, std::ostream* os) {
    *os << c.name;
}

const HandBeatCase kHandBeats[] = {
    {"ZeroSlopeTakesTheLine", 100, 10, 150, 50, 0.0f, 100, 10, 150, 50, 0.8f},
    {"EndsSwapped", 150, 50, 100, 10, 0.0f, 100, 10, 150, 50, 0.8f},
    {"FallingLine", 0, 30, 10, 0, 0.0f, 0, 30, 10, 0, -3.0f},
    {"GivenSlopeKept", 150, 50, 100, 10, 1.25f, 100, 10, 150, 50, 1.25f},
    {"FlatLineStaysZero", 10, 5, 30, 5, 0.0f, 10, 5, 30, 5, 0.0f},
};

class HandBeat : public WithReports, public ::testing::WithParamInterface<HandBeatCase> {};

TEST_P(HandBeat, OrderedEndsAndLineSlope) {
    const HandBeatCase& c = GetParam();
    NystagmusList list;
    EXPECT_EQ(AddBeat(list, kHandDrawn, c.slope, c.start, c.startValue, c.end, c.endValue),
              AddResult::Added);
    ASSERT_EQ(list.count, 1);
    const NystagmusBeat b = list.Beat(0);
    EXPECT_EQ(b.start, c.wantStart);
    EXPECT_EQ(b.startValue, c.wantStartValue);
    EXPECT_EQ(b.end, c.wantEnd);
    EXPECT_EQ(b.endValue, c.wantEndValue);
    EXPECT_FLOAT_EQ(b.slope, c.wantSlope);
    EXPECT_EQ(b.flags, static_cast<std::uint32_t>(kHandDrawn));
    EXPECT_TRUE(m_reports.Reports().empty());
}

INSTANTIATE_TEST_SUITE_P(Beats, HandBeat, ::testing::ValuesIn(kHandBeats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WithReports, InsertsInStartOrderNewestFirstAmongEqualStarts) {
    NystagmusList list;
    AddBeat(list, 0, 1.0f, 50, 0, 60, 10);
    AddBeat(list, 0, 1.0f, 10, 0, 20, 10);
    AddBeat(list, 0, 2.0f, 50, 0, 55, 10);  // same start as the first: goes before it
    AddBeat(list, 0, 1.0f, 90, 0, 99, 9);
    ASSERT_EQ(list.count, 4);
    EXPECT_EQ(list.starts[0], 10);
    EXPECT_EQ(list.starts[1], 50);
    EXPECT_EQ(list.ends[1], 55);
    EXPECT_EQ(list.starts[2], 50);
    EXPECT_EQ(list.ends[2], 60);
    EXPECT_EQ(list.starts[3], 90);
}

TEST_F(WithReports, NanSlopeIsReportedAndKept) {
    NystagmusList list;
    // Both ends at one sample: the line through them has no slope.
    EXPECT_EQ(AddBeat(list, kHandDrawn, 0.0f, 40, 7, 40, 7), AddResult::AddedNan);
    ASSERT_EQ(list.count, 1);
    EXPECT_TRUE(std::isnan(list.slopes[0]));
    ASSERT_EQ(m_reports.Reports().size(), 1u);
    EXPECT_EQ(m_reports.Reports()[0].severity, 4);
    EXPECT_EQ(m_reports.Reports()[0].code, "SYS.NYS.SLP.NAN");
    EXPECT_EQ(m_reports.Reports()[0].text,
              "Erreur virgule flottante.\nLa pente d'un nystagmus vaut NAN.\n\nSYS.NYS.SLP.NAN");
}

TEST_F(WithReports, FullListDropsTheBeatAndReportsCritical) {
    NystagmusList list;
    for (int i = 0; i < NystagmusList::kCapacity; ++i)
        ASSERT_EQ(AddBeat(list, 0, 1.0f, 2 * i, 0, 2 * i + 1, 1), AddResult::Added);
    EXPECT_TRUE(m_reports.Reports().empty());
    EXPECT_EQ(AddBeat(list, 0, 1.0f, 0, 0, 5, 5), AddResult::Full);
    EXPECT_EQ(list.count, NystagmusList::kCapacity);
    EXPECT_EQ(list.ends[0], 1);  // the new beat would have gone first
    ASSERT_EQ(m_reports.Reports().size(), 1u);
    EXPECT_EQ(m_reports.Reports()[0].severity, 8);
    EXPECT_EQ(m_reports.Reports()[0].code, "SYS.NYS.OVR.000");
    EXPECT_EQ(m_reports.Reports()[0].text,
              "Capacité du tableau de nystagmus dépassée.\n\nSYS.NYS.OVR.000");
}

TEST(NewList, StartsEmptyAtUnitScales) {
    NystagmusList list;
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.amplitudeScale, 1000);
    EXPECT_EQ(list.timeScale, 1000);
}

TEST(Trunc, TowardZeroAndTheX86ValueOutOfRange) {
    EXPECT_EQ(TruncToInt(39.99f), 39);
    EXPECT_EQ(TruncToInt(-39.99f), -39);
    EXPECT_EQ(TruncToInt(std::numeric_limits<float>::quiet_NaN()), INT32_MIN);
    EXPECT_EQ(TruncToInt(3e9f), INT32_MIN);
    EXPECT_EQ(TruncToInt(-3e9f), INT32_MIN);
}

// FitSegment on a few exact lines: the points are taken along the direction from the origin.
struct FitCase {
    const char* name;
    std::vector<std::int16_t> samples;
    int origin, length, direction;
    float slope;
    int originValue, farIndex, farValue;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

const FitCase kFits[] = {
    {"RiseForward", {0, 2, 4, 6, 8, 10}, 0, 5, +1, 2.0f, 0, 5, 10},
    {"RiseBackwardFromTop", {0, 2, 4, 6, 8, 10}, 5, 5, -1, 2.0f, 10, 0, 0},
    {"FallForward", {9, 6, 3, 0}, 0, 3, +1, -3.0f, 9, 3, 0},
    {"PartOfASignal", {100, 100, 5, 7, 9, 100}, 2, 2, +1, 2.0f, 5, 4, 9},
};

class Fit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fit, StraightLines) {
    const FitCase& c = GetParam();
    const SegmentFit f = FitSegment(c.samples.data(), c.origin, c.length, c.direction);
    EXPECT_FLOAT_EQ(f.slope, c.slope);
    EXPECT_NEAR(std::fabs(f.r), 1.0f, 1e-6f);  // signed along k, not along time
    EXPECT_EQ(f.originIndex, c.origin);
    EXPECT_EQ(f.farIndex, c.farIndex);
    // Values are truncated: a fit a hair below the integer gives one less.
    EXPECT_NEAR(f.originValue, c.originValue, 1);
    EXPECT_NEAR(f.farValue, c.farValue, 1);
}

INSTANTIATE_TEST_SUITE_P(Lines, Fit, ::testing::ValuesIn(kFits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Fit, FlatSegmentHasNoCorrelation) {
    const std::int16_t flat[] = {7, 7, 7, 7, 7};
    const SegmentFit f = FitSegment(flat, 0, 4, +1);
    EXPECT_TRUE(std::isnan(f.r));
    EXPECT_EQ(f.slope, 0.0f);
    EXPECT_EQ(f.originValue, 7);
    EXPECT_EQ(f.farValue, 7);
}

// Sums in single precision: a long segment far from zero loses the low bits, and the fitted
// values show it. The figures are those of the single-precision arithmetic.
TEST(Fit, SinglePrecisionSums) {
    std::vector<std::int16_t> x(2001);
    for (int k = 0; k <= 2000; ++k) x[k] = static_cast<std::int16_t>(30000 - k);
    const SegmentFit f = FitSegment(x.data(), 0, 2000, +1);
    float sk = 0, sy = 0, skk = 0, syy = 0, sky = 0;
    for (int k = 0; k <= 2000; ++k) {
        const float fk = float(k), fy = float(x[k]);
        sk += fk, sy += fy, skk += fk * fk, syy += fy * fy, sky += fk * fy;
    }
    const float n = 2001.0f, mk = sk / n, my = sy / n;
    const float b = (sky / n - mk * my) / (skk / n - mk * mk);
    EXPECT_EQ(f.slope, b);
    EXPECT_EQ(f.originValue, TruncToInt(my - b * mk));
    // Double sums give -1 and 30000 to 1e-12; single ones are off by a thousandth, and the
    // correlation even exceeds 1 in magnitude.
    EXPECT_GT(std::fabs(f.slope + 1.0f), 1e-3f);
    EXPECT_EQ(f.originValue, 30001);
    EXPECT_GT(std::fabs(f.r), 1.0f);
}

}  // namespace
