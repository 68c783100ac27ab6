// The detection and measures of each saccade, its validity, and the averages per direction,
// on signals built sample by sample.
#include "saccade/analysis.h"

#include "signals.h"

#include <gtest/gtest.h>

namespace zel::saccade {
namespace {

using testing::AnalyseAll;
using testing::kFactor;
using testing::SignalBuilder;

constexpr int kDegree = 48;

// A fixation, a jump of the target to `target` degrees at sample 100, the eye moving `eye`
// degrees 10 samples later (the last sample at rest is 110), a fixation to the end.
SignalBuilder OneStep(int target, double eye, int noise = 0) {
    SignalBuilder b;
    b.Jump(0).Hold(100, noise).Jump(target).Hold(11, noise);
    b.Move(static_cast<int>(eye * kDegree)).Hold(80, noise);
    return b;
}

struct PrecisionCase {
    double eye;
    float precision;
    bool valid;
};
class Precision : public ::testing::TestWithParam<PrecisionCase> {};

TEST_P(Precision, FromTheEyeAmplitudeOverTheTargets) {
    const PrecisionCase c = GetParam();
    const SaccadeAnalysis an = AnalyseAll(OneStep(10, c.eye).Input());
    ASSERT_EQ(an.count, 1);
    const SaccadeRecord& r = an.records[0];
    EXPECT_FLOAT_EQ(r.precision, c.precision);
    EXPECT_EQ(r.Valid(), c.valid);
}

INSTANTIATE_TEST_SUITE_P(
    Amplitudes, Precision,
    ::testing::Values(PrecisionCase{10.0, 100.0f, true}, PrecisionCase{13.0, 130.0f, true},
                      PrecisionCase{14.0, 140.0f, false}, PrecisionCase{2.5, 25.0f, true},
                      PrecisionCase{2.0, 20.0f, false}, PrecisionCase{-10.0, -100.0f, true}));

TEST(Detection, MeasuresOfACleanSaccade) {
    const SaccadeAnalysis an = AnalyseAll(OneStep(10, 10.0).Input());
    const SaccadeRecord& r = an.records[0];
    // Velocities 60, 180, 180, 60: the maximum and the one before it.
    EXPECT_EQ(an.reference, 120);
    EXPECT_EQ(r.stepTime, 100);
    EXPECT_EQ(r.targetAmplitude, 10);
    EXPECT_EQ(r.start, 110);  // the last sample at rest
    EXPECT_EQ(r.end, 114);    // the first sample at rest after it
    EXPECT_EQ(r.startLevel, 2000);
    EXPECT_EQ(r.endLevel, 2480);
    // From the sample before the stamp (the jump came with it): 11 samples.
    EXPECT_EQ(r.latency, 220);
    EXPECT_FLOAT_EQ(r.peakVelocity, 180.0f * 50.0f * kFactor);
    EXPECT_FLOAT_EQ(r.meanVelocity, 50.0f / 4.0f * 480.0f * kFactor);
    EXPECT_FALSE(r.TowardsCentre());
}

TEST(Detection, TheLiteralReadingStartsTwoSamplesEarlierAndFromTheStamp) {
    const SaccadeAnalysis an = AnalyseAll(OneStep(10, 10.0).Input(), {}, LiteralReading());
    const SaccadeRecord& r = an.records[0];
    EXPECT_EQ(r.start, 108);
    EXPECT_EQ(r.latency, 160);
    EXPECT_TRUE(r.Valid());
}

TEST(Detection, ShortLatenciesNeedTheFixationBeforeTheStep) {
    // The eye leaves 4 samples after the stamp: 80 ms from the jump. The window starts 2 samples
    // after the step, so its own quiet run cannot hold 4 samples before the onset.
    SignalBuilder b;
    b.Jump(0).Hold(100).Jump(10).Hold(4).Move(480).Hold(80);
    const SaccadeAnalysis sound = AnalyseAll(b.Input());
    EXPECT_TRUE(sound.records[0].Valid());
    EXPECT_EQ(sound.records[0].latency, 80);
    EXPECT_FALSE(AnalyseAll(b.Input(), {}, LiteralReading()).records[0].Valid());
}

TEST(Detection, AnOnsetNotFoundWithinNineSamplesBeforeThePeakIsNotValid) {
    // A slow drift of 12 units a sample for 12 samples, then the fast part: every velocity up
    // to the peak stays above R / 6.
    SignalBuilder b;
    b.Jump(0).Hold(100).Jump(10).Hold(10);
    for (int i = 0; i < 12; ++i) b.Move(48);
    b.Move(480).Hold(80);
    const SaccadeAnalysis an = AnalyseAll(b.Input());
    EXPECT_FALSE(an.records[0].Valid());
}

TEST(Detection, PlateauTwelveWithANoisyFixationIsNotFound) {
    SaccadeTolerances tol;
    tol.plateau = 12;
    // Noise of 15 units every other sample: velocities of 15 against a quiet limit of 10.
    SignalBuilder noisy;
    noisy.Jump(0).Hold(100, 15).Jump(10).Hold(11, 15).Move(480).Hold(80);
    const SaccadeAnalysis an = AnalyseAll(noisy.Input(), tol);
    EXPECT_FALSE(an.records[0].Valid());
    // The same saccade on a still fixation has its twelve quiet samples.
    EXPECT_TRUE(AnalyseAll(OneStep(10, 10.0).Input(), tol).records[0].Valid());
}

TEST(Detection, ASaccadeTooCloseToTheEndIsNotValid) {
    SignalBuilder b;
    b.Jump(0).Hold(100).Jump(10).Hold(11).Move(480).Hold(2);
    EXPECT_FALSE(AnalyseAll(b.Input()).records[0].Valid());
}

TEST(Detection, AStepToTheSameTargetHasNoSaccade) {
    SignalBuilder b;
    b.Jump(10).Hold(100).Jump(10).Hold(100);
    const SaccadeAnalysis an = AnalyseAll(b.Input());
    ASSERT_EQ(an.count, 1);
    EXPECT_FALSE(an.records[0].Valid());
    EXPECT_EQ(an.all.count[kGauche], 0);
}

TEST(Detection, TheMeanVelocityOfASmallSaccadeNeverExceedsItsPeak) {
    // A 30-degree saccade sets R to 360 (onset at 60 a sample); a 10-degree one then moves
    // 280 units in its one fast sample and 200 more in slow ends below that.
    SignalBuilder b;
    b.Jump(0).Hold(100).Jump(30).Hold(11).Move(30 * kDegree).Hold(90);
    b.Jump(20).Hold(11).Steps({-50, -50, -280, -50, -50}).Hold(90);
    const SaccadeAnalysis sound = AnalyseAll(b.Input());
    ASSERT_EQ(sound.reference, 360);
    const SaccadeRecord& r = sound.records[1];
    ASSERT_TRUE(r.Valid());
    EXPECT_EQ(r.end - r.start, 1);
    EXPECT_FLOAT_EQ(r.precision, 100.0f);
    EXPECT_FLOAT_EQ(r.peakVelocity, 280.0f * 50.0f * kFactor);
    EXPECT_FLOAT_EQ(r.meanVelocity, r.peakVelocity);
    // From the levels, over the one sample: 500 degrees a second against a peak of 292.
    Reading levels;
    levels.meanOverTimedSamples = false;
    EXPECT_FLOAT_EQ(AnalyseAll(b.Input(), {}, levels).records[1].meanVelocity,
                    480.0f * 50.0f * kFactor);
}

TEST(Detection, DamagedJumpsStayInsideTheSignal) {
    SignalBuilder b;
    b.Hold(50);
    SaccadeInput in = b.Input();
    in.events = {{-5, 2, 0}, {1 << 30, 2, 1 << 30}, {-7, 2, -(1 << 30)}, {49, 2, 3}};
    const SaccadeAnalysis an = AnalyseAll(in);
    EXPECT_EQ(an.count, 3);
    for (int i = 0; i < an.count; ++i) EXPECT_FALSE(an.records[i].Valid()) << i;
}

TEST(Detection, OneBlinkDoesNotRaiseTheThresholdsOfTheWholeTest) {
    // A blink: the pupil lost (0) for 7 samples, the tracker far off around it.
    SignalBuilder b(2000);
    b.Jump(0).Hold(100).Jump(10).Hold(11).Move(480).Hold(80);
    std::vector<std::int16_t> s = b.Samples();
    for (int i = 170; i < 177; ++i) s[i] = 0;
    SaccadeInput in = b.Input();
    in.signal = s.data();
    const SaccadeAnalysis sound = AnalyseAll(in);
    EXPECT_EQ(sound.reference, 120);
    EXPECT_TRUE(sound.records[0].Valid());
    EXPECT_FLOAT_EQ(sound.records[0].meanVelocity, 50.0f / 4.0f * 480.0f * kFactor);
    // Literally the blink is the reference: the onset and end thresholds lie far above the
    // saccade's own velocities.
    const SaccadeAnalysis literal = AnalyseAll(in, {}, LiteralReading());
    EXPECT_GT(literal.reference, 1000);
}

TEST(Detection, AJumpHiddenByABlinkIsNeitherTheReferenceNorAValidSaccade) {
    // The tracker held 2000 while the pupil was hidden and caught up 18 degrees in one sample.
    SignalBuilder b;
    b.Jump(0).Hold(100).Jump(10).Hold(11).Move(480).Hold(90);
    b.Jump(-8).Hold(15).Steps({-864}).Hold(90);
    const SaccadeAnalysis sound = AnalyseAll(b.Input());
    EXPECT_EQ(sound.reference, 120);
    EXPECT_TRUE(sound.records[0].Valid());
    EXPECT_FALSE(sound.records[1].Valid());
    EXPECT_EQ(AnalyseAll(b.Input(), {}, LiteralReading()).reference, (864 + 180) / 2);
}

// +10, back to 0, -10, back to 0; the eye falls short or long on the returns.
SignalBuilder Returns() {
    SignalBuilder b;
    b.Jump(0).Hold(100);
    b.Jump(10).Hold(11).Move(480).Hold(90);    // +10: "Gauche"
    b.Jump(0).Hold(11).Move(-432).Hold(90);    // back, 9 degrees: "Droite", to the centre
    b.Jump(-10).Hold(11).Move(-480).Hold(90);  // -10 from about 0: "Droite"
    b.Jump(0).Hold(11).Move(528).Hold(90);     // back, 11 degrees: "Gauche", to the centre
    return b;
}

TEST(Averages, PerDirectionAndTheReturnsToTheCentre) {
    const SaccadeAnalysis an = AnalyseAll(Returns().Input());
    ASSERT_EQ(an.count, 4);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(an.records[i].Valid()) << i;
    EXPECT_TRUE(an.records[1].TowardsCentre());
    EXPECT_TRUE(an.records[3].TowardsCentre());
    EXPECT_EQ(an.all.count[kGauche], 2);
    EXPECT_EQ(an.all.count[kDroite], 2);
    EXPECT_EQ(an.centre.count[kGauche], 1);
    EXPECT_EQ(an.centre.count[kDroite], 1);
    EXPECT_FLOAT_EQ(an.centre.precision[kDroite], an.records[1].precision);
    EXPECT_FLOAT_EQ(an.centre.precision[kGauche], an.records[3].precision);
    EXPECT_FLOAT_EQ(an.all.precision[kGauche],
                    (an.records[0].precision + an.records[3].precision) / 2.0f);
    EXPECT_FLOAT_EQ(an.all.latency[kDroite],
                    (an.records[1].latency + an.records[2].latency) / 2.0f);
}

TEST(Averages, ADirectionWithoutValidSaccadeIsZero) {
    SignalBuilder b;
    b.Jump(0).Hold(100);
    b.Jump(10).Hold(11).Move(480).Hold(90);
    b.Jump(0).Hold(11).Move(-96).Hold(90);  // 20 %: not valid
    const SaccadeAnalysis an = AnalyseAll(b.Input());
    EXPECT_EQ(an.all.count[kGauche], 1);
    EXPECT_EQ(an.all.count[kDroite], 0);
    EXPECT_EQ(an.all.precision[kDroite], 0.0f);
    EXPECT_EQ(an.all.latency[kDroite], 0.0f);
    EXPECT_EQ(an.all.meanVelocity[kDroite], 0.0f);
    EXPECT_EQ(an.all.peakVelocity[kDroite], 0.0f);
    EXPECT_EQ(an.centre.count[kDroite], 0);
}

TEST(Zones, SaccadesOutsideEveryZoneStayOutOfTheAverages) {
    const SignalBuilder returns = Returns();  // holds the samples the input points at
    const SaccadeInput in = returns.Input();
    SaccadeAnalysis an;
    examination::ZoneList zones;
    // Around the third saccade only (its step at sample 100 + 3 x 105 - 105 = 310).
    examination::AddZone(zones, 300, 320);
    AnalyseWithZones(in, {}, zones, an);
    EXPECT_FALSE(an.records[0].Taken());
    EXPECT_TRUE(an.records[2].Taken());
    EXPECT_EQ(an.all.count[kGauche], 0);
    ASSERT_EQ(an.all.count[kDroite], 1);
    EXPECT_FLOAT_EQ(an.all.precision[kDroite], an.records[2].precision);
    EXPECT_FLOAT_EQ(an.all.latency[kDroite], static_cast<float>(an.records[2].latency));
    EXPECT_FLOAT_EQ(an.all.meanVelocity[kDroite], an.records[2].meanVelocity);
    EXPECT_FLOAT_EQ(an.all.peakVelocity[kDroite], an.records[2].peakVelocity);
    // The list keeps its scale.
    EXPECT_EQ(zones.scale, 1000);
}

TEST(Zones, BoundsAreInclusiveAndTheListKeepsItsScale) {
    const SignalBuilder returns = Returns();  // holds the samples the input points at
    const SaccadeInput in = returns.Input();
    SaccadeAnalysis an;
    AnalyseSaccades(in, {}, an);
    examination::ZoneList zones;
    examination::AddZone(zones, 100, 206);  // the first two steps (205 and 310)
    examination::RescaleZones(zones, 500);
    ApplySaccadeZones(zones, an);
    EXPECT_EQ(zones.scale, 500);
    EXPECT_TRUE(an.records[0].Taken());
    EXPECT_TRUE(an.records[1].Taken());
    EXPECT_FALSE(an.records[2].Taken());
}

TEST(Reference, TheMaximumAndTheMaximumBeforeItWasLastRaised) {
    // Velocities 5, 9, 7, 8: the maximum 9, raised from 5.
    const std::int16_t s[] = {0, 0, 5, 14, 7, 15, 15};
    EXPECT_EQ(ReferenceVelocity(s, 7), 7);
}

TEST(Tolerances, ValuesOutsideTheirRangesAreBroughtIn) {
    const SaccadeTolerances t = Clamped({0, 99, 1, 50});
    EXPECT_EQ(t.plateau, 2);
    EXPECT_EQ(t.fastDivisor, 12);
    EXPECT_EQ(t.slowDivisor, 6);
    EXPECT_EQ(t.microWindow, 30);
}

}  // namespace
}  // namespace zel::saccade
