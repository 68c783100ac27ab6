#include "fixture.h"

#include "core/config.h"
#include "display/graph.h"
#include "display/recording.h"
#include "examination/eventfile.h"
#include "examination/eventlist.h"
#include "platform/lebytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zel::examination {
namespace {

using testing::ExaminationTest;

// The acquisition and the stimulator as the per-frame step sees them.
class FakeHost : public EventHost {
public:
    std::int32_t StoredSamples() override { return samples; }
    std::int32_t FrameCount() override { return frames; }
    std::int32_t ReadTop() override {
        ++topReads;
        return top;
    }
    std::atomic<std::int32_t> samples{0}, frames{0}, top{0};
    int topReads = 0;
};

// Counts its operations; a note mark becomes an event at the current sample.
class CountingList : public EventList {
public:
    using EventList::EventList;
    void OnTop() override { ++tops; }
    void OnFrameTarget() override {
        ++steps;
        SetFrameTarget(FrameCountValue() + 1);
    }
    void OnMark(std::uint32_t mark) override {
        ++marks;
        if (mark == kMarkNote) AddEvent(SampleCount(), kEventNoteMark, 0);
    }
    bool WritesEmptyFile() const override { return keepsEmptyFile; }
    int tops = 0, steps = 0, marks = 0;
    bool keepsEmptyFile = true;
};

TEST(EventList, TheBaseDoesNothingAndLoadsNoSamples) {
    FakeHost host;
    EventList list(&host);
    list.SetFlags(kWatchTop | kFrameTarget | kTakeMarks);
    list.RequestMark(kMarkNote);
    host.samples = 12;
    list.OnFrame();
    EXPECT_EQ(list.Load(), 0);
    EXPECT_EQ(list.EventCount(), 0);
    EXPECT_EQ(list.SampleCount(), 12);
}

TEST(EventList, ANoteMarkPressedTwiceInOneFrameYieldsOneEvent) {
    FakeHost host;
    CountingList list(&host);
    list.SetFlags(kTakeMarks);
    list.RequestMark(kMarkNote);
    list.RequestMark(kMarkNote);
    host.samples = 340;
    list.OnFrame();
    list.OnFrame();
    EXPECT_EQ(list.marks, 1);
    EXPECT_EQ(list.Events(), (std::vector<EventRecord>{{340, kEventNoteMark, 0}}));
    EXPECT_EQ(list.PendingMarkValue(), 0u);
}

TEST(EventList, AListThatTakesNoMarksIgnoresThem) {
    FakeHost host;
    CountingList list(&host);
    list.RequestMark(kMarkNote);
    list.OnFrame();
    EXPECT_EQ(list.marks, 0);
}

TEST(EventList, AHeldListRecordsNothingAndRunsNoStepWhateverTheFrame) {
    FakeHost host;
    CountingList list(&host);
    list.SetFlags(kWatchTop | kFrameTarget | kTakeMarks | kHeld);
    list.SetFrameTarget(3);
    list.RequestMark(kMarkNote);
    for (int f = 0; f < 10; ++f) {
        host.frames = f;
        host.samples = f;
        list.OnFrame();
    }
    EXPECT_EQ(list.steps + list.tops + list.marks, 0);
    EXPECT_EQ(host.topReads, 0);
    EXPECT_EQ(list.EventCount(), 0);
    EXPECT_EQ(list.FrameCountValue(), 9);  // the counts are copied all the same

    list.Release();
    EXPECT_EQ(list.Flags(), kWatchTop | kFrameTarget | kTakeMarks);
    host.frames = 10;
    list.SetFrameTarget(10);
    list.OnFrame();
    EXPECT_EQ(list.steps, 1);
    EXPECT_EQ(list.marks, 1);
    EXPECT_EQ(list.tops, 1);  // top 0 equals the target 0
    list.MarkFinished();
    host.frames = 11;
    list.OnFrame();
    EXPECT_EQ(list.steps, 1);
}

// The recording thread wakes once per "ONEMOREFRAME", an auto-reset event: a wake that came
// late sees two frames at once, and the step of the frame it missed must still run.
TEST(EventList, AFrameTargetSkippedByALateWakeStillRunsItsStep) {
    FakeHost host;
    CountingList list(&host);
    list.SetFlags(kFrameTarget);
    list.SetFrameTarget(5);
    for (int f : {3, 4, 6}) {
        host.frames = f;
        list.OnFrame();
    }
    EXPECT_EQ(list.steps, 1);
    // The step set the next target one frame on (7): reached on time, it runs once more.
    host.frames = 7;
    list.OnFrame();
    EXPECT_EQ(list.steps, 2);
    // A target already behind the count is not run again.
    list.SetFrameTarget(2);
    host.frames = 9;
    list.OnFrame();
    EXPECT_EQ(list.steps, 2);
}

TEST(EventList, TheTopOperationRunsWhenTheTopEqualsItsTarget) {
    FakeHost host;
    CountingList list(&host);
    list.SetFlags(kWatchTop);
    list.SetTopTarget(5);
    for (int top : {1, 5, 3, 5}) {
        host.top = top;
        list.OnFrame();
    }
    EXPECT_EQ(list.tops, 2);
    EXPECT_EQ(list.LastTop(), 5);
    EXPECT_EQ(list.steps, 0);
}

TEST(EventList, TheHundredAndFirstEventOrStepIsRefused) {
    EventList list;
    for (int i = 0; i < kMaxEvents; ++i) ASSERT_TRUE(list.AddEvent(i, kEventPause, i));
    EXPECT_FALSE(list.AddEvent(100, kEventPause, 0));
    EXPECT_EQ(list.EventCount(), kMaxEvents);
    EXPECT_EQ(list.Events().back().position, 99);
    for (int i = 0; i < kMaxSteps; ++i) ASSERT_TRUE(list.AddStep({i, 0, 0}));
    EXPECT_FALSE(list.AddStep({100, 0, 0}));
    EXPECT_EQ(list.StepCount(), kMaxSteps);
    EXPECT_EQ(list.Step(kMaxSteps - 1).duration, 99);
}

// Marks and events from the user-interface thread while the recording thread steps.
TEST(EventList, MarksAndEventsFromTwoThreadsAreAllKept) {
    FakeHost host;
    CountingList list(&host);
    list.SetFlags(kTakeMarks);
    std::atomic<bool> done{false};
    std::thread recording([&] {
        while (!done.load()) {
            host.frames.fetch_add(1);
            list.OnFrame();
        }
        list.OnFrame();  // the last mark
    });
    for (int i = 0; i < 40; ++i) {
        list.AddEvent(i, kEventIrrigation, 0);
        list.RequestMark(kMarkNote);
        while (list.PendingMarkValue() != 0) std::this_thread::yield();
    }
    done = true;
    recording.join();
    EXPECT_EQ(list.marks, 40);
    EXPECT_EQ(list.EventCount(), 80);
}

class EventFiles : public ExaminationTest {
protected:
    static std::string Records(std::initializer_list<EventRecord> events) {
        return EncodeEvents(std::vector<EventRecord>(events));
    }
};

TEST_F(EventFiles, AreTheEventsTwelveBytesEachInOrder) {
    EventList list;
    list.AddEvent(0, kEventPause, 0);
    list.AddEvent(500, kEventIrrigation, 7);
    ASSERT_TRUE(WriteEventFile(list, m_where, ".CE", '0'));
    platform::LeWriter w;
    w.I32(0).I32(101).I32(0).I32(500).I32(100).I32(7);
    EXPECT_EQ(Bytes(".CE0"), w.Data());
}

TEST_F(EventFiles, AThirtySixByteFileReadsAsThreeEvents) {
    m_dir.Write(Name(".CE2"), Records({{0, 101, 0}, {500, 100, 0}, {2500, 102, 0}}) + "xyz");
    EventList list;
    list.AddEvent(9, 9, 9);
    ASSERT_TRUE(ReadEventFile(list, m_where, ".CE", '2'));
    EXPECT_EQ(list.Events(),
              (std::vector<EventRecord>{{0, 101, 0}, {500, 100, 0}, {2500, 102, 0}}));
    EXPECT_FALSE(ReadEventFile(list, m_where, ".CE", '3'));
    EXPECT_EQ(list.EventCount(), 0);
}

TEST_F(EventFiles, OnlyTheFirstHundredEventsAreRead) {
    std::vector<EventRecord> many;
    for (int i = 0; i < 130; ++i) many.push_back({i, 2, i});
    m_dir.Write(Name(".SE0"), EncodeEvents(many));
    EventList list;
    ASSERT_TRUE(ReadEventFile(list, m_where, ".SE", '0'));
    EXPECT_EQ(list.EventCount(), kMaxEvents);
    EXPECT_EQ(list.Events().back(), (EventRecord{99, 2, 99}));
}

TEST_F(EventFiles, AListWithoutEventsWritesNothingWhenItKeepsNoEmptyFile) {
    CountingList caloric;
    caloric.keepsEmptyFile = false;
    ASSERT_TRUE(WriteEventFile(caloric, m_where, ".CE", '0'));
    EXPECT_FALSE(Exists(".CE0"));
    CountingList saccade;
    ASSERT_TRUE(WriteEventFile(saccade, m_where, ".SE", '0'));
    EXPECT_TRUE(Exists(".SE0"));
    EXPECT_EQ(Bytes(".SE0"), "");
}

TEST_F(EventFiles, ThePendularFileCarriesTheChairCurve) {
    EventList list;
    list.AddEvent(0, kEventFixationOn, 0);
    list.AddEvent(300, kEventFixationOff, 0);
    list.AddEvent(600, kEventPendularEnd, 0);
    std::vector<std::int16_t> curve = {0, 0, 40, 41, 42, 43, 99, 99};
    const std::string path = m_dir.File(Name(".RE0"));
    ASSERT_TRUE(WritePendularEventFile(list, curve, 6, path));
    EXPECT_EQ(Bytes(".RE0").size(), 3 * 12 + 2 * 6u);

    EventList back;
    std::vector<std::int16_t> read(8, -1);
    ASSERT_TRUE(ReadPendularEventFile(back, read, 6, path));
    EXPECT_EQ(back.Events(), list.Events());
    EXPECT_EQ(read, (std::vector<std::int16_t>{40, 40, 40, 41, 42, 43, -1, -1}));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(EventFiles, APendularCurveOneSampleShortIsReportedAndStillLoads) {
    EventList list;
    list.AddEvent(0, kEventFixationOn, 0);
    list.AddEvent(4, kEventPendularEnd, 0);
    std::vector<std::int16_t> curve = {5, 6, 7, 8};
    const std::string path = m_dir.File(Name(".RE1"));
    ASSERT_TRUE(WritePendularEventFile(list, curve, 4, path));
    const std::string whole = Bytes(".RE1");
    m_dir.Write(Name(".RE1"), whole.substr(0, whole.size() - 2));

    EventList back;
    std::vector<std::int16_t> read(4, -1);
    ASSERT_TRUE(ReadPendularEventFile(back, read, 4, path));
    EXPECT_EQ(Reports(), std::vector<std::string>{"EVE.PEN.REA.000"});
    EXPECT_EQ(m_reports.Reports()[0].severity, core::kError);
    EXPECT_EQ(back.EventCount(), 2);
    EXPECT_EQ(read, (std::vector<std::int16_t>{7, 7, 7, -1}));

    // A curve longer than the buffer fills the buffer and no more.
    m_reports.Clear();
    std::vector<std::int16_t> small(2, -1);
    ASSERT_TRUE(ReadPendularEventFile(back, small, 4, path));
    EXPECT_EQ(small, (std::vector<std::int16_t>{7, 7}));
}

TEST_F(EventFiles, TheChairCurveNeedsItsBufferSize) {
    EXPECT_TRUE(CreateChairCurve().empty());
    EXPECT_EQ(Reports(), std::vector<std::string>{"EVE.PEN.SZB.000"});
    EXPECT_EQ(m_reports.Reports()[0].severity, core::kCritical);
    core::WriteStringKey("SYSTEM", "sizebufferinpoint", "7500",
                         core::ConfigPath(core::kMainConfigFile));
    EXPECT_EQ(CreateChairCurve().size(), 7500u);
}

struct Line {
    int x1, y1, x2, y2;
    display::Color color;
    friend bool operator==(const Line&, const Line&) = default;
};

std::vector<Line> Lines(const display::RecordingSurface& s) {
    std::vector<Line> out;
    for (const display::Primitive& p : s.OfKind(display::PrimitiveKind::Line))
        out.push_back(
            {p.logical[0].x, p.logical[0].y, p.logical[1].x, p.logical[1].y, p.pen.color});
    return out;
}

TEST(EventBands, EachEventDrawsItsBandToTheNextOne) {
    display::CreateSharedPens();
    EventList list;
    list.AddEvent(0, kEventPause, 0);
    list.AddEvent(500, kEventIrrigation, 0);
    list.AddEvent(2500, kEventNormal, 0);
    display::RecordingSurface surface(display::DeviceCaps{4000, 600, 96, 96});
    display::DeviceContext dc(&surface);
    const display::Pen before = dc.CurrentPen();
    DrawEventBands(list, dc, 40, 1000, CaloricBandPen);
    const display::Color white = display::kWhite, cyan = display::Rgb(0, 255, 255);
    EXPECT_EQ(Lines(surface), (std::vector<Line>{{0, 40, 500, 40, white},
                                                 {0, 41, 500, 41, white},
                                                 {500, 40, 2500, 40, cyan},
                                                 {500, 41, 2500, 41, cyan}}));
    EXPECT_EQ(dc.CurrentPen(), before);

    // The pendular bands are the fixation ones; positions follow the time scale.
    EventList pendular;
    pendular.AddEvent(100, kEventFixationOn, 0);
    pendular.AddEvent(300, kEventFixationOff, 0);
    pendular.AddEvent(700, kEventFixationOn, 0);
    surface.Clear();
    DrawEventBands(pendular, dc, 0, 500, PendularBandPen);
    const display::Color yellow = display::Rgb(255, 255, 0);
    EXPECT_EQ(Lines(surface),
              (std::vector<Line>{{50, 0, 150, 0, yellow}, {50, 1, 150, 1, yellow}}));
}

TEST(EventBands, CaloricPensByType) {
    display::CreateSharedPens();
    EXPECT_EQ(CaloricBandPen(kEventIrrigation)->color, display::Rgb(0, 255, 255));
    EXPECT_EQ(CaloricBandPen(kEventPause)->color, display::kWhite);
    EXPECT_EQ(CaloricBandPen(kEventEyesOpen)->color, display::Rgb(255, 255, 0));
    EXPECT_EQ(CaloricBandPen(kEventNoteMark)->color, display::Rgb(0, 255, 0));
    EXPECT_FALSE(PendularBandPen(kEventFixationOff));
}

}  // namespace
}  // namespace zel::examination
