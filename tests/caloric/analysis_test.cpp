// The caloric analysis of stored irrigations: culminations, windows, fixation, and the
// indices with their texts.
#include "caloric/analysis.h"
#include "../examination/fixture.h"
#include "caloric/indices.h"
#include "caloric/testing/synthetic.h"
#include "nystagmus/beats.h"

#include <gtest/gtest.h>

namespace zel::caloric {
namespace {

using examination::EventRecord;
using testing::CurveShape;
using testing::SaveIrrigation;
using testing::Sawtooth;

constexpr std::uint32_t kDay = 984398400;  // Monday 12 March 2001, noon UTC
constexpr float kFactor = 0.1f;            // degrees per tracker unit

const char* const kZones = "[StdCOMPUTE]\n0=COMPUTE,140\n";

// An analysis whose culmination figures are set by hand.
CaloricAnalysis Figures(std::array<int, 4> frequency, std::array<float, 4> velocity,
                        std::array<bool, 4> present = {true, true, true, true}) {
    CaloricAnalysis a;
    for (int i = 0; i < 4; ++i) {
        if (!present[static_cast<std::size_t>(i)]) continue;
        a.tests[static_cast<std::size_t>(i)] = std::make_unique<examination::CaloricTest>();
        a.culminationFrequency[static_cast<std::size_t>(i)] =
            frequency[static_cast<std::size_t>(i)];
        a.culminationVelocity[static_cast<std::size_t>(i)] = velocity[static_cast<std::size_t>(i)];
    }
    return a;
}

TEST(CaloricIndices, TheClassicExampleIsNormalWithAPreponderanceToTheRight) {
    // Right warm 40, right cold 10, left warm 12, left cold 38 beats per 30 s.
    const CaloricFigures f = CaloricIndices(Figures({40, -10, -12, 38}, {20, -5, -6, 19}));
    EXPECT_EQ(ReflectivityText(true, f.reflectivityRightF), "Droite 50");
    EXPECT_EQ(ReflectivityText(false, f.reflectivityLeftF), "Gauche 50");
    EXPECT_STREQ(ReflectivityClass(f.reflectivityRightF), "Normale");
    EXPECT_STREQ(ReflectivityClass(f.reflectivityLeftF), "Normale");
    EXPECT_EQ(AsymmetryText(f.asymmetryF), "0 %  Gauche");
    EXPECT_EQ(PreponderanceText(f.preponderanceF), "56 %  Droite");
    EXPECT_EQ(ReflectivityText(true, f.reflectivityRightV), "Droite 25");
    EXPECT_EQ(ThermalText(f.thermalV), "4 %  Chaude");
}

TEST(CaloricIndices, OnlyTheLeftEarGivesAFullAsymmetryToTheRight) {
    const CaloricFigures f =
        CaloricIndices(Figures({0, 0, -12, 38}, {0, 0, -6, 19}, {false, false, true, true}));
    EXPECT_EQ(f.reflectivityRightF, 0.0f);
    ASSERT_TRUE(f.asymmetryF);
    EXPECT_EQ(*f.asymmetryF, -100.0f);
    EXPECT_EQ(AsymmetryText(f.asymmetryF), "100 %  Droite");
    EXPECT_STREQ(ReflectivityClass(f.reflectivityRightF), "Aréflexie");
}

TEST(CaloricIndices, SumsOfNothingGiveNoIndexRatherThanNotANumber) {
    const CaloricFigures f = CaloricIndices(Figures({0, 0, 0, 0}, {0, 0, 0, 0}));
    EXPECT_FALSE(f.asymmetryF);
    EXPECT_FALSE(f.preponderanceV);
    EXPECT_FALSE(f.thermalV);
    EXPECT_EQ(AsymmetryText(f.asymmetryF), "—");
    EXPECT_EQ(PreponderanceText(f.preponderanceF), "—");
    EXPECT_EQ(ThermalText(f.thermalV), "—");
    for (const auto& latency : f.latency) EXPECT_FALSE(latency);  // no culmination found
}

struct ClassCase {
    float sum;
    const char* text;
};
class ReflectivityClasses : public ::testing::TestWithParam<ClassCase> {};
TEST_P(ReflectivityClasses, HaveTheirBounds) {
    EXPECT_STREQ(ReflectivityClass(GetParam().sum), GetParam().text);
}
INSTANTIATE_TEST_SUITE_P(Sums, ReflectivityClasses,
                         ::testing::Values(ClassCase{0, "Aréflexie"}, ClassCase{4.9f, "Aréflexie"},
                                           ClassCase{5, "Hyporéflexie"},
                                           ClassCase{29.9f, "Hyporéflexie"},
                                           ClassCase{30, "Normale"}, ClassCase{121.9f, "Normale"},
                                           ClassCase{122, "Hyperéflexie"}));

class CaloricAnalysisFiles : public examination::testing::ExaminationTest {
protected:
    void SetUp() override {
        ExaminationTest::SetUp();
        m_dir.Write("zelcaloric.cfg", kZones);
    }
    // Saves one irrigation (its suffix is the order of saving).
    void Save(std::uint32_t irrigation, const CurveShape& c,
              std::vector<EventRecord> events = {{0, 100, 0}, {1500, 102, 0}}) {
        events.push_back({7000, 104, 0});
        ASSERT_EQ(
            SaveIrrigation(m_where, irrigation, Sawtooth(7000, c), events, "Std", kFactor, kDay),
            examination::TestFileStatus::Ok);
    }
    std::unique_ptr<CaloricAnalysis> Open(const char* suffixes) {
        auto a = std::make_unique<CaloricAnalysis>();
        a->signalFlags = examination::kRightEye | examination::kHorizontal;
        for (const char* s = suffixes; *s; ++s) {
            auto t = std::make_unique<examination::CaloricTest>(m_where);
            EXPECT_EQ(examination::FindTestBySuffix(*t, *s), examination::TestFileStatus::Ok);
            EXPECT_TRUE(AttachIrrigation(*a, std::move(t)));
        }
        OpenCaloricAnalysis(*a);
        return a;
    }
};

TEST_F(CaloricAnalysisFiles, FourIrrigationsCulminateWhereTheirCurvesPeak) {
    Save(examination::kRightWarm, {.peak = 5.0});
    Save(examination::kLeftWarm, {.peak = -3.0});
    Save(examination::kRightCold, {.peak = -4.0, .culmination = 4000});
    Save(examination::kLeftCold, {.peak = 6.0});
    const auto a = Open("0123");
    EXPECT_EQ(a->longest, 7000);
    EXPECT_FLOAT_EQ(a->meanFactor, kFactor);
    const std::array<double, 4> peaks = {25.0, -20.0, -15.0, 30.0};  // degrees per second
    const std::array<int, 4> at = {3500, 4000, 3500, 3500};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(a->culminationFound[static_cast<std::size_t>(i)]);
        EXPECT_NEAR(a->culminationTime[static_cast<std::size_t>(i)],
                    at[static_cast<std::size_t>(i)], 250);
        // The window of 30 s around the peak averages a little below it.
        EXPECT_NEAR(a->culminationVelocity[static_cast<std::size_t>(i)],
                    peaks[static_cast<std::size_t>(i)],
                    std::fabs(peaks[static_cast<std::size_t>(i)]) * 0.1);
        EXPECT_GE(a->culminationCount[static_cast<std::size_t>(i)], 7);
        // One beat every 19 samples: 78 per 30 s, with the sign of the slow phase.
        EXPECT_NEAR(a->culminationFrequency[static_cast<std::size_t>(i)],
                    peaks[static_cast<std::size_t>(i)] > 0 ? 78 : -78, 1);
    }
    const CaloricFigures f = CaloricIndices(*a);
    ASSERT_TRUE(f.latency[0]);
    EXPECT_NEAR(*f.latency[0], 70, 3);
}

TEST_F(CaloricAnalysisFiles, AnInvertedIrrigationCulminatesAmongItsWrongDirectionBeats) {
    Save(examination::kRightWarm, {.peak = -5.0});  // beating the wrong way
    auto a = Open("0");
    EXPECT_FALSE(a->culminationFound[0]);
    EXPECT_EQ(a->culminationTime[0], 0);
    EXPECT_FALSE(CaloricIndices(*a).latency[0]);
    a->inverted[0] = true;
    AnalyseIrrigation(*a, 0, kStepClassify);
    EXPECT_TRUE(a->culminationFound[0]);
    EXPECT_NEAR(a->culminationTime[0], 3500, 150);
    // The window counts beats of either direction.
    EXPECT_NEAR(a->culminationVelocity[0], -25.0, 2.5);
}

TEST_F(CaloricAnalysisFiles, ANarrowerWindowMeasuresAgainWithoutDetecting) {
    Save(examination::kLeftCold, {.peak = 5.0});
    auto a = Open("0");
    const std::int32_t beats = a->culminationCount[3];
    // A beat drawn by hand would be lost to a new detection.
    nystagmus::AddBeat(a->beats[3], nystagmus::kHandDrawn, 0.0f, 10, 1500, 40, 1400);
    const int count = a->beats[3].count;
    SetCulminationWindow(*a, 500);
    EXPECT_EQ(a->halfWidth, 500);
    EXPECT_EQ(a->beats[3].count, count);
    EXPECT_LT(a->culminationCount[3], beats);
    EXPECT_NEAR(a->culminationCount[3], beats * 2 / 3, 3);
}

TEST_F(CaloricAnalysisFiles, WithoutEyesOpenThereIsNoFixationFigure) {
    Save(examination::kRightWarm, {.peak = 5.0});
    const auto a = Open("0");
    EXPECT_EQ(a->fixationCount[0], 0);
    EXPECT_EQ(a->fixationVelocity[0], 0.0f);
    EXPECT_EQ(a->fixationIndex[0], 0);
    EXPECT_FALSE(a->referenceFromCulmination[0]);
}

TEST_F(CaloricAnalysisFiles, FixationIsMeasuredAgainstTheEyesClosedBeatsBeforeIt) {
    Save(examination::kRightWarm, {.peak = 5.0, .eyesOpen = 4000, .eyesClosed = 4500},
         {{0, 100, 0}, {1500, 102, 0}, {4000, 103, 0}, {4500, 102, 0}});
    const auto a = Open("0");
    EXPECT_GE(a->fixationCount[0], 7);
    EXPECT_FALSE(a->referenceFromCulmination[0]);
    EXPECT_GE(a->referenceCount[0], 7);
    EXPECT_NEAR(a->fixationIndex[0], 30, 5);
    EXPECT_NEAR(a->fixationFrequency[0], 50.0 / 19, 0.2);  // beats per second
}

TEST_F(CaloricAnalysisFiles, FixationRightAfterTheLatencyIsMeasuredAgainstTheCulmination) {
    // The eyes open 1 s after the irrigation began: too few eyes-closed beats before them.
    Save(examination::kRightWarm, {.peak = 12.0, .fixation = 1.0},
         {{1550, 100, 0}, {1600, 103, 0}, {2600, 102, 0}});
    const auto a = Open("0");
    ASSERT_GE(a->fixationCount[0], 7);
    EXPECT_TRUE(a->referenceFromCulmination[0]);
    EXPECT_EQ(a->referenceCount[0], a->culminationCount[0]);
}

TEST_F(CaloricAnalysisFiles, AMovedCulminationIsClampedToTheRecording) {
    Save(examination::kRightWarm, {.peak = 5.0});
    auto a = Open("0");
    MoveCulmination(*a, 0, 100 - 250);
    EXPECT_EQ(a->culminationTime[0], 0);
    MoveCulmination(*a, 0, 9000);
    EXPECT_EQ(a->culminationTime[0], 6999);
    EXPECT_TRUE(a->culminationFound[0]);
}

TEST_F(CaloricAnalysisFiles, ASignalOfInterestWithoutAnAxisLeavesTheTracesZero) {
    Save(examination::kRightWarm, {.peak = 5.0});
    auto a = std::make_unique<CaloricAnalysis>();
    a->signalFlags = examination::kRightEye;
    auto t = std::make_unique<examination::CaloricTest>(m_where);
    ASSERT_EQ(examination::FindTestBySuffix(*t, '0'), examination::TestFileStatus::Ok);
    ASSERT_TRUE(AttachIrrigation(*a, std::move(t)));
    OpenCaloricAnalysis(*a);
    EXPECT_EQ(a->beats[0].count, 0);
    EXPECT_EQ(a->factor[0], 0.0f);
    EXPECT_FALSE(CaloricIndices(*a).asymmetryV);
}

}  // namespace
}  // namespace zel::caloric
