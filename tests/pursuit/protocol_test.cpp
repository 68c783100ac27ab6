#include "pursuit/protocol.h"

#include "common/configured.h"
#include "core/config.h"

#include <gtest/gtest.h>

namespace zel::pursuit {
namespace {

using examination::EventRecord;
using examination::PursuitTest;

class PursuitDefaults : public testing::ConfiguredTest {};

TEST_F(PursuitDefaults, AnEmptySectionGivesHorizontalSine32DegreesAndTwoAndAHalfSeconds) {
    PursuitTest t;
    ApplyPursuitDefaults(t);
    EXPECT_EQ(t.block.orientation, examination::kOrientHorizontal);
    EXPECT_EQ(t.block.movement, examination::kSine);
    EXPECT_FLOAT_EQ(t.block.amplitude, 32.0f);
    EXPECT_FLOAT_EQ(t.block.period, 2.5f);
    EXPECT_EQ(InitPursuitArguments(t.block), (InitPursuitArgs{250, 3200, 2, 0}));
}

struct KeysCase {
    const char* orient;
    const char* type;
    const char* amp;
    const char* per;
    InitPursuitArgs expected;
};

class PursuitKeys : public testing::ConfiguredTest,
                    public ::testing::WithParamInterface<KeysCase> {};

TEST_P(PursuitKeys, ReachInitPursuit) {
    const KeysCase& c = GetParam();
    const std::string cfg = core::ConfigPath(core::kMainConfigFile);
    core::WriteStringKey("PURSUIT", "default_orient", c.orient, cfg);
    core::WriteStringKey("PURSUIT", "default_type", c.type, cfg);
    core::WriteStringKey("PURSUIT", "default_amp", c.amp, cfg);
    core::WriteStringKey("PURSUIT", "default_per", c.per, cfg);
    PursuitTest t;
    ApplyPursuitDefaults(t);
    EXPECT_EQ(InitPursuitArguments(t.block), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PursuitKeys,
    ::testing::Values(KeysCase{"ver", "saw", "16.5", "4", {400, 1650, 4, 1}},
                      KeysCase{"VER", "lin", " 24", "3.0", {300, 2400, 3, 1}},
                      KeysCase{"hor", "sin", "20", "1.33", {133, 2000, 2, 0}},
                      // Not numbers, unknown words: the defaults.
                      KeysCase{"diagonal", "square", "abc", "", {250, 3200, 2, 0}}));

TEST(TopSide, LeftInAnyCaseIsOneAnythingElseTwo) {
    EXPECT_EQ(ParseTopSide("left"), 1u);
    EXPECT_EQ(ParseTopSide("LEFT"), 1u);
    EXPECT_EQ(ParseTopSide("right"), 2u);
    EXPECT_EQ(ParseTopSide(""), 2u);
    EXPECT_EQ(ParseTopSide("lef"), 2u);
}

TEST(RecordedFactor, FollowsTheFlagsInTheirOrder) {
    examination::TestHeader h;
    h.factorLeftH = 1.0f;
    h.factorRightH = 2.0f;
    h.factorLeftV = 3.0f;
    h.factorRightV = 4.0f;
    using namespace examination;
    struct {
        std::uint32_t flags;
        float factor;
    } cases[] = {{kLeftEye | kHorizontal, 1.0f},
                 {kRightEye | kHorizontal, 2.0f},
                 {kLeftEye | kVertical, 3.0f},
                 {kRightEye | kVertical, 4.0f},
                 {kLeftEye | kRightEye | kHorizontal, 1.0f},
                 {kRightEye, 0.0f}};
    for (const auto& c : cases) {
        h.signalFlags = c.flags;
        EXPECT_EQ(RecordedFactor(h), c.factor) << c.flags;
    }
}

TEST(PursuitCurve, TwoAndAHalfSecondsAt32DegreesAndFactorTwoHundredths) {
    EXPECT_FLOAT_EQ(SamplesPerPeriod(2.5f, 50), 125.0f);
    const auto v = PursuitCurve(0.02f, 2.5f, 32.0f, 50, 2);
    ASSERT_EQ(v.size(), 250u);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[31], 789);
    EXPECT_EQ(v[62], 1599);
    EXPECT_EQ(v[63], 1599);
    EXPECT_EQ(v[125], 0);
    for (int x : v) {
        EXPECT_GE(x, 0);
        EXPECT_LE(x, 1600);
    }
}

TEST(PursuitCurve, SideOneStartsAtTheHighPoint) {
    const auto v = PursuitCurve(0.02f, 2.5f, 32.0f, 50, 1);
    ASSERT_EQ(v.size(), 250u);
    EXPECT_GE(v[0], 1599);
    EXPECT_LE(v[62], 1);
}

TEST(PursuitCurve, NoCurveWithoutAUsablePeriodOrFactor) {
    EXPECT_TRUE(PursuitCurve(0.0f, 2.5f, 32.0f, 50, 2).empty());
    EXPECT_TRUE(PursuitCurve(0.02f, 0.0f, 32.0f, 50, 2).empty());
    EXPECT_TRUE(PursuitCurve(0.02f, -1.0f, 32.0f, 50, 2).empty());
    EXPECT_TRUE(PursuitCurve(0.02f, 1e30f, 32.0f, 50, 2).empty());
    EXPECT_TRUE(PursuitCurve(std::numeric_limits<float>::quiet_NaN(), 2.5f, 32.0f, 50, 2).empty());
}

class FakeHost : public examination::EventHost {
public:
    std::int32_t StoredSamples() override { return stored; }
    std::int32_t FrameCount() override { return frame; }
    std::int32_t ReadTop() override { return top; }
    std::int32_t stored = 0, frame = 0, top = 0;
};

class FakeSink : public StimulusSink {
public:
    void ShowStimulus(bool on) override { shown = on; }
    void SetStimulus(std::int32_t v) override { values.push_back(v); }
    bool Storing() override { return storing; }
    bool shown = false, storing = false;
    std::vector<std::int32_t> values;
};

TEST(PursuitEventList, EachTopRestartsTheCurveAndIsStoredOnlyWhileStoring) {
    FakeHost host;
    FakeSink sink;
    PursuitEventList list(&host, sink);
    list.BuildPursuitCurve(0.02f, 2.5f, 32.0f, examination::kLinear, 50, 2);
    const auto curve = list.Curve();
    ASSERT_EQ(curve.size(), 250u);
    auto frame = [&](int top) {
        ++host.frame;
        host.top = top;
        list.OnFrame();
    };
    // Not held for the record command, but nothing is drawn before the first top.
    for (int i = 0; i < 5; ++i) frame(0);
    EXPECT_FALSE(sink.shown);
    EXPECT_TRUE(sink.values.empty());
    frame(1);  // before the record: the curve starts, no event
    EXPECT_TRUE(sink.shown);
    EXPECT_EQ(list.EventCount(), 0);
    for (int i = 0; i < 40; ++i) frame(0);
    ASSERT_EQ(sink.values.size(), 40u);
    EXPECT_EQ(sink.values[0], curve[0]);
    EXPECT_EQ(sink.values[31], curve[31]);
    sink.storing = true;
    host.stored = 17;
    frame(1);
    ASSERT_EQ(list.EventCount(), 1);
    EXPECT_EQ(list.Events()[0], (EventRecord{17, examination::kEventPursuitTop, 0}));
    sink.values.clear();
    for (int i = 0; i < 260; ++i) frame(0);
    ASSERT_EQ(sink.values.size(), 260u);
    EXPECT_EQ(sink.values[0], curve[0]);
    EXPECT_EQ(sink.values[251], curve[1]);  // two periods, then round again
}

TEST(PursuitEventList, WithoutACurveTheTopsAreStillStored) {
    FakeHost host;
    FakeSink sink;
    sink.storing = true;
    PursuitEventList list(&host, sink);
    list.BuildPursuitCurve(0.0f, 2.5f, 32.0f, examination::kSine, 50, 2);
    host.top = 1;
    host.frame = 1;
    list.OnFrame();
    host.top = 0;
    for (host.frame = 2; host.frame < 10; ++host.frame) list.OnFrame();
    EXPECT_EQ(list.EventCount(), 1);
    EXPECT_TRUE(sink.values.empty());
}

std::vector<EventRecord> Tops(std::initializer_list<int> at) {
    std::vector<EventRecord> v;
    for (int p : at) v.push_back({p, examination::kEventPursuitTop, 0});
    return v;
}

TEST(MeasureTops, FourTopsGiveTheirMeanIntervalAndTheFirstIndex) {
    const MeasuredTops m = MeasureTops(Tops({100, 225, 350, 475}), 2.0f, 50);
    EXPECT_FLOAT_EQ(m.period, 2.5f);
    EXPECT_EQ(m.firstTop, 100);
}

TEST(MeasureTops, NoTopKeepsTheTargetPeriodAndZero) {
    const MeasuredTops m = MeasureTops({}, 2.5f, 50);
    EXPECT_FLOAT_EQ(m.period, 2.5f);
    EXPECT_EQ(m.firstTop, 0);
}

TEST(MeasureTops, OneTopKeepsTheTargetPeriodAndItsIndex) {
    const MeasuredTops m = MeasureTops(Tops({42}), 3.0f, 50);
    EXPECT_FLOAT_EQ(m.period, 3.0f);
    EXPECT_EQ(m.firstTop, 42);
}

TEST(MeasureTops, UnevenIntervalsAreAveragedInSinglePrecision) {
    const MeasuredTops m = MeasureTops(Tops({10, 135, 262}), 2.5f, 50);
    EXPECT_FLOAT_EQ(m.period, 252.0f / 50.0f / 2.0f);
}

TEST(FinishPursuit, WritesTheMeasuredPeriodAndFirstTopIntoTheBlock) {
    PursuitTest t;
    t.block.period = 2.0f;
    examination::EventList list;
    for (const auto& e : Tops({100, 225, 350, 475})) list.AddEvent(e.position, e.type, e.value);
    FinishPursuit(t, list);
    EXPECT_FLOAT_EQ(t.block.measuredPeriod, 2.5f);
    EXPECT_EQ(t.block.firstTop, 100);
}

}  // namespace
}  // namespace zel::pursuit
