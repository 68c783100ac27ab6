// The virtual patient alone, sampled like the camera does: one sample per 20 ms field.
#include "sim/patient.h"

#include "sim/lab.h"

#include "common/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using namespace zel::sim;

namespace {

constexpr double kField = 0.020;

PatientParameters Quiet() {
    PatientParameters p;
    p.saccadeLatencyJitter = 0.0;
    p.blinkRate = 0.0;
    return p;
}

TargetMotion Fixed(float deg, bool vertical = false) {
    TargetMotion m;
    m.kind = TargetKind::Fixed;
    m.position = deg;
    m.vertical = vertical;
    return m;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Field samples of the horizontal (or vertical) position from field `first` to `last`.
std::vector<double> Record(VirtualPatient& p, int first, int last, bool vertical = false) {
    std::vector<double> x;
    for (int k = first; k <= last; ++k) {
        EyeState e = p.EyeAt(k * kField);
        x.push_back(vertical ? e.verticalDeg : e.horizontalDeg);
    }
    return x;
}

std::vector<double> Velocity(const std::vector<double>& x) {
    std::vector<double> v(x.size(), 0.0);
    for (std::size_t i = 1; i < x.size(); ++i) v[i] = (x[i] - x[i - 1]) / kField;
    return v;
}

struct SaccadeCase {
    double latency;
    float step;
    bool vertical;
};

class PatientSaccadeLatency : public ::testing::TestWithParam<SaccadeCase> {};

TEST_P(PatientSaccadeLatency, OnsetAfterTheLatencyThenUndershootAndCorrection) {
    const SaccadeCase c = GetParam();
    LabControl lab;
    PatientParameters pp = Quiet();
    pp.saccadeLatency = c.latency;
    VirtualPatient p(pp, lab);
    lab.SetTarget(Fixed(0.0f, c.vertical));
    Record(p, 0, 50, c.vertical);  // settled at 0 until t = 1 s
    lab.SetTarget(Fixed(c.step, c.vertical));
    std::vector<double> x = Record(p, 51, 150, c.vertical);
    std::vector<double> v = Velocity(x);
    int onset = -1;
    for (std::size_t i = 1; i < v.size(); ++i)
        if (std::fabs(v[i]) > 10.0) {
            onset = static_cast<int>(i);
            break;
        }
    ASSERT_GE(onset, 0);
    // Sample i is at field 51 + i; the step happened at field 50.
    const double onsetTime = (51 + onset) * kField - 1.0;
    // The first field that shows the movement comes at most one field after its start.
    EXPECT_GT(onsetTime, c.latency - 1e-9);
    EXPECT_LE(onsetTime, c.latency + kField + 1e-9);
    // The primary saccade falls short; a corrective one brings the eye on target.
    const double primaryEnd = x[static_cast<std::size_t>(onset) + 5];
    EXPECT_LT(std::fabs(primaryEnd), std::fabs(c.step) * 0.97);
    EXPECT_GT(std::fabs(primaryEnd), std::fabs(c.step) * 0.85);
    EXPECT_NEAR(x.back(), c.step, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Cases, PatientSaccadeLatency,
                         ::testing::Values(SaccadeCase{0.200, 10.0f, false},
                                           SaccadeCase{0.150, -15.0f, false},
                                           SaccadeCase{0.300, 20.0f, false},
                                           SaccadeCase{0.250, 8.0f, true}));

TEST(PatientMainSequence, DurationAndPeakVelocityGrowWithAmplitude) {
    double lastPeak = 0.0;
    for (float amp : {5.0f, 10.0f, 20.0f, 30.0f}) {
        LabControl lab;
        PatientParameters pp = Quiet();
        pp.saccadeUndershoot = 0.0;
        VirtualPatient p(pp, lab);
        lab.SetTarget(Fixed(0.0f));
        p.EyeAt(0.0);
        p.EyeAt(1.0);
        lab.SetTarget(Fixed(amp));
        // A millisecond grid resolves the profile.
        double prev = p.EyeAt(1.0).horizontalDeg, peak = 0.0;
        int first = -1, last = -1;
        for (int ms = 1; ms <= 400; ++ms) {
            double x = p.EyeAt(1.0 + ms * 0.001).horizontalDeg;
            double vel = (x - prev) / 0.001;
            prev = x;
            if (vel > 1.0) {
                if (first < 0) first = ms;
                last = ms;
            }
            peak = std::max(peak, vel);
        }
        const double durationMs = last - first + 1;
        EXPECT_NEAR(durationMs, 2.2 * amp + 21.0, 3.0) << amp;
        EXPECT_GT(peak, lastPeak) << amp;
        EXPECT_GT(peak, 1.5 * amp / ((2.2 * amp + 21.0) / 1000.0)) << amp;
        lastPeak = peak;
    }
}

TEST(PatientPursuit, GainBelowOneWithCatchUpSaccades) {
    for (double gain : {0.85, 0.7}) {
        LabControl lab;
        PatientParameters pp = Quiet();
        pp.pursuitGain = gain;
        VirtualPatient p(pp, lab);
        TargetMotion m;
        m.kind = TargetKind::Pursuit;
        m.amplitude = 30.0f;
        m.period = 2.5f;
        m.movement = 2;
        m.start = 0.0;
        lab.SetTarget(m);
        std::vector<double> x = Record(p, 0, 500);
        std::vector<double> v = Velocity(x);
        std::vector<bool> fast(v.size(), false);
        int saccades = 0;
        for (std::size_t i = 1; i < v.size(); ++i) {
            if (std::fabs(v[i]) > 80.0) {
                if (!fast[i - 1]) ++saccades;
                for (std::size_t j = i >= 3 ? i - 3 : 0; j < std::min(v.size(), i + 4); ++j)
                    fast[j] = true;
            }
        }
        double num = 0.0, den = 0.0;
        for (std::size_t i = 50; i < v.size(); ++i) {
            if (fast[i]) continue;
            double tv = (TargetAt(m, i * kField).horizontalDeg -
                         TargetAt(m, (i - 1.0) * kField).horizontalDeg) /
                        kField;
            num += v[i] * tv;
            den += tv * tv;
        }
        EXPECT_NEAR(num / den, gain, 0.05);
        EXPECT_GE(saccades, 4) << "catch-up saccades";
    }
}

struct CaloricCase {
    Ear ear;
    float temperature;
    double sign;
};

class PatientCaloric : public ::testing::TestWithParam<CaloricCase> {};

// Median velocity of 10-second windows: the slow phases outnumber the fast ones.
std::vector<double> WindowSpv(VirtualPatient& p, double from, int windows) {
    std::vector<double> spv;
    for (int w = 0; w < windows; ++w) {
        int k0 = static_cast<int>(std::lround((from + w * 10.0) / kField));
        spv.push_back(Median(Velocity(Record(p, k0, k0 + 500))));
    }
    return spv;
}

TEST_P(PatientCaloric, SlowPhaseSignCulminationAndPeak) {
    const CaloricCase c = GetParam();
    LabControl lab;
    PatientParameters pp = Quiet();
    pp.peakRightWarm = 30.0;
    pp.peakLeftWarm = 20.0;
    pp.peakRightCold = 15.0;
    pp.peakLeftCold = 24.0;
    VirtualPatient p(pp, lab);
    lab.SetIrrigator(c.ear, c.temperature);
    p.EyeAt(0.0);
    p.EyeAt(5.0);
    lab.StartIrrigation(5.0);
    std::vector<double> spv = WindowSpv(p, 5.0, 18);  // 180 s after irrigation start
    // Before the latency nothing beats.
    EXPECT_NEAR(spv[0], 0.0, 0.5);
    const auto peakAt = std::max_element(
        spv.begin(), spv.end(), [&](double a, double b) { return a * c.sign < b * c.sign; });
    const int w = static_cast<int>(peakAt - spv.begin());
    EXPECT_GE(w, 5);  // the window of 50-60 s ...
    EXPECT_LE(w, 8);  // ... to 80-90 s
    const double expected = c.ear == Ear::Right ? (c.temperature >= 37 ? 30.0 : 15.0)
                                                : (c.temperature >= 37 ? 20.0 : 24.0);
    EXPECT_GT(*peakAt * c.sign, 0.85 * expected);
    EXPECT_LT(*peakAt * c.sign, 1.05 * expected);
    // Slow decay: still beating well after, weaker than at the peak.
    EXPECT_GT(spv.back() * c.sign, 0.0);
    EXPECT_LT(spv.back() * c.sign, 0.5 * expected);
}

INSTANTIATE_TEST_SUITE_P(Irrigations, PatientCaloric,
                         ::testing::Values(CaloricCase{Ear::Right, 44.0f, 1.0},
                                           CaloricCase{Ear::Left, 30.0f, 1.0},
                                           CaloricCase{Ear::Right, 30.0f, -1.0},
                                           CaloricCase{Ear::Left, 44.0f, -1.0}));

TEST(PatientFixation, LightSuppressesTheCaloricSlowPhase) {
    LabControl lab;
    PatientParameters pp = Quiet();
    pp.fixationIndex = 0.3;
    VirtualPatient p(pp, lab);
    p.EyeAt(0.0);
    lab.StartIrrigation(0.0);
    const double dark = WindowSpv(p, 65.0, 1)[0];
    lab.SetFixationLight(true);
    const double lit = WindowSpv(p, 75.0, 1)[0];
    lab.SetFixationLight(false);
    const double darkAgain = WindowSpv(p, 85.0, 1)[0];
    const double expected = 0.3 * (dark + darkAgain) / 2.0;
    EXPECT_GT(dark, 20.0);
    EXPECT_NEAR(lit, expected, 0.1 * dark);
    EXPECT_GT(darkAgain, 2.0 * lit);
}

TEST(PatientSpontaneous, SlowPhaseVelocityPerHeadPosition) {
    LabControl lab;
    PatientParameters pp = Quiet();
    pp.spontaneousSpv = 3.0;
    pp.positionalSpv["Couché droit"] = -6.0;
    VirtualPatient p(pp, lab);
    p.EyeAt(0.0);
    EXPECT_NEAR(WindowSpv(p, 1.0, 1)[0], 3.0, 0.3);
    lab.SetHeadPosition("Couché droit *");  // as the positions file names a measured one
    EXPECT_NEAR(WindowSpv(p, 12.0, 1)[0], -6.0, 0.4);
    lab.SetHeadPosition("Assis");
    EXPECT_NEAR(WindowSpv(p, 23.0, 1)[0], 3.0, 0.3);
}

// A second recording starts its camera's fields at 0 again: the lab's clock and the patient
// go on, and so does the nystagmus.
TEST(PatientSpontaneous, ASecondAcquisitionFromFieldZeroKeepsTheNystagmus) {
    LabControl control;
    PatientParameters pp = Quiet();
    pp.spontaneousSpv = 8.0;
    Lab().Reset();
    Lab().SetGazeSource(std::make_shared<VirtualPatient>(pp, control));
    for (int run = 0; run < 2; ++run) {
        std::vector<double> x;
        for (int k = 0; k <= 500; ++k) x.push_back(Lab().EyeAt(k * kField).horizontalDeg);
        EXPECT_NEAR(Median(Velocity(x)), 8.0, 0.5) << "acquisition " << run;
    }
    EXPECT_NEAR(Lab().Now(), 2 * 500 * kField, 0.1);
    Lab().Reset();
}

TEST(PatientVor, ChairSlowPhasesWithGainAsymmetryAndFastPhases) {
    LabControl lab;
    PatientParameters pp = Quiet();
    pp.vorGain = 0.6;
    pp.vorAsymmetry = 0.2;
    VirtualPatient p(pp, lab);
    ChairMotion chair;
    chair.kind = ChairMotion::Sine;
    chair.amplitude = 60.0f;
    chair.period = 10.0f;
    lab.SetChair(chair);
    std::vector<double> x = Record(p, 0, 2000);
    std::vector<double> v = Velocity(x);
    std::vector<double> gainPos, gainNeg;
    int fastPhases = 0;
    for (std::size_t i = 2; i + 1 < v.size(); ++i) {
        bool fast =
            std::fabs(v[i]) > 60.0 || std::fabs(v[i - 1]) > 60.0 || std::fabs(v[i + 1]) > 60.0;
        if (std::fabs(v[i]) > 60.0 && std::fabs(v[i - 1]) <= 60.0) ++fastPhases;
        const double w = ChairVelocity(chair, (i - 0.5) * kField);
        if (fast || std::fabs(w) < 20.0) continue;
        (w > 0 ? gainPos : gainNeg).push_back(-v[i] / w);
    }
    EXPECT_NEAR(Median(gainPos), 0.6 * 1.2, 0.04);
    EXPECT_NEAR(Median(gainNeg), 0.6 * 0.8, 0.04);
    EXPECT_GT(fastPhases, 20);
}

TEST(PatientBlinks, AtTheirRateAndLength) {
    LabControl lab;
    PatientParameters pp = Quiet();
    pp.blinkRate = 30.0;
    pp.blinkDuration = 0.15;
    VirtualPatient p(pp, lab);
    int blinks = 0, closed = 0;
    bool was = false;
    for (int k = 0; k < 6000; ++k) {  // two minutes
        bool b = p.EyeAt(k * kField).blink;
        if (b && !was) ++blinks;
        closed += b;
        was = b;
    }
    EXPECT_GT(blinks, 40);
    EXPECT_LT(blinks, 80);
    EXPECT_NEAR(closed / static_cast<double>(blinks), 7.5, 1.0);

    VirtualPatient none(Quiet(), lab);
    for (int k = 0; k < 3000; ++k) EXPECT_FALSE(none.EyeAt(k * kField).blink);
}

struct TargetCase {
    int movement;
    TargetKind kind;
    double phase;
    float expected;
};

class LabTargetShapes : public ::testing::TestWithParam<TargetCase> {};

TEST_P(LabTargetShapes, CycleStartsAtTheLowExtreme) {
    TargetMotion m;
    m.kind = GetParam().kind;
    m.movement = GetParam().movement;
    m.amplitude = 20.0f;
    m.period = 2.0f;
    m.start = 10.0;
    EXPECT_NEAR(TargetAt(m, 10.0 + 2.0 * GetParam().phase).horizontalDeg, GetParam().expected,
                1e-3);
    EXPECT_NEAR(TargetAt(m, 12.0 + 2.0 * GetParam().phase).horizontalDeg, GetParam().expected,
                1e-3);
}

INSTANTIATE_TEST_SUITE_P(Cases, LabTargetShapes,
                         ::testing::Values(TargetCase{2, TargetKind::Pursuit, 0.0, -10.0f},
                                           TargetCase{2, TargetKind::Pursuit, 0.25, 0.0f},
                                           TargetCase{2, TargetKind::Pursuit, 0.5, 10.0f},
                                           TargetCase{3, TargetKind::Pursuit, 0.25, 0.0f},
                                           TargetCase{3, TargetKind::Pursuit, 0.75, 0.0f},
                                           TargetCase{3, TargetKind::Pursuit, 0.5, 10.0f},
                                           TargetCase{4, TargetKind::Pursuit, 0.25, -5.0f},
                                           TargetCase{4, TargetKind::Pursuit, 0.999, 9.98f},
                                           TargetCase{0, TargetKind::Square, 0.1, -10.0f},
                                           TargetCase{0, TargetKind::Square, 0.6, 10.0f}));

TEST(PatientFile, KeysPositionsAndErrors) {
    auto p = ParsePatientParameters(
        "; a comment\n[PATIENT]\nname=Paresie droite\n[Saccade]\nlatency=0.25 ; seconds\n"
        "[PURSUIT]\ngain=0.8\n[CALORIC]\npeak_right_warm=8\n[SPONTANEOUS]\nspv=1.5\n"
        "spv_Couché gauche=-3\n[unknown]\nx=1\n[MODEL]\nseed=7\n");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->name, "Paresie droite");
    EXPECT_DOUBLE_EQ(p->saccadeLatency, 0.25);
    EXPECT_DOUBLE_EQ(p->pursuitGain, 0.8);
    EXPECT_DOUBLE_EQ(p->peakRightWarm, 8.0);
    EXPECT_DOUBLE_EQ(p->peakLeftWarm, PatientParameters{}.peakLeftWarm);
    EXPECT_DOUBLE_EQ(p->spontaneousSpv, 1.5);
    EXPECT_DOUBLE_EQ(p->positionalSpv.at("Couché gauche"), -3.0);
    EXPECT_EQ(p->seed, 7u);

    std::string error;
    EXPECT_FALSE(ParsePatientParameters("[PURSUIT]\ngain=high\n", &error).has_value());
    EXPECT_EQ(error, "[pursuit] gain: not a number");
    EXPECT_FALSE(ParsePatientParameters("[MODEL]\nstep=0\n", &error).has_value());
    EXPECT_FALSE(LoadPatientFile("/nonexistent/patient.cfg", &error).has_value());
}

struct NotAPatient {
    const char* name;
    const char* text;
    const char* error;
};

void PrintTo(const NotAPatient& c, std::ostream* os) {
    *os << c.name;
}

class PatientFileRefused : public ::testing::TestWithParam<NotAPatient> {};

// Files that are not a patient's, and values no patient has: refused, the reason named.
TEST_P(PatientFileRefused, NamesTheReason) {
    std::string error;
    EXPECT_FALSE(ParsePatientParameters(GetParam().text, &error).has_value());
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PatientFileRefused,
    ::testing::Values(
        NotAPatient{"Empty", "", "not a virtual patient file: none of its sections"},
        NotAPatient{"OtherIni", "[SYSTEM]\ntype=mono\n",
                    "not a virtual patient file: none of its sections"},
        NotAPatient{"Csv", "sample,x,y\n0,1,2\n",
                    "line 1: not a virtual patient file (neither [SECTION] nor key = value)"},
        NotAPatient{"Binary", "P5\n768 576\n255\n\x01\x02",
                    "line 1: not a virtual patient file (neither [SECTION] nor key = value)"},
        NotAPatient{"KeyBeforeSection", "latency=0.2\n[SACCADE]\n",
                    "line 1: a key before any [SECTION]"},
        NotAPatient{"UnclosedSection", "[SACCADE\nlatency=0.2\n",
                    "line 1: not a virtual patient file (a [SECTION] line unclosed)"},
        NotAPatient{"NotANumber", "[SACCADE]\nlatency=nan\n", "[saccade] latency: not a number"},
        NotAPatient{"Infinite", "[PURSUIT]\ngain=inf\n", "[pursuit] gain: not a number"},
        NotAPatient{"HugeNegative", "[SACCADE]\nundershoot=-1e30\n",
                    "[saccade] undershoot: -1e30 is not within -1 to 1"},
        NotAPatient{"Positional", "[SPONTANEOUS]\nspv_Assis=1e9\n",
                    "[spontaneous] spv_assis: 1e9 is not within -300 to 300"},
        NotAPatient{"BeatsCrossed", "[NYSTAGMUS]\nmin_beat=5\nmax_beat=2\n",
                    "[nystagmus] min_beat: above max_beat"}),
    [](const ::testing::TestParamInfo<NotAPatient>& i) { return std::string(i.param.name); });

TEST(PatientFile, ShippedPatientsLoad) {
    for (const char* f : {"normal.cfg", "canal-paresis-right.cfg", "preponderance.cfg"}) {
        std::string error;
        auto p =
            LoadPatientFile(zel::testing::SourceDir() + "/plugins/virtual/patients/" + f, &error);
        EXPECT_TRUE(p.has_value()) << f << ": " << error;
    }
}

}  // namespace
