// The caloric sequences file, the sequence as it runs frame by frame, the defaults of a new
// test and the caloric part of saving a recording.
#include "../examination/fixture.h"
#include "caloric/defaults.h"
#include "caloric/recording.h"
#include "caloric/sequence.h"
#include "caloric/sequencelist.h"
#include "caloric/testing/labfake.h"
#include "examination/eventfile.h"
#include "examination/zonefile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

namespace zel::caloric {
namespace {

using examination::EventRecord;
using ::testing::ElementsAre;
using testing::FakeLab;

class CaloricProtocol : public examination::testing::ExaminationTest {
protected:
    void Sequences(const std::string& text) { m_dir.Write("zelcaloric.cfg", text); }
    void Main(const std::string& text) { m_dir.Write("zelmora.cfg", text); }
    std::vector<std::string> Codes() const {
        std::vector<std::string> codes;
        for (const core::ErrorReport& r : m_reports.Reports()) codes.push_back(r.code);
        return codes;
    }

    FakeLab m_lab;
};

constexpr const char* kExample =
    "[LIST]\n0=Exemple\n1=Sans pause\n"
    "[Exemple]\nsound=on\n0=PAUSE, 10\n1=IRRIG,40\n2=NORMAL 120\n"
    "[Sans pause]\nsound=on\n0=IRRIG,40\n1=NORMAL,20\n"
    "[ExempleCOMPUTE]\n0=NOCOMPUTE,60\n1=COMPUTE,60\n";

TEST_F(CaloricProtocol, TheExampleSequenceRunsItsStepsAtTheirFrames) {
    Sequences(kExample);
    CaloricSequenceList list(&m_lab, m_lab, &m_lab, "Exemple");
    list.Start();
    EXPECT_EQ(list.Load(), 8500);
    EXPECT_TRUE(list.Flags() & examination::kHeld);

    m_lab.Frames(list, 50);  // held: nothing happens
    EXPECT_TRUE(m_lab.Take().empty());
    EXPECT_EQ(list.EventCount(), 0);

    list.Record();
    EXPECT_THAT(m_lab.Take(), ElementsAre("play CAL_SND_PAUSE"));
    EXPECT_EQ(m_lab.pen, kPenWhite);
    EXPECT_TRUE(m_lab.storing);

    m_lab.Frames(list, 499);
    EXPECT_TRUE(m_lab.Take().empty());
    m_lab.Frame(list);
    EXPECT_THAT(m_lab.Take(), ElementsAre("play CAL_SND_IRRIG", "irrigationon"));
    EXPECT_EQ(m_lab.pen, kPenCyan);
    EXPECT_EQ(list.KeptPrompt(), kPromptEndIrrigation);

    m_lab.Frames(list, 1999);
    EXPECT_TRUE(m_lab.Take().empty());
    m_lab.Frame(list);
    EXPECT_THAT(m_lab.Take(), ElementsAre("play CAL_SND_END_IRRIG", "irrigationoff"));
    EXPECT_EQ(m_lab.pen, kPenGreen);
    EXPECT_EQ(list.KeptPrompt(), "");

    m_lab.Frames(list, 5999);
    EXPECT_TRUE(m_lab.Take().empty());
    m_lab.Frame(list);
    EXPECT_THAT(m_lab.Take(), ElementsAre("play CAL_SND_FIN"));
    EXPECT_TRUE(list.Flags() & examination::kFinished);
    m_lab.Frames(list, 100);
    EXPECT_TRUE(m_lab.Take().empty());

    EXPECT_THAT(list.Events(), ElementsAre(EventRecord{0, 101, 0}, EventRecord{500, 100, 0},
                                           EventRecord{2500, 102, 0}, EventRecord{8500, 104, 0}));
    EXPECT_TRUE(m_reports.Reports().empty());
}

TEST_F(CaloricProtocol, TheExampleIsSavedWithoutItsPauseAndWithTheSequencesZones) {
    Sequences(kExample);
    CaloricSequenceList list(&m_lab, m_lab, &m_lab, "Exemple");
    list.Start();
    const std::int32_t limit = list.Load();
    list.Record();
    m_lab.Frames(list, limit);
    list.RequestMark(examination::kMarkNote);  // taken: the list is finished
    m_lab.Frame(list);

    std::vector<std::int16_t> h(limit), v(limit);
    std::iota(h.begin(), h.end(), 0);
    std::iota(v.begin(), v.end(), 100);
    examination::CaloricTest test(m_where);
    test.header.signalFlags = examination::kRightEye | examination::kHorizontal;
    test.block.irrigation = examination::kRightCold;
    examination::SetFieldText(test.block.sequence, sizeof test.block.sequence, "Exemple");
    const CaloricSaveResult r =
        SaveCaloricRecording(test, list, "Exemple", h, v, limit, std::nullopt, 1000000);
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(r.cut, 500);
    EXPECT_EQ(r.samples, 8000);
    EXPECT_EQ(test.header.sampleCount, 8000u);
    EXPECT_EQ(examination::FieldText(test.block.sequence, 28), "exemple");

    examination::CaloricTest read(m_where);
    ASSERT_EQ(examination::FindTestBySuffix(read, '0'), examination::TestFileStatus::Ok);
    examination::TraceData trace;
    ASSERT_TRUE(examination::LoadTrace(read, trace));
    EXPECT_EQ(trace.rightH.front(), 500);
    EXPECT_EQ(trace.rightV.back(), 100 + 8499);

    examination::EventList events;
    ASSERT_TRUE(examination::ReadEventFile(events, m_where, ".CE", '0'));
    EXPECT_THAT(events.Events(), ElementsAre(EventRecord{0, 100, 0}, EventRecord{2000, 102, 0},
                                             EventRecord{8000, 104, 0}, EventRecord{8000, 104, 0}));
    // Right horizontal: the right-eye and horizontal files.
    for (const char* ext : {".CZ", ".CW", ".CY"}) {
        examination::ZoneList zones;
        examination::ReadZoneFile(zones, m_where, ext, '0');
        ASSERT_EQ(zones.count, 1) << ext;
        EXPECT_EQ(zones.start[0], 3000);
        EXPECT_EQ(zones.end[0], 6000);
    }
    EXPECT_FALSE(Exists(".CV0"));
    EXPECT_FALSE(Exists(".CM0"));
    EXPECT_EQ(core::ReadIntKey("CALORIC", "lastdone", -1, core::ConfigPath("zelmora.cfg")), 2);
}

TEST_F(CaloricProtocol, ASequenceWithoutLeadingPauseIsSavedWhole) {
    Sequences(kExample);
    CaloricSequenceList list(&m_lab, m_lab, &m_lab, "Sans pause");
    list.Start();
    const std::int32_t limit = list.Load();
    EXPECT_EQ(limit, 3000);
    list.Record();
    m_lab.Frames(list, 1234);
    list.RequestMark(examination::kMarkNote);
    list.RequestMark(examination::kMarkNote);  // twice within one frame: one mark
    m_lab.Frame(list);
    EXPECT_EQ(list.Events().back(), (EventRecord{1235, 107, 0}));

    std::vector<std::int16_t> h(1300, 7), v(1300, 8);
    examination::CaloricTest test(m_where);
    test.header.signalFlags = examination::kLeftEye | examination::kVertical;
    test.block.irrigation = examination::kLeftWarm;
    const CaloricSaveResult r =
        SaveCaloricRecording(test, list, "Sans pause", h, v, 1300, 17, 1000000);
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(r.cut, 0);
    EXPECT_EQ(test.header.sampleCount, 1300u);
    examination::EventList events;
    ASSERT_TRUE(examination::ReadEventFile(events, m_where, ".CE", '0'));
    // The note mark is gone; the end event closes the recording.
    EXPECT_THAT(events.Events(), ElementsAre(EventRecord{0, 100, 0}, EventRecord{1300, 104, 0}));
    EXPECT_EQ(ReadManualCount(m_where, '0'), 17);
    EXPECT_EQ(core::ReadIntKey("CALORIC", "lastdone", -1, core::ConfigPath("zelmora.cfg")), 1);
}

TEST_F(CaloricProtocol, ARecordingOfOnlyItsPauseSavesNothing) {
    Sequences(kExample);
    CaloricSequenceList list(&m_lab, m_lab, &m_lab, "Exemple");
    list.Start();
    list.Load();
    list.Record();
    m_lab.Frames(list, 200);  // stopped during the pause
    std::vector<std::int16_t> h(200), v(200);
    examination::CaloricTest test(m_where);
    test.header.signalFlags = examination::kRightEye | examination::kHorizontal;
    const CaloricSaveResult r =
        SaveCaloricRecording(test, list, "Exemple", h, v, 200, std::nullopt, 1000000);
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(r.cut, 200);
    EXPECT_FALSE(Exists(".CAL"));
    EXPECT_FALSE(Exists(".CS"));
}

TEST_F(CaloricProtocol, SystemSoundOffSilencesASequenceThatSaysOn) {
    Sequences(kExample);
    Main("[SYSTEM]\nsound=OFF\n");
    CaloricSequenceList list(&m_lab, m_lab, &m_lab, "Exemple");
    list.Start();
    list.Load();
    EXPECT_FALSE(list.PromptsEnabled());
    list.Record();
    m_lab.Frames(list, 8500);
    EXPECT_THAT(m_lab.Take(), ElementsAre("irrigationon", "irrigationoff"));
    EXPECT_EQ(list.EventCount(), 4);
}

TEST_F(CaloricProtocol, EyesOpenSwitchesTheFixationLightForItsStepAndKeepsItsPrompt) {
    Sequences(
        "[S]\nsound=on\n0=IRRIG,1\n1=EYEOPEN,2\n2=NORMAL,1\n3=BOGUS,1\n4=PAUSE,0\n"
        "5=NORMAL,1\n");
    CaloricSequenceList list(&m_lab, m_lab, &m_lab, "S");
    list.Start();
    EXPECT_EQ(list.Load(), 300);
    EXPECT_THAT(Codes(), ElementsAre("EVE.CAL.TYP.000"));
    list.Record();
    m_lab.Frames(list, 50);
    EXPECT_TRUE(list.FixationOnFlag());
    EXPECT_EQ(m_lab.pen, kPenYellow);
    m_lab.Frames(list, 100);
    EXPECT_FALSE(list.FixationOnFlag());
    m_lab.Frames(list, 150);
    EXPECT_THAT(
        m_lab.Take(),
        ElementsAre("play CAL_SND_IRRIG", "irrigationon", "play CAL_SND_FIX", "fixationon",
                    "fixationoff", "play CAL_SND_END_FIX", "irrigationoff",
                    // BOGUS is a NORMAL step; the PAUSE of 0 s is over at once
                    "irrigationoff", "play CAL_SND_PAUSE", "irrigationoff", "play CAL_SND_FIN"));
    std::vector<std::int32_t> types;
    for (const EventRecord& e : list.Events()) types.push_back(e.type);
    EXPECT_THAT(types, ElementsAre(100, 103, 102, 102, 101, 102, 104));
}

TEST_F(CaloricProtocol, AFirstStepOfUnknownTypeIsAPause) {
    Sequences("[S]\n0=WAIT,2\n1=IRRIG,1\n");
    CaloricSequenceList list(&m_lab, m_lab, &m_lab, "S");
    list.Start();
    EXPECT_EQ(list.Load(), 150);
    EXPECT_EQ(list.Step(0).type, kStepPause);
    EXPECT_EQ(list.Step(2).type, kStepEnd);
}

TEST_F(CaloricProtocol, AMissingSequenceHasNoStep) {
    Sequences(kExample);
    CaloricSequenceList list(&m_lab, m_lab, &m_lab, core::kAbsent);
    list.Start();
    EXPECT_EQ(list.Load(), 0);
    EXPECT_EQ(list.StepCount(), 1);  // the end marker alone
}

TEST_F(CaloricProtocol, TheListAndTheStepsReadAsWritten) {
    Sequences(kExample);
    EXPECT_THAT(SequenceNames(), ElementsAre("Exemple", "Sans pause"));
    EXPECT_THAT(SequenceStepTexts("exemple"), ElementsAre("PAUSE, 10", "IRRIG,40", "NORMAL 120"));
}

TEST_F(CaloricProtocol, ComputeStretchesFollowEachOther) {
    Sequences(kExample);
    examination::ZoneList zones;
    LoadSequenceZones(zones, "Exemple");
    ASSERT_EQ(zones.count, 1);
    EXPECT_EQ(zones.scale, 1000);
    EXPECT_EQ(zones.start[0], 3000);
    EXPECT_EQ(zones.end[0], 6000);
}

TEST_F(CaloricProtocol, AnInvalidComputeWordIsCriticalAndItsStretchIsNotKept) {
    std::string text = "[SCOMPUTE]\n0=COMPUTE,1\n1=CALCUL,1\n";
    for (int i = 2; i < 40; ++i) text += std::to_string(i) + "=COMPUTE,1\n";
    Sequences(text);
    examination::ZoneList zones;
    LoadSequenceZones(zones, "S");
    EXPECT_THAT(Codes(), ElementsAre("CAL.ZCA.SEQ.000"));
    EXPECT_EQ(m_reports.Reports()[0].severity, core::kCritical);
    EXPECT_EQ(zones.count, 30);
    EXPECT_EQ(zones.start[1], 100);  // the stretch of CALCUL took its place in time
}

struct SplitCase {
    const char* text;
    const char* word;
    int seconds;
};
class StepTextSplit : public ::testing::TestWithParam<SplitCase> {};
TEST_P(StepTextSplit, SplitsAtTheFirstCommaOrBlank) {
    const StepText t = SplitStepText(GetParam().text);
    EXPECT_EQ(t.word, GetParam().word);
    EXPECT_EQ(t.seconds, GetParam().seconds);
}
INSTANTIATE_TEST_SUITE_P(
    Values, StepTextSplit,
    ::testing::Values(SplitCase{"IRRIG, 40", "IRRIG", 40}, SplitCase{"IRRIG,40", "IRRIG", 40},
                      SplitCase{"NORMAL 120", "NORMAL", 120}, SplitCase{"PAUSE", "PAUSE", 0},
                      SplitCase{"PAUSE,-5", "PAUSE", 0}, SplitCase{"irrig,4", "irrig", 4}));

struct DefaultsCase {
    const char* keys;
    std::uint32_t irrigator;
    std::uint32_t irrigation;
    std::uint32_t temperature;
};
class CaloricDefaults : public CaloricProtocol,
                        public ::testing::WithParamInterface<DefaultsCase> {};
TEST_P(CaloricDefaults, ProposeTheNextIrrigation) {
    Main(std::string("[CALORIC]\ndefault_sequence=Standard\n") + GetParam().keys);
    examination::CaloricTest test(m_where);
    ApplyCaloricDefaults(test);
    EXPECT_EQ(test.block.irrigator, GetParam().irrigator);
    EXPECT_EQ(test.block.irrigation, GetParam().irrigation);
    EXPECT_EQ(test.block.temperature, GetParam().temperature);
    EXPECT_EQ(examination::FieldText(test.block.sequence, 28), "Standard");
    EXPECT_TRUE(m_reports.Reports().empty());
}
INSTANTIATE_TEST_SUITE_P(
    Keys, CaloricDefaults,
    ::testing::Values(
        DefaultsCase{"", examination::kWater, examination::kRightWarm, 44},
        DefaultsCase{"lastdone=1\nlastdone1=2\n", examination::kWater, examination::kRightCold, 30},
        DefaultsCase{"lastdone=1\nlastdone1=2\ndefault_temp_cold=27\n", examination::kWater,
                     examination::kRightCold, 27},
        DefaultsCase{"default_irrigator=AIR\nlastdone0=1\ndefault_temp_warm=48\n",
                     examination::kAir, examination::kLeftWarm, 48},
        DefaultsCase{"default_irrigator=Gaz\nlastdone=3\nlastdone3=3\n", examination::kGas,
                     examination::kLeftCold, 30},
        DefaultsCase{"default_irrigator=vapeur\nlastdone0=9\n", examination::kWater, 12, 0}));

TEST_F(CaloricProtocol, AMissingDefaultSequenceIsReportedAndBecomesTouf) {
    Main("[CALORIC]\n");
    examination::CaloricTest test(m_where);
    ApplyCaloricDefaults(test);
    EXPECT_THAT(Codes(), ElementsAre("CAL.DEF.SEQ.000"));
    EXPECT_EQ(examination::FieldText(test.block.sequence, 28), "touf");
}

TEST_F(CaloricProtocol, AskForManualCountIsOnInAnyCase) {
    EXPECT_FALSE(AskForManualCount());
    Main("[CALORIC]\naskformanualnystcount=ON\n");
    EXPECT_TRUE(AskForManualCount());
}

TEST_F(CaloricProtocol, TitleAndDescriptionNameTheIrrigation) {
    examination::CaloricTest test(m_where);
    examination::SetFieldText(test.block.sequence, 28, "standard");
    test.block.irrigation = examination::kLeftCold;
    test.block.temperature = 30;
    test.block.irrigator = examination::kAir;
    EXPECT_EQ(CaloricTraceTitle(test.block), " - seq: standard - Irrig: Gauche Froide");
    std::string text = "x";
    DescribeCaloricTest(test, text);
    EXPECT_EQ(text, "x [Gauche Froid]  [30°]  [Air]  [Séq: standard] ");
    test.block.irrigation = 9;
    EXPECT_EQ(CaloricTraceTitle(test.block), " - seq: standard!ERROR!");
}

}  // namespace
}  // namespace zel::caloric
