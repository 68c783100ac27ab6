// One caloric irrigation recorded through the examination life cycle at fast pacing, as the
// workstation and zelmora-cli record it: the sequence's steps at their fields with their
// prompts on a loudspeaker that never holds the recording, the irrigator and fixation light of
// the VIRTUAL plug-in, the stop the sample limit posts, the pause cut at the save, the event and
// zone files, and lastdone.
#include "../examination/fixture.h"
#include "../examination/headlesshost.h"
#include "caloric/hooks.h"
#include "core/appstate.h"
#include "core/commandids.h"
#include "core/config.h"
#include "examination/eventfile.h"
#include "examination/zonefile.h"
#include "platform/audio.h"
#include "platform/sync.h"
#include "sim/control.h"
#include "sim/lab.h"
#include "sim/simulatedsource.h"
#include "video/acquisition.h"
#include "video/grabber.h"
#include "video/sources.h"
#include "video/tracker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace zel::caloric {
namespace {

// A loudspeaker whose device is busy or missing: every prompt is dropped at once, and where
// the recording stood when it was asked is kept.
class DroppingSpeaker : public platform::AudioPlayer {
public:
    void Play(std::string_view name) override {
        std::lock_guard lock(m_mutex);
        asked.emplace_back(std::string(name), video::Stream().frameCounter.load());
    }
    std::vector<std::pair<std::string, int>> Asked() {
        std::lock_guard lock(m_mutex);
        return asked;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<std::string, int>> asked;
};

class CaloricRecording : public examination::testing::ExaminationTest {
protected:
    void SetUp() override {
        ExaminationTest::SetUp();
        m_dir.Write("zelmora.cfg",
                    "[SYSTEM]\nsizebufferinpoint=1000\nglasses=on\n[SPOT]\nglasses=off\n"
                    "[GRABBER]\npacing=fast\nfastsleep=0\n"
                    "[CALORIC]\ndevice=VIRTUAL\ndefault_sequence=Court\nlastdone=1\nlastdone1=2\n"
                    "[DEVICEDLL]\ndir=" +
                        zel::testing::BinaryDir() + "/plugins\n");
        m_dir.Write("zelcaloric.cfg",
                    "[LIST]\n0=Court\n[Court]\nsound=on\n0=PAUSE,1\n1=IRRIG,2\n2=EYEOPEN,1\n"
                    "3=NORMAL,1\n[CourtCOMPUTE]\n0=NOCOMPUTE,1\n1=COMPUTE,3\n");
        core::ResetAppState();
        video::ResetDominoLibrary();
        video::ResetGrabber();
        video::ResetStream();
        video::ResetTrackerState();
        platform::ResetNamedEvents();
        sim::Lab().Reset();
        sim::Control().Reset();
        video::ResetFrameSources();
        sim::RegisterSimulatedSource();
        video::StartGrabberBoards();
    }
    void TearDown() override {
        video::StopGrabberBoards();
        video::ResetFrameSources();
        video::ResetDominoLibrary();
        video::ResetGrabber();
        sim::Lab().Reset();
        sim::Control().Reset();
        core::ResetAppState();
        ExaminationTest::TearDown();
    }

