// The sequences of zelsaccade.cfg, their steps as the lists show them, and the event list that
// steps the target through a sequence and turns the stimulator's tops into target jumps.
#include "saccade/sequences.h"
#include "saccade/eventlist.h"

#include "common/configured.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zel::saccade {
namespace {

class Sequences : public zel::testing::ConfiguredTest {
protected:
    std::string File(const std::string& text) {
        m_dir.Write("zelsaccade.cfg", text);
        return m_dir.File("zelsaccade.cfg");
    }
};

TEST_F(Sequences, TheListStopsAtTheFirstMissingKey) {
    const std::string f = File("[LIST]\n0=Alternee\n1=Centre\n3=Lost\n");
    EXPECT_EQ(ReadSequenceNames(f), (std::vector<std::string>{"Alternee", "Centre"}));
}

TEST_F(Sequences, ANameTheBlockCannotHoldIsNotOffered) {
    const std::string f =
        File("[LIST]\n0=ABCDEFGHIJKLMNOPQRSTUVWXYZ0\n1=ABCDEFGHIJKLMNOPQRSTUVWXYZ01\n2=Ok\n");
    EXPECT_EQ(ReadSequenceNames(f),
              (std::vector<std::string>{"ABCDEFGHIJKLMNOPQRSTUVWXYZ0", "Ok"}));
}

TEST_F(Sequences, StepsInKeyOrderUpToTheFirstMissingKey) {
    const std::string f = File("[Alt]\n0=10, 20\n1=-10,20\n2= 5 15 extra\n4=1, 1\n");
    EXPECT_EQ(ReadSequenceSteps("Alt", f),
              (std::vector<SaccadeStep>{{10, 20}, {-10, 20}, {5, 15}}));
    EXPECT_TRUE(ReadSequenceSteps("Other", f).empty());
    // "touf" in any case reads as missing.
    EXPECT_TRUE(ReadSequenceSteps("T", File("[T]\n0=TOUF\n1=10, 20\n")).empty());
}

struct ParseCase {
    const char* value;
    SaccadeStep step;
};
class StepValues : public ::testing::TestWithParam<ParseCase> {};
TEST_P(StepValues, FirstTwoTokensAsLeadingIntegers) {
    EXPECT_EQ(ParseStep(GetParam().value), GetParam().step);
}
INSTANTIATE_TEST_SUITE_P(Values, StepValues,
                         ::testing::Values(ParseCase{"10, 15", {10, 15}},
                                           ParseCase{"-20,25", {-20, 25}},
                                           ParseCase{"  7 ,, 3", {7, 3}},
                                           ParseCase{"x, 12", {0, 12}}, ParseCase{"15", {15, 0}},
                                           ParseCase{"", {0, 0}}));

TEST(StepText, PositionInDegreesAndDurationInSeconds) {
    EXPECT_EQ(FormatStep({10, 15}), "[P :  10\xC2\xB0 ]  [D: 1.5 sec ]");
    EXPECT_EQ(FormatStep({-20, 25}), "[P :  -20\xC2\xB0 ]  [D: 2.5 sec ]");
}

// The recording thread's view: counts set by the test, the stimulator's calls kept.
class FakeLab : public examination::EventHost, public TargetDriver {
public:
    std::int32_t StoredSamples() override { return samples; }
    std::int32_t FrameCount() override { return frames; }
    std::int32_t ReadTop() override {
        const std::int32_t t = top;
        top = 0;
        return t;
    }
    void Saccade(std::int32_t current, std::int32_t next) override {
        calls.push_back({current, next, frames});
        top = 1;  // the stimulator tells the jump at the next read
    }
    void ShowTarget(std::int32_t units) override { shown.push_back(units); }
    struct Call {
        std::int32_t current, next, frame;
        friend bool operator==(const Call&, const Call&) = default;
    };
    std::int32_t samples = 0, frames = 0, top = 0;
    std::vector<Call> calls;
    std::vector<std::int32_t> shown;
};

class SaccadeList : public Sequences {
protected:
    // Runs frames first..last, one OnFrame each; samples are stored from `recordFrom` on.
    void Run(SaccadeEventList& list, int first, int last, int recordFrom = 1 << 30) {
        for (int f = first; f <= last; ++f) {
            m_lab.frames = f;
            if (f >= recordFrom) ++m_lab.samples;
            if (f == recordFrom) list.StartTopWatch();
            list.OnFrame();
        }
    }
    FakeLab m_lab;
};

TEST_F(SaccadeList, TwoStepsAlternateEveryHundredFramesUntilStop) {
    const std::string f = File("[LIST]\n0=Alt\n[Alt]\n0=10, 20\n1=-10, 20\n");
    SaccadeEventList list(&m_lab, &m_lab, "Alt", f);
    EXPECT_EQ(list.Load(), 0);
    ASSERT_EQ(list.StepCount(), 2);
    EXPECT_EQ(list.Step(1).value, 100);
    EXPECT_EQ(list.Step(1).type, examination::kEventSaccadeTop);
    list.Reset(0.5f);
    EXPECT_EQ(list.TopTarget(), 1);
    EXPECT_EQ(list.Flags(), std::uint32_t{examination::kFrameTarget});
    list.Start();
    Run(list, 1, 450);
    using C = FakeLab::Call;
    EXPECT_EQ(m_lab.calls,
              (std::vector<C>{
                  {10, -10, 0}, {-10, 10, 100}, {10, -10, 200}, {-10, 10, 300}, {10, -10, 400}}));
    // The target shown in tracker units: degrees over the factor.
    EXPECT_EQ(m_lab.shown, (std::vector<std::int32_t>{20, -20, 20, -20, 20}));
    // Not recording: no event.
    EXPECT_EQ(list.EventCount(), 0);
}

TEST_F(SaccadeList, FromTheRecordCommandEveryTopIsAJumpWithTheTargetReached) {
    const std::string f = File("[Alt]\n0=10, 20\n1=-10, 20\n");
    SaccadeEventList list(&m_lab, &m_lab, "Alt", f);
    list.Load();
    list.Reset(0.5f);
    list.Start();
    // Recording from frame 150 on: the jump of the live phase not read yet is told at the
    // first read (the target where the recording starts), then the jumps of frames 200 and
    // 300, each with the stored count of its frame.
    Run(list, 1, 320, 150);
    using examination::EventRecord;
    constexpr std::int32_t kTop = examination::kEventSaccadeTop;
    EXPECT_EQ(list.Events(),
              (std::vector<EventRecord>{{1, kTop, -10}, {51, kTop, 10}, {151, kTop, -10}}));
}

TEST_F(SaccadeList, AnEmptyOrMissingSequenceCommandsNothing) {
    const std::string f = File("[Alt]\n0=10, 0\n");
    SaccadeEventList none(&m_lab, &m_lab, "Missing", f);
    none.Load();
    none.Reset(1.0f);
    none.Start();
    Run(none, 1, 10);
    EXPECT_TRUE(m_lab.calls.empty());
    // A step of 0 tenths lasts one frame, so that the sequence goes on.
    SaccadeEventList zero(&m_lab, &m_lab, "Alt", f);
    zero.Load();
    EXPECT_EQ(zero.Step(0).value, 1);
}

TEST_F(SaccadeList, MarksStepNowOrJumpToOneOfTheFirstFourSteps) {
    const std::string f = File("[S]\n0=1, 20\n1=2, 20\n2=3, 20\n3=4, 20\n4=5, 20\n");
    SaccadeEventList list(&m_lab, &m_lab, "S", f);
    list.Load();
    list.Reset(1.0f);
    list.AddFlags(examination::kTakeMarks);
    list.Start();
    list.RequestMark(examination::kMarkSaccadeJump0 + 3);
    Run(list, 1, 1);
    list.RequestMark(examination::kMarkSaccadeStep);
    Run(list, 2, 2);
    ASSERT_EQ(m_lab.calls.size(), 3u);
    EXPECT_EQ(m_lab.calls[1].current, 4);
    EXPECT_EQ(m_lab.calls[2].current, 5);
    EXPECT_EQ(m_lab.calls[2].next, 1);  // after the last step, step 0
}

}  // namespace
}  // namespace zel::saccade
