// End to end on the virtual lab: a saccade test recorded through the life cycle with the
// VIRTUAL stimulator, saved, opened as a result set and analysed. The virtual patient's latency,
// gain and main sequence are known, so the figures must be his.
#include "saccade/results.h"
#include "saccade/virtualrun.h"

#include "common/acquisitionrun.h"
#include "common/plugins.h"
#include "examination/fixture.h"
#include "examination/headlesshost.h"
#include "examination/testlisting.h"
#include "saccade/hooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace zel::saccade {
namespace {

// Steps of 10, 20, 30, 15 and 5 degrees, either way, 1.5 s each.
constexpr const char* kSequenceFile =
    "[LIST]\n0=Mixte\n[Mixte]\n0=5, 15\n1=-5, 15\n2=15, 15\n3=-15, 15\n4=0, 15\n";

class VirtualSaccades : public zel::testing::AcquisitionTest {
protected:
    void SetUp() override {
        AcquisitionTest::SetUp();
        Config(
            "[SYSTEM]\nsizebufferinpoint=3000\nglasses=on\n[SPOT]\nglasses=off\n[GRABBER]\n"
            "board0=simulated\npacing=fast\nfastsleep=0\n[DEVICEDLL]\ndir=" +
            zel::testing::BinaryDir() + "/plugins\n");
        m_dir.Write("zelsaccade.cfg", kSequenceFile);
        m_where = {m_dir.Path() + "/", examination::testing::kUnique};
    }
    bool Exists(const std::string& extension) const {
        return std::filesystem::exists(
            m_dir.File(std::string(examination::testing::kUnique) + extension));
    }

    // Records 24 s of the sequence on the patient and opens the saved test.
    std::unique_ptr<SaccadeResults> RecordAndOpen(const sim::PatientParameters& patient) {
        VirtualSaccadeOptions o;
        o.where = m_where;
        o.patient = patient;
        o.sequence = "Mixte";
        o.samples = 1200;
        const VirtualSaccadeOutcome out = RecordVirtualSaccades(o);
        EXPECT_TRUE(out.reachedLimit) << out.error;
        EXPECT_TRUE(out.saved);
        if (!out.saved) return nullptr;
        auto r = std::make_unique<SaccadeResults>();
        auto test = std::make_unique<examination::SaccadeTest>(m_where);
        EXPECT_EQ(examination::FindTestBySuffix(*test, out.suffix),
                  examination::TestFileStatus::Ok);
        r->signalFlags = examination::kRightEye | examination::kHorizontal;
        r->SetTest(std::move(test));
        EXPECT_TRUE(OpenSaccadeResults(*r));
        return r;
    }

    examination::TestLocation m_where;
};

struct Figures {
    int valid = 0;
    double latency = 0, precision = 0;
    int slow = 0, judged = 0;
    int largeSlow = 0, large = 0;  // of 10 degrees and more
};

Figures Summarise(const SaccadeResults& r) {
    Figures f;
    const SaccadeAnalysis& an = r.analysis;
    for (int i = 0; i < an.count; ++i) {
        const SaccadeRecord& s = an.records[static_cast<std::size_t>(i)];
        if (!s.Valid() || !s.Taken()) continue;
        ++f.valid;
        f.latency += s.latency;
        f.precision += s.precision;
        const MainSequence m = JudgeMainSequence(s.EyeAmplitude(r.factor), s.peakVelocity);
        if (m == MainSequence::NotJudged) continue;
        ++f.judged;
        if (m == MainSequence::Slow) ++f.slow;
        if (std::fabs(s.EyeAmplitude(r.factor)) < 10.0f) continue;
        ++f.large;
        if (m == MainSequence::Slow) ++f.largeSlow;
    }
    if (f.valid) {
        f.latency /= f.valid;
        f.precision /= f.valid;
    }
    return f;
}

TEST_F(VirtualSaccades, LatencyPrecisionAndMainSequenceOfANormalPatient) {
    sim::PatientParameters p;
    p.saccadeLatency = 0.200;
    p.saccadeUndershoot = 0.10;  // gain 0.9
    p.blinkRate = 0.0;
    auto r = RecordAndOpen(p);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->factor, kVirtualCameraFactor, 1e-9);
    ASSERT_GE(r->analysis.count, 14);
    const Figures f = Summarise(*r);
    EXPECT_GE(f.valid, r->analysis.count - 2);
    EXPECT_NEAR(f.latency, 200.0, 20.0);
    EXPECT_NEAR(f.precision, 90.0, 5.0);
    // Both directions are averaged.
    EXPECT_GT(r->analysis.all.count[kGauche], 4);
    EXPECT_GT(r->analysis.all.count[kDroite], 4);
    EXPECT_NEAR(r->analysis.all.latency[kGauche], 200.0, 25.0);
    EXPECT_NEAR(r->analysis.all.latency[kDroite], 200.0, 25.0);
    // His saccades lie in the normal band.
    ASSERT_GT(f.judged, 10);
    EXPECT_LE(f.slow, 1);
}

TEST_F(VirtualSaccades, SlowedSaccadesFallBelowTheNormalBand) {
    sim::PatientParameters p;
    p.blinkRate = 0.0;
    // Three to four times the normal duration: 10 ms a degree and 80 ms.
    p.durationPerDegree = 0.010;
    p.durationIntercept = 0.080;
    auto r = RecordAndOpen(p);
    ASSERT_TRUE(r);
    const Figures f = Summarise(*r);
    // The band is widest apart at large amplitudes, where slowing shows most.
    ASSERT_GE(f.large, 8);
    EXPECT_EQ(f.largeSlow, f.large);
    // The accuracy is untouched. (A slow saccade crosses the onset threshold later: its
    // latency reads some 40 ms long.)
    EXPECT_NEAR(f.precision, 90.0, 5.0);
}

TEST_F(VirtualSaccades, AStopBeforeTheRecordStoresNoTest) {
    video::StartGrabberBoards();
    SaccadeHooks hooks;
    auto d = std::make_unique<examination::SaccadeTest>(m_where);
    d->header.signalFlags = examination::kRightEye | examination::kHorizontal;
    examination::SetFieldText(d->block.sequence, sizeof d->block.sequence, "Mixte");
    examination::testing::HeadlessHost host;
    examination::ExaminationRun run(hooks, std::move(d));
    run.Start(host);
    // The target steps from the live phase on.
    zel::testing::WaitFrames(100);
    EXPECT_GE(run.Events() ? run.Events()->StepCount() : 0, 5);
    EXPECT_EQ(run.StopAndSave(host), examination::TestFileStatus::Ok);
    EXPECT_FALSE(run.Saved());
    EXPECT_TRUE(examination::ListTests(examination::TestType::Saccade, m_where).empty());
    EXPECT_FALSE(Exists(".SAC"));
    video::StopGrabberBoards();
}

}  // namespace
}  // namespace zel::saccade
