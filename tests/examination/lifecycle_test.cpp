// The examination life cycle without windows: defaults, the video-settings and calibration
// checks with their prompts and menu choices, the selection rules and slots, the signal of
// interest, the open list's lines.
#include "fixture.h"

#include "core/appstate.h"
#include "core/commandids.h"
#include "examination/lifecycle.h"
#include "video/acquisition.h"
#include "video/videosettings.h"

#include <map>
#include <utility>

namespace zel::examination {
namespace {

using testing::ExaminationTest;
using testing::kMonday12March2001Noon;

// Video settings by (eye, system) with their save time; the prompts answered as told.
class FakeAcquisitionHost : public video::AcquisitionHost {
public:
    bool LoadVideoSettings(video::VideoSettings& s) override {
        auto it = saved.find({s.eye, s.system});
        if (it == saved.end()) return false;
        s.saved = it->second;
        return true;
    }
    void PostCommand(std::uint32_t) override {}
    void SwitchSpotLamp(bool) override {}
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> saved;
};

class FakeHost : public LifecycleHost {
public:
    video::AcquisitionHost& Acquisition() override { return acquisition; }
    bool AskYesNo(const std::string& text) override {
        asked.push_back(text);
        return answer;
    }
    void PostCommand(std::uint32_t c) override { posted.push_back(c); }
    FakeAcquisitionHost acquisition;
    bool answer = true;
    std::vector<std::string> asked;
    std::vector<std::uint32_t> posted;
};

class Lifecycle : public ExaminationTest {
protected:
    void SetUp() override {
        ExaminationTest::SetUp();
        core::ResetAppState();
        ResetResultSlots();
    }
    void TearDown() override {
        ResetResultSlots();
        core::ResetAppState();
        ExaminationTest::TearDown();
    }
    // A calibration of one eye and axis, made with video settings saved at `videoTime`.
    char SaveCalibration(std::uint32_t flags, std::uint32_t system, std::uint32_t videoTime,
                         float amplitude, std::int32_t units) {
        CalibrationTest c(m_where);
        c.header.systemType = system;
        c.block.videoSaveTime = videoTime;
        c.block.amplitude = amplitude;
        c.block.amplitudeUnits = units;
        EXPECT_EQ(Save(c, 20, flags), TestFileStatus::Ok);
        return c.header.SuffixChar();
    }
    FakeHost m_host;
};

TEST_F(Lifecycle, SectionDefaultsGiveEyeAxisMountingAndDevice) {
    m_dir.Write("zelmora.cfg",
                "[SPONTANOUS]\ndefault_y=lv\ndefault_c=helmet\ndefault_calibration=device_2\n");
    CommonHooks hooks(TestType::Spontaneous);
    auto d = NewTest(hooks, MenuSelection{kRightEye, kHorizontal, kGoggles, 1}, m_where);
    EXPECT_EQ(d->header.signalFlags, kLeftEye | kVertical);
    EXPECT_EQ(d->header.systemType, kHelmet);
    EXPECT_EQ(d->calibrationDevice, 3);
}

TEST_F(Lifecycle, WithoutKeysTheTestIsRightHorizontalGogglesDeviceOne) {
    CommonHooks hooks(TestType::Caloric);
    auto d = NewTest(hooks, MenuSelection{kLeftEye, kVertical, kHelmet, 4}, m_where);
    EXPECT_EQ(d->header.signalFlags, kRightEye | kHorizontal);
    EXPECT_EQ(d->header.systemType, kGoggles);
    EXPECT_EQ(d->calibrationDevice, 1);
}

TEST_F(Lifecycle, DynamicModeTakesTheMenuSelections) {
    m_dir.Write("zelmora.cfg", "[SYSTEM]\ndefaultmode=DYNAMIC\n[CALORIC]\ndefault_y=RH\n");
    CommonHooks hooks(TestType::Caloric);
    auto d = NewTest(hooks, MenuSelection{kLeftEye, kVertical, kFreeField, 2}, m_where);
    EXPECT_EQ(d->header.signalFlags, kLeftEye | kVertical);
    EXPECT_EQ(d->header.systemType, kFreeField);
}

TEST(DefaultWords, LettersAndDevices) {
    EXPECT_EQ(ParseDefaultSignals("rhxV"), kRightEye | kHorizontal | kVertical);
    EXPECT_EQ(ParseDefaultSignals(""), 0u);
    EXPECT_EQ(ParseDefaultSystem("free"), std::optional<std::uint32_t>(kFreeField));
    EXPECT_EQ(ParseDefaultSystem("x"), std::nullopt);
    EXPECT_EQ(ParseDefaultDevice("device_3"), std::optional<int>(4));
    EXPECT_EQ(ParseDefaultDevice("device_4"), std::nullopt);
}

TEST_F(Lifecycle, MissingVideoSettingsAskAndLeadToTheVideoCalibration) {
    CaloricTest d(m_where);
    d.header.signalFlags = kLeftEye | kHorizontal;
    d.header.systemType = kHelmet;
    core::SetFlags(core::GogglesSelected | core::RightEyeSelected);
    EXPECT_EQ(CheckVideoSettings(d, m_host), 1);
    EXPECT_EQ(m_host.asked, std::vector<std::string>{kMissingVideoPrompt});
    EXPECT_EQ(m_host.posted, std::vector<std::uint32_t>{core::kCmdVideoCalibration});
    const MenuSelection m = CurrentMenuSelection();
    EXPECT_EQ(m.eyes, kLeftEye);
    EXPECT_EQ(m.system, std::optional<std::uint32_t>(kHelmet));
    m_host.answer = false;
    m_host.posted.clear();
    EXPECT_EQ(CheckVideoSettings(d, m_host), 3);
    EXPECT_TRUE(m_host.posted.empty());
    m_host.acquisition.saved[{kLeftEye, kHelmet}] = 5;
    EXPECT_EQ(CheckVideoSettings(d, m_host), 0);
}

TEST_F(Lifecycle, MissingCalibrationSelectsItsSignalAndOpensTheEyeCalibration) {
    m_host.acquisition.saved[{kRightEye, kGoggles}] = 1000;
    // A calibration of the right eye, horizontal, but with other video settings.
    SaveCalibration(kRightEye | kHorizontal, kGoggles, 999, 30.0f, 1600);
    CaloricTest d(m_where);
    d.header.signalFlags = kRightEye | kHorizontal;
    d.header.systemType = kGoggles;
    d.calibrationDevice = 3;
    core::SetFlags(core::VerticalSelected | core::CalibDevice0Selected | core::HelmetSelected |
                   core::LeftEyeSelected);
    EXPECT_EQ(FindCalibrations(d, m_host), 5);
    EXPECT_EQ(m_host.asked, std::vector<std::string>{kMissingCalibrationPrompt});
    EXPECT_EQ(m_host.posted, std::vector<std::uint32_t>{core::kCmdCalibStart});
    const MenuSelection m = CurrentMenuSelection();
    EXPECT_EQ(m.eyes, kRightEye);
    EXPECT_EQ(m.axes, kHorizontal);
    EXPECT_EQ(m.system, std::optional<std::uint32_t>(kGoggles));
    EXPECT_EQ(m.device, 3);
    EXPECT_TRUE(core::TestFlag(core::MenuRefresh));
    m_host.answer = false;
    EXPECT_EQ(FindCalibrations(d, m_host), 9);
}

TEST_F(Lifecycle, TheFirstMatchingCalibrationGivesSuffixAndFactor) {
    m_host.acquisition.saved[{kRightEye, kGoggles}] = 1000;
    m_host.acquisition.saved[{kLeftEye, kGoggles}] = 2000;
    SaveCalibration(kRightEye | kHorizontal, kHelmet, 1000, 30.0f, 100);  // other mounting
    const char rh = SaveCalibration(kRightEye | kHorizontal, kGoggles, 1000, 30.0f, 1600);
    SaveCalibration(kRightEye | kHorizontal, kGoggles, 1000, 30.0f, 800);  // a later one
    const char lv = SaveCalibration(kLeftEye | kVertical, kGoggles, 2000, 20.0f, 1000);
    CaloricTest d(m_where);
    d.header.signalFlags = kRightEye | kLeftEye | kHorizontal | kVertical;
    // Left-horizontal is missing: found in order, the first missing one is asked for.
    m_host.answer = false;
    EXPECT_EQ(FindCalibrations(d, m_host), 9);
    d.header.signalFlags = kRightEye | kHorizontal;
    EXPECT_EQ(FindCalibrations(d, m_host), 8);
    EXPECT_EQ(d.header.calibRightH[0], static_cast<std::uint8_t>(rh));
    EXPECT_FLOAT_EQ(d.header.factorRightH, 0.01875f);
    d.header.signalFlags = kLeftEye | kVertical;
    EXPECT_EQ(FindCalibrations(d, m_host), 8);
    EXPECT_EQ(d.header.calibLeftV[0], static_cast<std::uint8_t>(lv));
    EXPECT_FLOAT_EQ(d.header.factorLeftV, 0.02f);
}

// The count rule, the slot table and the caloric rules, through the whole selection.
class Selection : public Lifecycle {
protected:
    char SaveCaloric(std::uint32_t irrigation, std::uint32_t when) {
        CaloricTest c(m_where);
        c.block.irrigation = irrigation;
        EXPECT_EQ(Save(c, 20, kRightEye | kHorizontal, when), TestFileStatus::Ok);
        return c.header.SuffixChar();
    }
    OpenOutcome Open(TestType type, std::vector<char> suffixes, bool printing = false) {
        CommonHooks hooks(type);
        return OpenSelection(hooks, m_where, suffixes, printing, {}, {});
    }
};

TEST_F(Selection, FiveCaloricLinesAreRefused) {
    std::vector<char> five;
    for (std::uint32_t k = 0; k < 5; ++k)
        five.push_back(SaveCaloric(kRightWarm + k % 4, kMonday12March2001Noon));
    EXPECT_EQ(Open(TestType::Caloric, five).error, SelectionError::Count);
    EXPECT_EQ(Reports(), std::vector<std::string>{"CAL.SEL.NBR.000"});
    EXPECT_EQ(m_reports.Reports()[0].severity, core::kWarning);
    EXPECT_EQ(Open(TestType::Caloric, {}).error, SelectionError::Count);
    EXPECT_EQ(SlotsOf(TestType::Caloric).Count(), 0);
}

struct FullCase {
    TestType type;
    const char* code;
    unsigned message;
};

class FullSlots : public Selection, public ::testing::WithParamInterface<FullCase> {};

TEST_P(FullSlots, ASixthAnalysisIsRefused) {
    const FullCase c = GetParam();
    std::unique_ptr<TestDescriptor> d = CreateTestDescriptor(c.type, m_where);
    ASSERT_EQ(Save(*d, 20), TestFileStatus::Ok);
    for (int k = 0; k < kResultSlotCount; ++k) {
        const OpenOutcome o = Open(c.type, {d->header.SuffixChar()});
        ASSERT_EQ(o.error, SelectionError::None);
        EXPECT_EQ(o.slot, k);
        EXPECT_EQ(SlotsOf(c.type).Current(), k);
    }
    EXPECT_EQ(Open(c.type, {d->header.SuffixChar()}).error, SelectionError::SlotsFull);
    ASSERT_EQ(m_reports.Reports().size(), 1u);
    EXPECT_EQ(m_reports.Reports()[0].code, c.code);
    EXPECT_EQ(m_reports.Reports()[0].messageId, c.message);
    // A closed window frees its slot for the next one.
    SlotsOf(c.type).Release(2);
    EXPECT_EQ(Open(c.type, {d->header.SuffixChar()}).slot, 2);
    EXPECT_EQ(Open(c.type, {}).error, SelectionError::Count);
}

INSTANTIATE_TEST_SUITE_P(Types, FullSlots,
                         ::testing::Values(FullCase{TestType::Caloric, "CAL.OPE.NBR.000", 50},
                                           FullCase{TestType::Spontaneous, "SPO.OPE.MAX.000", 73},
                                           FullCase{TestType::Pendular, "PEN.SEL.OVR.000", 73},
                                           FullCase{TestType::Saccade, "SAC.OPE.MAX.000", 73},
                                           FullCase{TestType::Pursuit, "PUR.OPE.MAX.000", 73}));

TEST_F(Selection, CaloricIrrigationsOfOneCalendarDayOpenTogether) {
    // 00:10 and 23:50 UTC of one day, whatever the local time zone says.
    ::setenv("TZ", "CET-1", 1);
    ::tzset();
    const std::uint32_t midnight = kMonday12March2001Noon - 12 * 3600;
    const char a = SaveCaloric(kRightWarm, midnight + 600);
    const char b = SaveCaloric(kLeftCold, midnight + 86400 - 600);
    const OpenOutcome o = Open(TestType::Caloric, {a, b});
    EXPECT_EQ(o.error, SelectionError::None);
    ASSERT_NE(o.analysis, nullptr);
    EXPECT_EQ(o.analysis->tests.size(), 2u);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(Selection, CaloricKindTwiceOrAnotherDayIsRefusedAndTheSlotFreed) {
    const char a = SaveCaloric(kRightWarm, kMonday12March2001Noon);
    const char b = SaveCaloric(kRightWarm, kMonday12March2001Noon + 60);
    const char c = SaveCaloric(kLeftWarm, kMonday12March2001Noon + 86400);
    EXPECT_EQ(Open(TestType::Caloric, {a, b}).error, SelectionError::SameKind);
    EXPECT_EQ(Open(TestType::Caloric, {a, c}).error, SelectionError::OtherDay);
    EXPECT_EQ(Reports(), (std::vector<std::string>{"CAL.SEL.IRR.000", "CAL.SEL.IRR.001"}));
    EXPECT_EQ(SlotsOf(TestType::Caloric).Count(), 0);
}

TEST(SignalOfInterest, BothEyesAskOrTakeTheRightEyeWhilePrinting) {
    int asked = 0;
    SignalChooser chooser{[&] {
                              ++asked;
                              return std::uint32_t{kLeftEye};
                          },
                          [&] {
                              ++asked;
                              return std::uint32_t{kVertical};
                          }};
    const std::uint32_t both = kRightEye | kLeftEye | kHorizontal;
    EXPECT_EQ(ResolveSignalOfInterest({both}, false, chooser), kLeftEye | kHorizontal);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ResolveSignalOfInterest({both}, true, chooser), kRightEye | kHorizontal);
    EXPECT_EQ(ResolveSignalOfInterest({kRightEye | kHorizontal | kVertical}, true, chooser),
              kRightEye | kHorizontal);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ResolveSignalOfInterest({kRightEye | kHorizontal | kVertical}, false, chooser),
              kRightEye | kVertical);
    // Irrigations that share no eye leave the eye bits out.
    EXPECT_EQ(
        ResolveSignalOfInterest({kRightEye | kHorizontal, kLeftEye | kHorizontal}, false, chooser),
        kHorizontal);
}

TEST_F(Lifecycle, OpenListLinesShowEyesAxesDateAndTheExaminationsOwnText) {
    CaloricTest c(m_where);
    c.header.signalFlags = kRightEye | kLeftEye | kHorizontal;
    c.header.saveTime = kMonday12March2001Noon;
    c.block.irrigation = kLeftCold;
    EXPECT_EQ(OpenListLine(c), "Droit Gauche Horiz Lun 12 Mar 2001 " + c.Summary());
}

TEST(ExaminationTables, CommandsFindTheirColumnAndSlot) {
    EXPECT_EQ(TableOfCommand(core::kCmdCaloricStop)->type, TestType::Caloric);
    EXPECT_EQ(TableOfCommand(core::kCmdPendularSlot4)->type, TestType::Pendular);
    EXPECT_EQ(SlotOfCommand(TableOf(TestType::Pendular), core::kCmdPendularSlot4), 4);
    EXPECT_EQ(SlotOfCommand(TableOf(TestType::Caloric), core::kCmdCaloricSlot0 + 3), 3);
    EXPECT_EQ(TableOfCommand(core::kCmdCalibStart), nullptr);
    EXPECT_EQ(FindTable(TestType::Calibration), nullptr);
    for (TestType t : kAllTestTypes) {
        if (t == TestType::Calibration) continue;
        const ExaminationTable& c = TableOf(t);
        EXPECT_EQ(c.type, t);
        EXPECT_EQ(TableOfCommand(c.newCommand), &c);
        EXPECT_EQ(TableOfCommand(c.slotCommands[4]), &c);
    }
}

}  // namespace
}  // namespace zel::examination
