// The VIRTUAL plug-in loaded like any stimulator, driving the virtual lab field by field.
#include "stimulation/device.h"

#include "common/configured.h"
#include "common/tempdir.h"
#include "core/config.h"
#include "core/errors.h"
#include "sim/control.h"
#include "sim/lab.h"
#include "sim/patient.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zel::stimulation;
using zel::testing::TempDir;

namespace {

constexpr double kField = 0.020;

class VirtualPlugin : public zel::testing::ConfiguredTest {
protected:
    void SetUp() override {
        ConfiguredTest::SetUp();
        m_dir.Write("zelmora.cfg", "[DEVICEDLL]\ndir=" + zel::testing::BinaryDir() + "/plugins\n");
        zel::sim::Lab().Reset();
        zel::sim::Control().Reset();
        m_dev = CreateStimulatorDevice("VIRTUAL");
        ASSERT_TRUE(m_dev->Loaded());
        for (int i = 0; i < kEntryCount; ++i) ASSERT_TRUE(m_dev->Has(static_cast<Entry>(i)));
    }
    void TearDown() override {
        DestroyStimulatorDevice(std::move(m_dev));
        zel::sim::Lab().Reset();
        zel::sim::Control().Reset();
        ConfiguredTest::TearDown();
        EXPECT_TRUE(m_reports.Reports().empty());
    }
    // The camera takes field k; the eye there.
    zel::sim::EyeState Field(int k) { return zel::sim::Lab().EyeAt(k * kField); }

