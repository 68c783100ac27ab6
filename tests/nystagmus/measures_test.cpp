#include "nystagmus/measures.h"

#include "examination/zonelist.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace zel::nystagmus;

namespace {

NystagmusList ListOf(const std::vector<NystagmusBeat>& beats) {
    NystagmusList l;
    for (const NystagmusBeat& b : beats) {
        l.slopes[l.count] = b.slope;
        l.flags[l.count] = b.flags;
        l.starts[l.count] = b.start;
        l.startValues[l.count] = b.startValue;
        l.ends[l.count] = b.end;
        l.endValues[l.count] = b.endValue;
        ++l.count;
    }
    return l;
}

std::vector<std::uint32_t> FlagsOf(const NystagmusList& l) {
    return std::vector<std::uint32_t>(l.flags.begin(), l.flags.begin() + l.count);
}

// A zone list as the test files hold it.
struct Zones {
    std::int32_t count = 0;
    std::int32_t scale = 1000;
    std::array<std::int32_t, 30> start{};
    std::array<std::int32_t, 30> end{};
};

struct ZoneCase {
    const char* name;
    std::vector<std::pair<int, int>> zones;
    int scale;
    int beatStart, beatEnd;
    bool inZone;
};

void PrintTo(const ZoneCase& c, std::ostream* os) {
    *os << c.name;
}

const ZoneCase kZoneCases[] = {
    {"Inside", {{100, 300}}, 1000, 150, 200, true},
    {"BoundsIncluded", {{100, 300}}, 1000, 100, 300, true},
    {"EndBeyond", {{100, 300}}, 1000, 250, 301, false},
    {"StartBefore", {{100, 300}}, 1000, 99, 200, false},
    {"BoundsReversed", {{300, 100}}, 1000, 100, 300, true},
    {"AcrossTwoZones", {{100, 200}, {201, 300}}, 1000, 150, 250, false},
    {"SecondZone", {{100, 200}, {400, 600}}, 1000, 450, 500, true},
    {"DisplayScaleTwice", {{200, 600}}, 2000, 100, 300, true},  // zones at 2 units a sample
    {"DisplayScaleTwiceOut", {{200, 600}}, 2000, 100, 301, false},
    {"NoZone", {}, 1000, 100, 300, false},
};

class ZoneMarks : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(ZoneMarks, BothEndsInOneZone) {
    const ZoneCase& c = GetParam();
    Zones z;
    z.scale = c.scale;
    for (auto [a, b] : c.zones) z.start[z.count] = a, z.end[z.count++] = b;
    const Zones before = z;
    // The zone bit is recomputed: a stale one goes, the other bits stay.
    NystagmusList l = ListOf({{1.0f, kInZone | kRejected, c.beatStart, 0, c.beatEnd, 10}});
    MarkZoneBeats(l, ViewOf(z));
    EXPECT_EQ(l.flags[0], (c.inZone ? kInZone : 0u) | kRejected);
    EXPECT_EQ(z.start, before.start);  // the caller's zones keep their scale and values
    EXPECT_EQ(z.scale, before.scale);
}

INSTANTIATE_TEST_SUITE_P(Zones, ZoneMarks, ::testing::ValuesIn(kZoneCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct IsolatedCase {
    const char* name;
    std::vector<float> slopes;
    std::vector<std::uint32_t> flags;  // given
    std::vector<std::uint32_t> want;
};

void PrintTo(const IsolatedCase& c, std::ostream* os) {
    *os << c.name;
}

const IsolatedCase kIsolated[] = {
    {"FourAlternatingUntouched", {1, -1, 1, -1}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"FiveAlternatingInnerThree", {1, -1, 1, -1, 1}, {0, 0, 0, 0, 0}, {0, 8, 8, 8, 0}},
    {"HandDrawnNeverIsolated", {2, 2, -2, 2, 2}, {0, 0, 2, 0, 0}, {0, 0, 2, 0, 0}},
    {"OneOppositeBeat", {2, 2, -2, 2, 2}, {0, 0, 0, 0, 0}, {0, 0, 8, 0, 0}},
    {"ZeroSlopeIsPositive", {-2, -2, 0, -2, -2}, {0, 0, 0, 0, 0}, {0, 0, 8, 0, 0}},
    {"EndsNeverMarked", {-2, 2, 2, 2, -2}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
    {"OtherBitsKept", {2, 2, -2, 2, 2}, {0, 0, 5, 0, 0}, {0, 0, 13, 0, 0}},
};

class Isolated : public ::testing::TestWithParam<IsolatedCase> {};

TEST_P(Isolated, AgainstBothNeighbours) {
    const IsolatedCase& c = GetParam();
    std::vector<NystagmusBeat> beats;
    for (std::size_t i = 0; i < c.slopes.size(); ++i)
        beats.push_back({c.slopes[i], c.flags[i], int(i) * 100, 0, int(i) * 100 + 50, 20});
    NystagmusList l = ListOf(beats);
    MarkIsolatedBeats(l);
    EXPECT_EQ(FlagsOf(l), c.want);
}

INSTANTIATE_TEST_SUITE_P(Beats, Isolated, ::testing::ValuesIn(kIsolated),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Classify, WrongDirectionSparesExcludedAndZeroSlopes) {
    const std::vector<NystagmusBeat> beats{{2, 0, 0, 0, 10, 20},
                                           {-2, 0, 20, 0, 30, -20},
                                           {0, 0, 40, 5, 50, 5},
                                           {-2, 8, 60, 0, 70, -20}};
    NystagmusList l = ListOf(beats);
    MarkWrongDirection(l, +1);
    EXPECT_EQ(FlagsOf(l), (std::vector<std::uint32_t>{0, 16, 0, 8}));
    l = ListOf(beats);
    MarkWrongDirection(l, -1);
    EXPECT_EQ(FlagsOf(l), (std::vector<std::uint32_t>{16, 0, 0, 8}));
}

TEST(Classify, ExcludeBeforeLooksAtStarts) {
    NystagmusList l =
        ListOf({{2, 0, 90, 0, 120, 60}, {2, 0, 100, 0, 130, 60}, {2, 1, 99, 0, 99, 0}});
    ExcludeBefore(l, 100);
    EXPECT_EQ(FlagsOf(l), (std::vector<std::uint32_t>{8, 0, 9}));
}

TEST(Toggle, RejectsAndRestoresADetectedBeat) {
    NystagmusList l = ListOf({{2, 0, 100, 10, 150, 110}, {-2, 0, 200, 300, 250, 200}});
    EXPECT_EQ(ToggleBeatAt(l, 225, 300), 1);  // bounds included, values in either order
    EXPECT_EQ(l.flags[1], static_cast<std::uint32_t>(kRejected));
    EXPECT_EQ(ToggleBeatAt(l, 200, 250), 1);
    EXPECT_EQ(l.flags[1], 0u);
    EXPECT_EQ(ToggleBeatAt(l, 160, 50), -1);  // between the beats
    EXPECT_EQ(ToggleBeatAt(l, 120, 5), -1);   // in the span, below the values
    EXPECT_EQ(l.count, 2);
}

TEST(Toggle, RemovesAHandDrawnBeatKeepingTheOrder) {
    NystagmusList l = ListOf({{2, 0, 100, 0, 150, 100},
                              {1, kHandDrawn, 140, 0, 300, 160},
                              {2, 0, 200, 0, 250, 100},
                              {2, 0, 400, 0, 450, 100}});
    // Position 145 lies in the first two beats: only the first in list order is affected.
    EXPECT_EQ(ToggleBeatAt(l, 145, 50), 0);
    EXPECT_EQ(l.count, 4);
    EXPECT_EQ(ToggleBeatAt(l, 280, 150), 1);
    ASSERT_EQ(l.count, 3);
    EXPECT_EQ(l.starts[0], 100);
    EXPECT_EQ(l.starts[1], 200);
    EXPECT_EQ(l.starts[2], 400);
    EXPECT_EQ(FlagsOf(l), (std::vector<std::uint32_t>{4, 0, 0}));
}

TEST(ZoneMarksOf, TheExaminationZoneList) {
    zel::examination::ZoneList z;
    zel::examination::AddZone(z, 300, 100);
    NystagmusList l = ListOf({{1.0f, 0, 100, 0, 300, 10}, {1.0f, 0, 250, 0, 301, 10}});
    MarkZoneBeats(l, ViewOf(z));
    EXPECT_EQ(FlagsOf(l), (std::vector<std::uint32_t>{1, 0}));
    z.count = 99;  // damaged: only the 30 slots are looked at
    MarkZoneBeats(l, ViewOf(z));
    EXPECT_EQ(FlagsOf(l), (std::vector<std::uint32_t>{1, 0}));
}

struct FrequencyCase {
    const char* name;
    std::vector<int> starts, ends;
    int unit;
    float want;
};

void PrintTo(const FrequencyCase& c, std::ostream* os) {
    *os << c.name;
}

// Beats starting every `step` samples, each ending `gap` samples before the next start.
FrequencyCase Regular(const char* name, int count, int step, int gap, int unit, float want) {
    FrequencyCase c{name, {}, {}, unit, want};
    for (int i = 0; i < count; ++i)
        c.starts.push_back(i * step), c.ends.push_back(i * step + step - gap);
    return c;
}

const FrequencyCase kFrequencies[] = {
    Regular("EveryHundredPerThirtySeconds", 10, 100, 10, 30, 15.0f),
    Regular("EveryHundredPerSecond", 10, 100, 10, 1, 0.5f),
    Regular("GapOfTwentyStillCounts", 4, 100, 20, 30, 15.0f),
    Regular("GapOfTwentyOneCountsNot", 10, 100, 21, 30, 0.0f),
    Regular("TwoBeats", 2, 100, 10, 30, 0.0f),
    Regular("ThreeBeatsTwoIntervals", 3, 100, 10, 30, 0.0f),
    // The 150-sample interval across the pause would pull the mean towards it.
    {"PauseRemovesOneInterval",
     {0, 100, 200, 300, 450, 550, 650},
     {90, 190, 290, 380, 540, 640, 740},
     30,
     15.0f},
    // m = 120: the outlier 300 is in no range; the nine 100s count three times each.
    {"OutlierOutsideEveryRange",
     {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1200},
     {95, 195, 295, 395, 495, 595, 695, 795, 895, 1195, 1295},
     30,
     15.0f},
    // Intervals of 1000 samples and more share the last bin and still count near the mean.
    {"LongIntervals", {0, 1200, 2400, 3600}, {1190, 2390, 3590, 4790}, 30, 1.25f},
    // No interval lies in any range: no mean, no frequency.
    {"NoTermInTheMean", {0, 1001, 2002, 102002}, {996, 1997, 101997, 102100}, 30, 0.0f},
    {"SameStarts", {10, 10, 10, 10}, {10, 10, 10, 10}, 30, 0.0f},
};

class Frequency : public ::testing::TestWithParam<FrequencyCase> {};

TEST_P(Frequency, WeightedMeanInterval) {
    const FrequencyCase& c = GetParam();
    EXPECT_FLOAT_EQ(
        EstimateBeatFrequency(c.starts.data(), c.ends.data(), int(c.starts.size()), c.unit),
        c.want);
}

INSTANTIATE_TEST_SUITE_P(Beats, Frequency, ::testing::ValuesIn(kFrequencies),
                         [](const auto& info) { return std::string(info.param.name); });

// Beats of slope 2 (0.5 for the last) and amplitude 40 every 100 samples, each ending 10
// before the next.
NystagmusList WindowList(std::uint32_t extraFlags, int count = 6) {
    std::vector<NystagmusBeat> beats;
    for (int i = 0; i < count; ++i)
        beats.push_back({i + 1 == count ? 0.5f : 2.0f, kInZone | (i == 2 ? extraFlags : 0u),
                         100 * i, 0, 100 * i + 90, 40});
    return ListOf(beats);
}

struct WindowCase {
    const char* name;
    std::uint32_t flagOfBeat2;  // kInZone: beat 2 out of the zones
    std::int32_t from, to;
    std::int32_t beats;
    double velocity, amplitude;
    float frequency;
};

const WindowCase kWindows[] = {
    {"BoundsIncluded", 0, 100, 400, 4, 100.0, 40.0, 15.0f},
    {"StartsOnlyCount", 0, 150, 450, 3, 100.0, 40.0, 0.0f},  // beat 1 ends in, starts out
    {"OutOfZone", kInZone, 0, 500, 5, 85.0, 40.0, 15.0f},    // the gap over beat 2 is no interval
    {"Rejected", kRejected, 0, 300, 3, 100.0, 40.0, 0.0f},
    {"WrongDirection", kWrongDirection, 0, 200, 2, 100.0, 40.0, 0.0f},
    {"HandDrawnCounts", kHandDrawn, 0, 300, 4, 100.0, 40.0, 15.0f},
    {"Empty", 0, 1000, 2000, 0, 0.0, 0.0, 0.0f},
};

class Window : public ::testing::TestWithParam<WindowCase> {};

TEST_P(Window, CountsTheValidBeatsStartingInIt) {
    const WindowCase& c = GetParam();
    NystagmusList l = WindowList(0);
    if (c.flagOfBeat2 == kInZone)
        l.flags[2] &= ~std::uint32_t{kInZone};
    else
        l.flags[2] |= c.flagOfBeat2;
    const WindowMeasures m = MeasureWindow(l, c.from, c.to, 1.0f, 30);
    EXPECT_EQ(m.beats, c.beats);
    EXPECT_DOUBLE_EQ(m.velocity, c.velocity);
    EXPECT_DOUBLE_EQ(m.amplitude, c.amplitude);
    EXPECT_FLOAT_EQ(m.frequency, c.frequency);
}

INSTANTIATE_TEST_SUITE_P(Beats, Window, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Window, ExclusionsAreTheCallersChoice) {
    NystagmusList l = WindowList(kWrongDirection);
    EXPECT_EQ(MeasureWindow(l, 0, 500, 1.0f, 30).beats, 5);
    EXPECT_EQ(MeasureWindow(l, 0, 500, 1.0f, 30, kRejected | kExcluded).beats, 6);
}

TEST(Units, VelocityAmplitudeTime) {
    EXPECT_DOUBLE_EQ(SlowPhaseVelocity(2.0f, 0.1), 10.0);  // degrees per second
    EXPECT_DOUBLE_EQ(BeatAmplitude(40, 0, 0.1), 4.0);      // degrees
    EXPECT_DOUBLE_EQ(BeatAmplitude(0, 40, 0.1), 4.0);
    EXPECT_DOUBLE_EQ(SampleSeconds(1500), 30.0);
}

}  // namespace
