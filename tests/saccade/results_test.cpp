// What the plots draw of the saccades, the main-sequence judgement and the print choice.
#include "saccade/results.h"

#include "common/configured.h"

#include <gtest/gtest.h>

namespace zel::saccade {
namespace {

SaccadeAnalysis OneSaccade(float precision, std::int32_t latency, float peak, bool taken = true,
                           bool valid = true) {
    SaccadeAnalysis an;
    an.count = 1;
    SaccadeRecord& r = an.records[0];
    r.targetAmplitude = -15;
    r.precision = precision;
    r.latency = latency;
    r.peakVelocity = peak;
    r.flags = (taken ? kTakenIntoAccount : 0) | (valid ? 0 : kNotValid);
    return an;
}

struct MarkerCase {
    PlotKind kind;
    float precision;
    std::int32_t latency;
    float peak;
    std::int32_t y;
    bool clipped;
};
class Markers : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(Markers, AtTheValueOrSmallAndWhiteAtTheTop) {
    const MarkerCase c = GetParam();
    const auto m = PlotMarkers(OneSaccade(c.precision, c.latency, c.peak), c.kind);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].x, -150);
    EXPECT_EQ(m[0].y, c.y);
    EXPECT_EQ(m[0].clipped, c.clipped);
}

INSTANTIATE_TEST_SUITE_P(
    Plots, Markers,
    ::testing::Values(MarkerCase{PlotKind::Precision, 50.0f, 0, 0, 500, false},
                      MarkerCase{PlotKind::Precision, 120.0f, 0, 0, 1200, false},
                      MarkerCase{PlotKind::Precision, 150.0f, 0, 0, 1200, true},
                      MarkerCase{PlotKind::Latency, 0, 600, 0, 6000, false},
                      MarkerCase{PlotKind::Latency, 0, 620, 0, 6000, true},
                      MarkerCase{PlotKind::Velocity, 0, 0, 412.5f, 4125, false},
                      MarkerCase{PlotKind::Velocity, 0, 0, 800.0f, 7000, true}));

TEST(Markers, EverySaccadeTakenIntoAccountWhateverItsValidityAndNoOther) {
    EXPECT_EQ(PlotMarkers(OneSaccade(90, 200, 300, true, false), PlotKind::Latency).size(), 1u);
    EXPECT_TRUE(PlotMarkers(OneSaccade(90, 200, 300, false, true), PlotKind::Latency).empty());
}

TEST(Norms, TheCurvesOfTheVelocityPlot) {
    EXPECT_EQ(UpperNorm(10), 3230);  // (-57 + 380) x 10
    EXPECT_EQ(LowerNorm(10), 1080);  // (-12 + 120) x 10
    EXPECT_EQ(UpperNorm(3), static_cast<std::int32_t>((-0.57 * 9 + 114) * 10));
}

TEST(Norms, TheMainSequenceBandBetweenThem) {
    EXPECT_EQ(JudgeMainSequence(10.0f, 200.0f), MainSequence::Normal);
    EXPECT_EQ(JudgeMainSequence(-10.0f, 100.0f), MainSequence::Slow);
    EXPECT_EQ(JudgeMainSequence(10.0f, 400.0f), MainSequence::Fast);
    EXPECT_EQ(JudgeMainSequence(2.0f, 10.0f), MainSequence::NotJudged);
    EXPECT_EQ(JudgeMainSequence(40.0f, 10.0f), MainSequence::NotJudged);
    // Between whole degrees the band is linear.
    EXPECT_FLOAT_EQ(LowerNormAt(10.5f), (108.0f + LowerNorm(11) / 10.0f) / 2.0f);
}

class Print : public zel::testing::ConfiguredTest {};

TEST_F(Print, EveryPrintOutUnlessItsKeyIsZero) {
    const PrintChoice all = ReadPrintChoice();
    EXPECT_TRUE(all.text && all.allTrace && all.velocity && all.latency && all.precision);
    m_dir.Write("zelmora.cfg",
                "[SACCADE]\nprint_text=0\nprint_alltrace=0\nprint_vitesse=0\nprint_latence=0\n"
                "print_precision=0\n");
    const PrintChoice none = ReadPrintChoice();
    EXPECT_FALSE(none.text || none.allTrace || none.velocity || none.latency || none.precision);
}

}  // namespace
}  // namespace zel::saccade