    std::unique_ptr<StimulatorDevice> m_dev;
};

TEST_F(VirtualPlugin, SaccadeSequenceMovesTheTargetAndTopsAtEachJump) {
    zel::sim::PatientParameters pp;
    pp.saccadeLatency = 0.220;
    pp.saccadeLatencyJitter = 0.0;
    pp.blinkRate = 0.0;
    zel::sim::SeatPatient(pp);
    m_dev->InitDevice();
    m_dev->Call(Entry::initsaccade, 0, 0, 0, 0);
    // Steps of 2 s between +10 and -10 degrees, as a sequence "10, 20" / "-10, 20" runs.
    const int steps[2] = {10, -10};
    int next = 0, frameTarget = 0;
    std::vector<int> tops, onsets;
    float last = Field(0).horizontalDeg;
    for (int k = 0; k < 600; ++k) {
        zel::sim::EyeState e = Field(k);
        if (k > 0 && std::fabs(e.horizontalDeg - last) > 0.2f &&
            (onsets.empty() || k - onsets.back() > 20))
            onsets.push_back(k);
        last = e.horizontalDeg;
        if (k == frameTarget) {
            m_dev->Call(Entry::saccade, steps[next], steps[1 - next], 0, 0);
            next = 1 - next;
            frameTarget = k + 100;
        }
        if (m_dev->ReadTop() == 1) tops.push_back(k);
    }
    EXPECT_EQ(tops, (std::vector<int>{0, 100, 200, 300, 400, 500}));
    ASSERT_GE(onsets.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        // Sample of the first visible movement, one field after the start at most.
        const double latency = (onsets[i] - tops[i]) * kField;
        EXPECT_GT(latency, 0.220 - 1e-9) << i;
        EXPECT_LE(latency, 0.240 + 1e-9) << i;
    }
    m_dev->Call(Entry::finitsaccade, 0, 0);
    EXPECT_EQ(zel::sim::Control().Snapshot().target.kind, zel::sim::TargetKind::None);
}

// Positions and amplitudes the lab's target bar cannot show stop at its ends.
TEST_F(VirtualPlugin, TargetsBeyondTheBarShowAtItsEnds) {
    m_dev->InitDevice();
    m_dev->Call(Entry::initsaccade, 0, 0, 0, 0);
    m_dev->Call(Entry::saccade, INT32_MIN, 0, 0, 0);
    EXPECT_FLOAT_EQ(zel::sim::Control().Snapshot().target.position, -90.0f);
    m_dev->Call(Entry::saccade, INT32_MAX, 0, 0, 0);
    EXPECT_FLOAT_EQ(zel::sim::Control().Snapshot().target.position, 90.0f);
    // The pursuit target waits at -amplitude / 2 until the first pursuit call.
    InitPursuit(*m_dev, 2.0f, 1e30f, kSine, false);  // 0 hundredths: beyond 32 bits
    EXPECT_FLOAT_EQ(zel::sim::Control().Snapshot().target.position, 0.0f);
    m_dev->Call(Entry::initpursuit, 200, INT32_MIN, kSine, 0);
    EXPECT_FLOAT_EQ(zel::sim::Control().Snapshot().target.position, 90.0f);
    m_dev->Call(Entry::pursuit);
    EXPECT_FLOAT_EQ(zel::sim::Control().Snapshot().target.amplitude, -180.0f);
    m_dev->Call(Entry::initcalib, 200, 50, INT32_MAX, 0);
    EXPECT_FLOAT_EQ(zel::sim::Control().Snapshot().target.position, -90.0f);
}

TEST_F(VirtualPlugin, AChairAtNoAngleReadsStraightAhead) {
    zel::sim::ChairMotion chair;
    chair.angle = std::nanf("");
    zel::sim::Control().SetChair(chair);
    EXPECT_EQ(m_dev->Call(Entry::readval), 1000);
    chair.angle = INFINITY;
    zel::sim::Control().SetChair(chair);
    EXPECT_EQ(m_dev->Call(Entry::readval), 1000);
}

TEST_F(VirtualPlugin, PursuitTopsOncePerCycleAndTheTargetIsASine) {
    m_dev->InitDevice();
    InitPursuit(*m_dev, 2.5f, 30.0f, kSine, false);
    std::vector<int> tops;
    for (int k = 10; k < 10 + 400; ++k) {
        Field(k);
        m_dev->Call(Entry::pursuit);
        if (m_dev->ReadTop() == 1) tops.push_back(k);
    }
    EXPECT_EQ(tops, (std::vector<int>{10, 135, 260, 385}));
    const auto s = zel::sim::Control().Snapshot();
    EXPECT_EQ(s.target.kind, zel::sim::TargetKind::Pursuit);
    EXPECT_NEAR(s.target.start, 10 * kField, 1e-9);
    EXPECT_FLOAT_EQ(s.target.amplitude, 30.0f);
    EXPECT_FLOAT_EQ(s.target.period, 2.5f);
    EXPECT_NEAR(zel::sim::TargetAt(s.target, 10 * kField).horizontalDeg, -15.0f, 1e-4);
    EXPECT_NEAR(zel::sim::TargetAt(s.target, 10 * kField + 1.25).horizontalDeg, 15.0f, 1e-4);
    m_dev->Call(Entry::finitpursuit, 0, 0);
    m_dev->FinitDevice();
}

TEST_F(VirtualPlugin, CalibrationSquareWaveOnTheVerticalAxis) {
    m_dev->InitDevice();
    InitCalib(*m_dev, 2.0f, 30.0f, true);
    auto waiting = zel::sim::TargetAt(zel::sim::Control().Snapshot().target, 0.0);
    EXPECT_TRUE(waiting.visible);
    EXPECT_FLOAT_EQ(waiting.verticalDeg, -15.0f);
    Field(5);
    m_dev->Call(Entry::calib);
    const auto s = zel::sim::Control().Snapshot();
    EXPECT_EQ(s.target.kind, zel::sim::TargetKind::Square);
    EXPECT_TRUE(s.target.vertical);
    EXPECT_FLOAT_EQ(zel::sim::TargetAt(s.target, 5 * kField + 0.5).verticalDeg, -15.0f);
    EXPECT_FLOAT_EQ(zel::sim::TargetAt(s.target, 5 * kField + 1.5).verticalDeg, 15.0f);
    EXPECT_FLOAT_EQ(zel::sim::TargetAt(s.target, 5 * kField + 1.5).horizontalDeg, 0.0f);
    m_dev->Call(Entry::finitcalib, 0, 0);
    EXPECT_FALSE(zel::sim::TargetAt(zel::sim::Control().Snapshot().target, 9.0).visible);
}

struct ChairCase {
    float angle;
    int raw;
};

class ChairReading : public VirtualPlugin, public ::testing::WithParamInterface<ChairCase> {};

TEST_P(ChairReading, IsALinearMappingOfDegrees) {
    zel::sim::ChairMotion c;
    c.angle = GetParam().angle;
    zel::sim::Control().SetChair(c);
    EXPECT_EQ(m_dev->ReadVal(), GetParam().raw);
}

INSTANTIATE_TEST_SUITE_P(Angles, ChairReading,
                         ::testing::Values(ChairCase{0.0f, 1000}, ChairCase{-30.0f, 700},
                                           ChairCase{30.0f, 1300}, ChairCase{12.34f, 1123},
                                           ChairCase{180.0f, 2800}, ChairCase{190.0f, -700},
                                           ChairCase{-540.0f, 2800}));

TEST_F(VirtualPlugin, FixationIrrigationAndDescription) {
    zel::sim::Control().SetIrrigator(zel::sim::Ear::Left, 30.0f);
    Field(250);
    m_dev->Call(Entry::fixationon);
    EXPECT_TRUE(zel::sim::Control().Snapshot().fixationLight);
    m_dev->Call(Entry::irrigationon);
    auto s = zel::sim::Control().Snapshot();
    EXPECT_TRUE(s.irrigating);
    EXPECT_DOUBLE_EQ(s.irrigationStart, 5.0);
    EXPECT_EQ(s.irrigationEar, zel::sim::Ear::Left);
    EXPECT_FLOAT_EQ(s.irrigationTemperature, 30.0f);
    Field(2250);
    m_dev->Call(Entry::irrigationoff);
    m_dev->Call(Entry::fixationoff);
    s = zel::sim::Control().Snapshot();
    EXPECT_FALSE(s.irrigating);
    EXPECT_FALSE(s.fixationLight);
    EXPECT_DOUBLE_EQ(s.irrigationStart, 5.0);  // the response goes on after the water stops
    EXPECT_NE(m_dev->Info().find("VIRTUAL"), std::string::npos);
    EXPECT_EQ(m_dev->VersionInfo(), "VIRTUAL 1.0");
    EXPECT_EQ(m_dev->StatedInterfaceVersion(), InterfaceVersion());
    EXPECT_EQ(m_dev->Call(Entry::opto), 0);
}

}  // namespace