    examination::testing::HeadlessHost m_host;
};

TEST_F(CaloricRecording, OneIrrigationThroughTheLifeCycle) {
    DroppingSpeaker speaker;
    CaloricHooks hooks(&speaker);
    std::vector<std::uint32_t> prepared;
    hooks.prepareIrrigator = [&](const examination::CaloricBlock& b) {
        prepared.push_back(b.irrigation);
    };
    std::unique_ptr<examination::TestDescriptor> d =
        examination::NewTest(hooks, examination::MenuSelection{}, m_where);
    auto& test = static_cast<examination::CaloricTest&>(*d);
    // lastdone 1, lastdone1 2: the right cold irrigation at the cold temperature.
    EXPECT_EQ(test.block.irrigation, examination::kRightCold);
    EXPECT_EQ(test.block.temperature, 30u);
    test.header.signalFlags = examination::kRightEye | examination::kHorizontal;

    examination::ExaminationRun run(hooks, std::move(d));
    run.Start(m_host);
    EXPECT_EQ(prepared, (std::vector<std::uint32_t>{examination::kRightCold}));
    EXPECT_EQ(video::Stream().sampleLimit.load(), 250);  // 5 s of steps
    zel::testing::WaitFrames(5);
    run.Record();
    ASSERT_TRUE(m_host.WaitCommand());
    EXPECT_EQ(m_host.commands[0], core::kCmdCaloricStop);
    EXPECT_TRUE(sim::Control().Snapshot().irrigationStart >= 0.0);
    ASSERT_EQ(run.StopAndSave(m_host, examination::testing::kMonday12March2001Noon),
              examination::TestFileStatus::Ok);
    ASSERT_TRUE(run.Saved());

    // Every prompt was asked for at its step's field and none held the recording: the steps
    // lie exactly their durations apart.
    const auto asked = speaker.Asked();
    ASSERT_EQ(asked.size(), 5u);
    const char* const prompts[] = {"CAL_SND_PAUSE", "CAL_SND_IRRIG", "CAL_SND_FIX",
                                   "CAL_SND_END_FIX", "CAL_SND_FIN"};
    const int after[] = {0, 50, 150, 200, 250};
    for (std::size_t k = 0; k < asked.size(); ++k) {
        EXPECT_EQ(asked[k].first, prompts[k]);
        EXPECT_EQ(asked[k].second - asked[0].second, after[k]) << prompts[k];
    }

    auto listed = examination::ListTests(examination::TestType::Caloric, m_where);
    ASSERT_EQ(listed.size(), 1u);
    const auto& saved = static_cast<const examination::CaloricTest&>(*listed[0]);
    // The pause's 50 fields are cut: the irrigation starts the saved recording.
    EXPECT_EQ(saved.header.sampleCount, 200u);
    EXPECT_EQ(examination::FieldText(saved.block.sequence, sizeof saved.block.sequence), "court");
    examination::EventList events;
    ASSERT_TRUE(examination::ReadEventFile(events, m_where, ".CE", '0'));
    std::vector<std::pair<std::int32_t, std::int32_t>> got;
    for (const examination::EventRecord& e : events.Events()) got.emplace_back(e.position, e.type);
    // The end step's event and the save's, both at the end.
    EXPECT_EQ(got, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                       {0, 100}, {100, 103}, {150, 102}, {200, 104}, {200, 104}}));
    examination::ZoneList zones;
    examination::ReadZoneFile(zones, m_where, ".CZ", '0');
    ASSERT_EQ(zones.count, 1);
    EXPECT_EQ(zones.start[0], 50);
    EXPECT_EQ(zones.end[0], 200);
    EXPECT_EQ(core::ReadIntKey("CALORIC", "lastdone", -1, core::ConfigPath(core::kMainConfigFile)),
              2);
}

// A record command before the first field of an acquisition that follows another: the steps
// are timed from this acquisition's fields, not from the last one's count.
TEST_F(CaloricRecording, ARecordAtOnceAfterAnEarlierRecordingKeepsTheSteps) {
    CaloricHooks hooks;
    for (int k = 0; k < 2; ++k) {
        auto d = examination::NewTest(hooks, examination::MenuSelection{}, m_where);
        d->header.signalFlags = examination::kRightEye | examination::kHorizontal;
        examination::ExaminationRun run(hooks, std::move(d));
        m_host.commands.clear();
        run.Start(m_host);
        if (k == 0) zel::testing::WaitFrames(5);
        run.Record();
        ASSERT_TRUE(m_host.WaitCommand());
        ASSERT_EQ(run.StopAndSave(m_host), examination::TestFileStatus::Ok);
    }
    auto listed = examination::ListTests(examination::TestType::Caloric, m_where);
    ASSERT_EQ(listed.size(), 2u);
    for (const auto& t : listed) {
        SCOPED_TRACE(t->header.SuffixChar());
        // Storing begins with the first field while the pause was timed from the record: at
        // most a field or two of the pause are missing, never the irrigation.
        EXPECT_GE(t->header.sampleCount, 200u);
        EXPECT_LE(t->header.sampleCount, 203u);
        examination::EventList events;
        ASSERT_TRUE(examination::ReadEventFile(events, m_where, ".CE", t->header.SuffixChar()));
        ASSERT_GE(events.Events().size(), 2u);
        EXPECT_EQ(events.Events()[0].position, 0);
        EXPECT_EQ(events.Events()[1].position, 100);
    }
}

}  // namespace
}  // namespace zel::caloric
