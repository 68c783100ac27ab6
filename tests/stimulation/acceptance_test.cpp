// End to end without a window: the VIRTUAL stimulator moves the target, the virtual patient
// follows it, the virtual camera films the eye, the acquisition tracks and stores the samples.
// What the samples show must be the patient's own latency and gain.
#include "stimulation/device.h"

#include "common/acquisitionrun.h"
#include "sim/patient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

using namespace zel;
using namespace zel::stimulation;

namespace {

constexpr double kField = 0.020;
constexpr double kUnitsPerDegree = 8.0 * 6.0;  // eighths of a pixel, 6 camera pixels a degree

class StimulationAcceptance : public zel::testing::AcquisitionTest {
protected:
    void SetUp() override {
        AcquisitionTest::SetUp();
        Config(
            "[SYSTEM]\nsizebufferinpoint=3000\nglasses=on\n[SPOT]\nglasses=on\nlinedev0="
            "PCL\nlineadr0=300\nlinenum0=0\n"
            "[GRABBER]\nboard0=simulated\npacing=fast\nfastsleep=1\n"
            "[DEVICEDLL]\ndir=" +
            zel::testing::BinaryDir() + "/plugins\n");
        // A plain picture renders fastest; the tracker does not need the noise.
        m_dir.Write("zelvirtual.cfg", "[CAMERA]\nnoise=0\nlashes=0\n");
        video::StartGrabberBoards();
    }
    void TearDown() override {
        video::StopGrabberBoards();
        AcquisitionTest::TearDown();
    }

    // Runs an acquisition of n samples; `perFrame` is the recording thread's work on each
    // field (stepping the stimulator), given the frame count.
    void Record(int n, const std::function<void(int frame)>& perFrame) {
        const std::vector<std::int16_t> x = zel::testing::RecordSamples(m_host, n, perFrame);
        m_x.assign(x.begin(), x.end());
    }

    zel::testing::SimulatedEyeHost m_host;
    std::vector<double> m_x;  // horizontal samples, tracker units
};

TEST_F(StimulationAcceptance, SaccadeLatencyOfThePatientWithinAField) {
    sim::PatientParameters pp;
    pp.saccadeLatency = 0.250;
    pp.saccadeLatencyJitter = 0.0;
    pp.blinkRate = 0.0;
    sim::SeatPatient(pp);
    auto dev = CreateStimulatorDevice("VIRTUAL");
    ASSERT_TRUE(dev->Loaded());
    dev->InitDevice();
    dev->Call(Entry::initsaccade, 0, 0, 0, 0);
    const int steps[2] = {10, -10};
    int next = 0, frameTarget = 0;
    std::vector<int> tops;
    Record(330, [&](int frame) {
        if (frame >= frameTarget) {
            dev->Call(Entry::saccade, steps[next], steps[1 - next], 0, 0);
            next = 1 - next;
            frameTarget = frame + 40;
        }
        if (dev->ReadTop() == 1) tops.push_back(video::Stream().sampleIndex.load());
    });
    dev->Call(Entry::finitsaccade, 0, 0);
    dev->FinitDevice();
    DestroyStimulatorDevice(std::move(dev));
    ASSERT_GE(m_x.size(), 300u);
    ASSERT_GE(tops.size(), 7u);

    // Onset: the first sample that has left the position held before the jump by a degree.
    std::vector<double> latencies;
    for (std::size_t k = 1; k + 1 < tops.size(); ++k) {
        const int top = tops[k];
        const double before = m_x[static_cast<std::size_t>(top)];
        for (int i = top + 1; i < tops[k + 1] && i < static_cast<int>(m_x.size()); ++i) {
            if (std::fabs(m_x[static_cast<std::size_t>(i)] - before) > kUnitsPerDegree) {
                latencies.push_back((i - top) * kField);
                break;
            }
        }
    }
    ASSERT_GE(latencies.size(), 5u);
    // Gaze towards positive degrees is towards increasing tracker X. The tops alternate +10
    // and -10 degrees from the first: just before top 3 the eye is at +10, before top 4 at -10.
    const double atPlus = m_x[static_cast<std::size_t>(tops[3]) - 1];
    const double atMinus = m_x[static_cast<std::size_t>(tops[4]) - 1];
    EXPECT_NEAR(atPlus - atMinus, 20.0 * kUnitsPerDegree, 2.0 * kUnitsPerDegree);
    std::sort(latencies.begin(), latencies.end());
    const double median = latencies[latencies.size() / 2];
    EXPECT_NEAR(median, 0.250, 0.020) << "median of " << latencies.size();
    for (const auto& r : m_reports.Reports()) ADD_FAILURE() << r.code << " " << r.text;
}

TEST_F(StimulationAcceptance, PursuitGainOfThePatientWithinFiveHundredths) {
    sim::PatientParameters pp;
    pp.pursuitGain = 0.80;
    pp.blinkRate = 0.0;
    sim::SeatPatient(pp);
    auto dev = CreateStimulatorDevice("VIRTUAL");
    dev->InitDevice();
    InitPursuit(*dev, 2.5f, 20.0f, kSine, false);
    std::vector<int> tops;
    Record(330, [&](int) {
        dev->Call(Entry::pursuit);
        if (dev->ReadTop() == 1) tops.push_back(video::Stream().sampleIndex.load());
    });
    dev->Call(Entry::finitpursuit, 0, 0);
    dev->FinitDevice();
    DestroyStimulatorDevice(std::move(dev));
    ASSERT_GE(tops.size(), 2u);
    ASSERT_GE(m_x.size(), 300u);

    // The target of the samples: a sine of 20 degrees and 2.5 s from the first top on.
    const double w = 2.0 * 3.14159265358979 / 2.5;
    std::vector<double> eyeV, targetV;
    for (std::size_t i = static_cast<std::size_t>(tops[0]) + 25; i + 1 < m_x.size(); ++i) {
        const double t = (static_cast<double>(i) - tops[0]) * kField;
        eyeV.push_back((m_x[i + 1] - m_x[i - 1]) / (2.0 * kField) / kUnitsPerDegree);
        targetV.push_back(10.0 * w * std::sin(w * t));
    }
    // Smooth phases only: samples far from any catch-up saccade.
    std::vector<bool> fast(eyeV.size(), false);
    for (std::size_t i = 0; i < eyeV.size(); ++i)
        if (std::fabs(eyeV[i] - 0.8 * targetV[i]) > 25.0)
            for (std::size_t j = i >= 3 ? i - 3 : 0; j < std::min(eyeV.size(), i + 4); ++j)
                fast[j] = true;
    double num = 0.0, den = 0.0;
    for (std::size_t i = 0; i < eyeV.size(); ++i) {
        if (fast[i] || std::fabs(targetV[i]) < 10.0) continue;
        num += eyeV[i] * targetV[i];
        den += targetV[i] * targetV[i];
    }
    ASSERT_GT(den, 0.0);
    EXPECT_NEAR(num / den, 0.80, 0.05);
}

}  // namespace
