// End to end: a virtual patient with a known spontaneous nystagmus in darkness, filmed by the
// virtual camera, tracked and stored by the acquisition; the mean slow-phase velocity of the
// retained beats, with the camera's true calibration factor, must be the patient's own.
#include "nystagmus/detect.h"
#include "nystagmus/measures.h"

#include "common/acquisitionrun.h"
#include "sim/patient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace zel;

namespace {

// Eighths of a pixel, 6 camera pixels a degree: the true factor is 1/48 degree a unit.
constexpr float kFactor = 1.0f / 48.0f;

class VirtualNystagmus : public zel::testing::AcquisitionTest,
                         public ::testing::WithParamInterface<double> {
protected:
    void SetUp() override {
        AcquisitionTest::SetUp();
        Config(
            "[SYSTEM]\nsizebufferinpoint=3000\nglasses=on\n"
            "[GRABBER]\nboard0=simulated\npacing=fast\nfastsleep=0\n");
        video::StartGrabberBoards();
    }
    void TearDown() override {
        video::StopGrabberBoards();
        AcquisitionTest::TearDown();
    }

    zel::testing::SimulatedEyeHost m_host;
};

TEST_P(VirtualNystagmus, MeanSlowPhaseVelocityWithinTenPercent) {
    const double spv = GetParam();
    sim::PatientParameters pp;
    pp.spontaneousSpv = spv;  // in darkness: no target, no fixation light
    sim::SeatPatient(pp);
    const int n = 400;  // 8 seconds: 18 to 40 beats
    const std::vector<std::int16_t> x = zel::testing::RecordSamples(m_host, n);
    ASSERT_GE(static_cast<int>(x.size()), n - 1);

    nystagmus::NystagmusList list;
    nystagmus::DetectNystagmus(x.data(), static_cast<std::int32_t>(x.size()), list,
                               nystagmus::ToleranceSettings{});
    // The first second holds the tracker's settling from its start: outside the compute zone.
    const std::int32_t zs[] = {50}, ze[] = {static_cast<std::int32_t>(x.size())};
    nystagmus::MarkZoneBeats(list, {zs, ze, 1, 1000});
    nystagmus::MarkIsolatedBeats(list);
    nystagmus::MarkWrongDirection(list, spv > 0 ? 1 : -1);

    double sum = 0.0;
    int k = 0;
    for (int i = 0; i < list.count; ++i) {
        const std::uint32_t f = list.flags[i];
        if (!(f & nystagmus::kInZone) ||
            (f & (nystagmus::kRejected | nystagmus::kExcluded | nystagmus::kWrongDirection)))
            continue;
        sum += list.slopes[i];
        ++k;
    }
    ASSERT_GE(k, 5) << "beats retained of " << list.count;
    const double measured = nystagmus::SlowPhaseVelocity(static_cast<float>(sum / k), kFactor);
    EXPECT_NEAR(measured, spv, 0.10 * std::fabs(spv)) << k << " beats";
}

INSTANTIATE_TEST_SUITE_P(Spv, VirtualNystagmus, ::testing::Values(5.0, 20.0, 60.0, -15.0),
                         [](const auto& info) {
                             const double v = info.param;
                             return (v < 0 ? std::string("Minus") : std::string()) +
                                    std::to_string(static_cast<int>(std::fabs(v))) + "DegPerSecond";
                         });

}  // namespace
