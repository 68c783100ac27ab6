#include "nystagmus/detect.h"

#include "nystagmus/reports.h"
#include "nystagmus/signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace zel::nystagmus;
using zel::nystagmus::testing::Mirrored;
using zel::nystagmus::testing::Ramp;
using zel::nystagmus::testing::RiseByTwo;
using zel::nystagmus::testing::SawTooth;
using zel::nystagmus::testing::Tooth;
using zel::nystagmus::testing::WithReports;
using Signal = std::vector<std::int16_t>;
using Span = std::pair<int, int>;

namespace {

// The slow phases of the full teeth of SawTooth(tooth, teeth).
std::vector<Span> TeethSpans(const Tooth& tooth, int teeth, int first = 0) {
    const int f = static_cast<int>(tooth.fast.size()), s = static_cast<int>(tooth.slow.size());
    const int lead = std::min(s, 10);
    std::vector<Span> out;
    for (int t = first; t < teeth; ++t)
        out.push_back({lead + f + t * (f + s), lead + f + t * (f + s) + s});
    return out;
}

// The least-squares line through samples[start..end], in double precision: the detector's
// single-precision fit must agree to within its rounding.
void ExpectFitsLine(const Signal& x, const NystagmusBeat& b) {
    double sk = 0, sy = 0, skk = 0, sky = 0;
    const int n = b.end - b.start + 1;
    for (int k = 0; k < n; ++k) {
        const double y = x[b.start + k];
        sk += k, sy += y, skk += double(k) * k, sky += k * y;
    }
    const double slope = (n * sky - sk * sy) / (n * skk - sk * sk);
    const double at0 = (sy - slope * sk) / n;
    EXPECT_NEAR(b.slope, slope, 1e-4) << "beat at " << b.start;
    EXPECT_NEAR(b.startValue, at0, 1.0) << "beat at " << b.start;
    EXPECT_NEAR(b.endValue, at0 + slope * (n - 1), 1.0) << "beat at " << b.start;
    EXPECT_EQ(b.flags, 0u);
}

struct DetectCase {
    const char* name;
    Signal signal;
    std::function<void(ToleranceSettings&)> tune;
    std::vector<Span> beats;
};

void PrintTo(const DetectCase& c, std::ostream* os) {
    *os << c.name;
}

const Tooth kKinked{{2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {-13, -13, -14}};
const Tooth kCounterStep{{2, 2, 2, 2, 2, 2, 2, 2, 2, -1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
                         {-12, -12, -13}};
const Tooth kFlatTop{{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0}, {-13, -13, -12}};

Signal FirstSamples(Signal x, std::size_t n) {
    x.resize(n);
    return x;
}

auto Defaults = [](ToleranceSettings&) {};

std::vector<Span> FusionOffSaw() {
    std::vector<Span> v{{0, 10}};
    for (Span s : TeethSpans(RiseByTwo(), 4)) v.push_back(s);
    v.push_back({10 + 4 * 23 + 3, 10 + 4 * 23 + 3 + 10});  // the tail: found by one pass only
    return v;
}

std::vector<Span> FlatTopSpans(bool withTail) {
    std::vector<Span> v;
    for (Span s : TeethSpans(kFlatTop, 4)) v.push_back({s.first, s.second - 1});
    if (withTail) v.push_back({10 + 4 * 23 + 3, 10 + 4 * 23 + 3 + 10});
    return v;
}

const DetectCase kCases[] = {
    {"SawRisesByTwo", SawTooth(RiseByTwo(), 4), Defaults, TeethSpans(RiseByTwo(), 4)},
    {"SawFallsByTwo", Mirrored(SawTooth(RiseByTwo(), 4)), Defaults, TeethSpans(RiseByTwo(), 4)},
    {"SawAtAnOffset", SawTooth(RiseByTwo(), 4, 1000), Defaults, TeethSpans(RiseByTwo(), 4)},
    {"HalfUnitTwelveSamples", SawTooth({Ramp(12, 6), Ramp(3, -6)}, 4), Defaults, {}},
    {"HalfUnitFortySamplesTruncatesToZero",
     SawTooth({Ramp(40, 20), Ramp(3, -20)}, 4),
     [](ToleranceSettings& s) { s.tolerance = 20; },
     {}},
    {"OneAndAHalfFortySamples", SawTooth({Ramp(40, 60), Ramp(3, -60)}, 4),
     [](ToleranceSettings& s) { s.tolerance = 20; }, TeethSpans({Ramp(40, 60), Ramp(3, -60)}, 4)},
    {"AmplitudeEight", SawTooth({Ramp(4, 8), {-4, -4}}, 4), Defaults, {}},
    // Short teeth: the first and the last are too near the ends for one of the passes.
    {"AmplitudeTen", SawTooth({Ramp(5, 10), {-5, -5}}, 6), Defaults,
     TeethSpans({Ramp(5, 10), {-5, -5}}, 5, 1)},
    {"FastPhaseForty", SawTooth({Ramp(100, 200), Ramp(40, -200)}, 3), Defaults,
     TeethSpans({Ramp(100, 200), Ramp(40, -200)}, 3)},
    {"FastPhaseFortyOne", SawTooth({Ramp(100, 200), Ramp(41, -200)}, 3), Defaults, {}},
    {"FusionOffKeepsSinglePassBeats", SawTooth(RiseByTwo(), 4),
     [](ToleranceSettings& s) { s.fusion = 0; }, FusionOffSaw()},
    {"FlatTopsAllowed", SawTooth(kFlatTop, 4), Defaults, FlatTopSpans(false)},
    {"FlatTopsRefused", SawTooth(kFlatTop, 4), [](ToleranceSettings& s) { s.flatTops = 0; }, {}},
    {"FlatTopsRefusedFusionOff", SawTooth(kFlatTop, 4),
     [](ToleranceSettings& s) { s.flatTops = 0, s.fusion = 0; }, FlatTopSpans(true)},
    {"CounterStepTolerated", SawTooth(kCounterStep, 4), Defaults, TeethSpans(kCounterStep, 4)},
    {"CounterStepToleranceZero",
     SawTooth(kCounterStep, 4),
     [](ToleranceSettings& s) { s.tolerance = 0; },
     {}},
    {"KinkedLinearity97", SawTooth(kKinked, 4), Defaults, TeethSpans(kKinked, 4)},
    {"KinkedLinearity100",
     SawTooth(kKinked, 4),
     [](ToleranceSettings& s) { s.linearity = 1.0f; },
     {}},
    {"PerfectLineLinearity100",
     SawTooth(RiseByTwo(), 4),
     [](ToleranceSettings& s) { s.linearity = 1.0f; },
     {}},
    // At this offset the single-precision correlation of a perfect line rounds above 1, so a
    // threshold of 1.00 lets it through.
    {"PerfectLineAt20Linearity100", SawTooth(RiseByTwo(), 4, 20),
     [](ToleranceSettings& s) { s.linearity = 1.0f; }, TeethSpans(RiseByTwo(), 4)},
    {"KinkedLinearity100ExtraLinearity", SawTooth(kKinked, 4),
     [](ToleranceSettings& s) { s.linearity = 1.0f, s.extraLinearity = 1; },
     TeethSpans(kKinked, 4)},
    {"DistinctSlopesSaw", SawTooth(RiseByTwo(), 4),
     [](ToleranceSettings& s) { s.distinctSlopes = 1; }, TeethSpans(RiseByTwo(), 4)},
    {"DistinctSlopesTriangle",
     SawTooth({Ramp(20, 40), Ramp(20, -40)}, 3),
     [](ToleranceSettings& s) { s.distinctSlopes = 1, s.fusion = 0; },
     {}},
    {"PointedTopsSaw", SawTooth(RiseByTwo(), 4), [](ToleranceSettings& s) { s.pointedTops = 1; },
     TeethSpans(RiseByTwo(), 4)},
    {"SixteenSamples",
     FirstSamples(SawTooth(RiseByTwo(), 4), 16),
     [](ToleranceSettings& s) { s.fusion = 0; },
     {}},
};

class Detect : public WithReports, public ::testing::WithParamInterface<DetectCase> {};

TEST_P(Detect, FindsTheSlowPhases) {
    const DetectCase& c = GetParam();
    ToleranceSettings s;
    c.tune(s);
    NystagmusList list;
    list.count = 7;  // detection starts from an empty list
    DetectNystagmus(c.signal.data(), static_cast<int>(c.signal.size()), list, s);
    ASSERT_EQ(list.count, static_cast<int>(c.beats.size()));
    for (int i = 0; i < list.count; ++i) {
        EXPECT_EQ(list.starts[i], c.beats[i].first) << i;
        EXPECT_EQ(list.ends[i], c.beats[i].second) << i;
        ExpectFitsLine(c.signal, list.Beat(i));
    }
    EXPECT_TRUE(m_reports.Reports().empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, Detect, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WithReports, SawToothOfTwoGivesExactEnds) {
    for (int sign : {+1, -1}) {
        Signal x = SawTooth(RiseByTwo(), 4);
        if (sign < 0) x = Mirrored(x);
        NystagmusList list;
        DetectNystagmus(x.data(), static_cast<int>(x.size()), list, ToleranceSettings{});
        ASSERT_EQ(list.count, 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(list.slopes[i], 2.0f * sign);
            EXPECT_EQ(list.startValues[i], 0);
            EXPECT_EQ(list.endValues[i], 40 * sign);
        }
    }
}

// Equal slopes on both sides of every turning point: the forward side is the slow phase, so the
// maxima give the falls and the minima the rises, and the two passes never agree.
TEST_F(WithReports, SymmetricTriangleTakesTheForwardSide) {
    const Signal x = SawTooth({Ramp(20, 40), Ramp(20, -40)}, 3);
    ToleranceSettings s;
    s.fusion = 0;
    NystagmusList list;
    DetectNystagmus(x.data(), static_cast<int>(x.size()), list, s);
    // Interior turning points: maxima at 10 + 40 t, minima at 30 + 40 t.
    for (int p = 30; p + 20 < static_cast<int>(x.size()) - 10; p += 20) {
        int found = 0;
        for (int i = 0; i < list.count; ++i) {
            if (list.starts[i] != p) continue;
            ++found;
            EXPECT_EQ(list.ends[i], p + 20);
            const bool maximum = (p - 10) % 40 == 0;
            EXPECT_FLOAT_EQ(list.slopes[i], maximum ? -2.0f : 2.0f) << p;
        }
        EXPECT_EQ(found, 1) << p;
    }
    s.fusion = 1;
    DetectNystagmus(x.data(), static_cast<int>(x.size()), list, s);
    EXPECT_EQ(list.count, 0);
}

TEST_F(WithReports, UsesTheProcessSettings) {
    const Signal x = SawTooth(RiseByTwo(), 4);
    NystagmusList list;
    CurrentToleranceSettings().fusion = 0;
    DetectNystagmus(x.data(), static_cast<int>(x.size()), list);
    EXPECT_EQ(list.count, 6);
    CurrentToleranceSettings().fusion = 1;
    DetectNystagmus(x.data(), static_cast<int>(x.size()), list);
    EXPECT_EQ(list.count, 4);
}

TEST_F(WithReports, DifferencesBeyondSixteenBitsCountAsZero) {
    // A spike of +39960 then -39960 units: neither difference fits 16 bits, both count as 0,
    // so the spike is a flat stretch of the lead and the teeth come out as without it.
    const Signal plain = SawTooth(RiseByTwo(), 4, -20000);
    Signal spiked = plain;
    spiked.insert(spiked.begin() + 5, std::int16_t{20000});
    NystagmusList a, b;
    DetectNystagmus(plain.data(), static_cast<int>(plain.size()), a, ToleranceSettings{});
    DetectNystagmus(spiked.data(), static_cast<int>(spiked.size()), b, ToleranceSettings{});
    ASSERT_EQ(a.count, 4);
    ASSERT_EQ(b.count, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b.starts[i], a.starts[i] + 1);
        EXPECT_EQ(b.startValues[i], a.startValues[i]);
        EXPECT_EQ(b.slopes[i], a.slopes[i]);
    }
}

TEST_F(WithReports, RunsReachingTheEndsOfTheSignalStayInside) {
    // The slow phase of the last beat runs to the last sample: the forward run must stop there.
    Signal x(40, 0);
    for (int i = 0; i < 20; ++i) x[i] = static_cast<std::int16_t>(60 - 3 * i);     // falls to the
    for (int i = 20; i < 40; ++i) x[i] = static_cast<std::int16_t>(2 * (i - 20));  // minimum 20
    ToleranceSettings s;
    s.fusion = 0;
    NystagmusList list;
    DetectNystagmus(x.data(), 40, list, s);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.starts[0], 20);
    EXPECT_EQ(list.ends[0], 39);
    EXPECT_FLOAT_EQ(list.slopes[0], 2.0f);
}

// Both pass lists fill up at 1024 beats; the maxima pass spends one on the lead, which the
// minima pass never sees, so 1023 beats are confirmed. One report for the whole call.
TEST_F(WithReports, OverflowIsReportedOnceAndThePassesStopAtCapacity) {
    const Signal x = SawTooth(RiseByTwo(), 1100);
    NystagmusList list;
    DetectNystagmus(x.data(), static_cast<int>(x.size()), list, ToleranceSettings{});
    EXPECT_EQ(list.count, NystagmusList::kCapacity - 1);
    ASSERT_EQ(m_reports.Reports().size(), 1u);
    EXPECT_EQ(m_reports.Reports()[0].severity, 8);
    EXPECT_EQ(m_reports.Reports()[0].code, "SYS.NYS.OVR.000");
    EXPECT_EQ(list.starts[NystagmusList::kCapacity - 2], 13 + 23 * (NystagmusList::kCapacity - 2));
}

struct MatchCase {
    const char* name;
    NystagmusBeat a, b;
    bool match;
};

void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << c.name;
}

const MatchCase kMatchCases[] = {
    {"Same", {2, 0, 10, 0, 30, 40}, {2, 0, 10, 0, 30, 40}, true},
    {"Shifted", {2, 0, 10, 0, 30, 40}, {2, 0, 12, 4, 32, 44}, true},
    {"Disjoint", {2, 0, 10, 0, 30, 40}, {2, 0, 31, 0, 51, 40}, false},
    {"PointBeatHasNoInside", {0, 0, 20, 20, 20, 20}, {2, 0, 10, 0, 30, 40}, false},
    // Centre x = 20 equals the other's right edge: outside.
    {"RightEdgeExcluded", {2, 0, 10, 0, 30, 40}, {2, 0, 0, 10, 20, 30}, false},
    // Negative values: (-41 + -1) >> 1 = -21, inside [-41, -1).
    {"NegativeValuesShiftDown", {-2, 0, 10, -1, 30, -41}, {-2, 0, 10, -1, 30, -41}, true},
    // Centre y of a flat-bottomed box: (-1 + 0) >> 1 = -1 is inside [-1, 0); division would
    // give 0 and miss it.
    {"ArithmeticShiftNotDivision", {1, 0, 0, -1, 10, 0}, {1, 0, 0, -1, 10, 0}, true},
};

class Match : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Match, CentresInsideEachOther) {
    EXPECT_EQ(BeatsMatch(GetParam().a, GetParam().b), GetParam().match);
    EXPECT_EQ(BeatsMatch(GetParam().b, GetParam().a), GetParam().match);
}

INSTANTIATE_TEST_SUITE_P(Boxes, Match, ::testing::ValuesIn(kMatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