namespace {

struct IrrigationCase {
    zel::sim::Ear ear;
    float temperature;
    double sign;  // of the slow phases in tracker X
};

class VirtualPluginIrrigation : public VirtualPlugin,
                                public ::testing::WithParamInterface<IrrigationCase> {};

// irrigationon through the plug-in starts the patient's caloric response for the ear and
// temperature the irrigator holds.
TEST_P(VirtualPluginIrrigation, SlowPhasesFollowTheCaloricSign) {
    zel::sim::PatientParameters pp;
    pp.blinkRate = 0.0;
    zel::sim::SeatPatient(pp);
    zel::sim::Control().SetIrrigator(GetParam().ear, GetParam().temperature);
    m_dev->InitDevice();
    m_dev->Call(Entry::fixationoff);
    Field(0);
    m_dev->Call(Entry::irrigationon);
    std::vector<double> v;
    double last = Field(1).horizontalDeg;
    for (int k = 2; k < 4500; ++k) {  // 90 s
        double x = Field(k).horizontalDeg;
        if (k > 3000) v.push_back((x - last) / kField);
        last = x;
        if (k == 2000) m_dev->Call(Entry::irrigationoff);
    }
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    EXPECT_GT(v[v.size() / 2] * GetParam().sign, 15.0);
}

INSTANTIATE_TEST_SUITE_P(Irrigations, VirtualPluginIrrigation,
                         ::testing::Values(IrrigationCase{zel::sim::Ear::Right, 44.0f, 1.0},
                                           IrrigationCase{zel::sim::Ear::Left, 30.0f, 1.0},
                                           IrrigationCase{zel::sim::Ear::Right, 30.0f, -1.0},
                                           IrrigationCase{zel::sim::Ear::Left, 44.0f, -1.0}));

}  // namespace
