// A pursuit test of the virtual lab from zelmora-cli, end to end: the virtual patient follows
// the VIRTUAL target with a known gain and catch-up saccades, the camera films it, the life
// cycle records and saves the test, and analyse pursuit reads it. The figures are checked
// against a reading of the stored files written here apart from the library, and our gain
// without saccades against the patient's true gain.
#include "common/configured.h"
#include "common/runprogram.h"
#include "examination/testfiles.h"
#include "examination/zonefile.h"
#include "patients/database.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

namespace zel::pursuit {
namespace {

constexpr const char* kUnique = "KQWMRTZBALXHPEN";

double Field(const std::string& json, const std::string& key) {
    const std::regex re("\"" + key + "\":(-?[0-9.eE+-]+)");
    std::smatch m;
    if (!std::regex_search(json, m, re)) {
        ADD_FAILURE() << "no " << key << " in " << json;
        return NAN;
    }
    return std::stod(m[1]);
}

// The analysis read off the stored files, step by step, in single precision where the
// figures are single.
struct Reading {
    float gainLeft = 0, gainRight = 0, meanLeft = 0, meanRight = 0, maxTarget = 0;
};

std::vector<int> Velocity(const std::vector<int>& x) {
    const int n = static_cast<int>(x.size());
    std::vector<int> d(x.size(), 0), v(x.size(), 0);
    for (int i = 2; i <= n - 3; ++i) d[i] = (x[i + 2] - x[i - 2]) * 10;
    for (int i = 2; i <= n - 3; ++i)
        v[i] = static_cast<std::int16_t>((2 * (d[i - 1] + d[i] + d[i + 1]) + d[i - 2] + d[i + 2]) >>
                                         3);
    return v;
}

Reading Read(const examination::PursuitTest& t, const examination::TraceData& trace,
             const examination::ZoneList& zones) {
    const auto& b = t.block;
    const float factor = t.header.factorRightH;
    const std::vector<int> x(trace.rightH.begin(), trace.rightH.end());
    const int n = static_cast<int>(x.size());
    const float P = 50.0f * b.measuredPeriod;
    std::vector<int> units(x.size());
    for (int i = 0; i < n; ++i) {
        const double phase = ((i - P / 4.0f) - b.firstTop) * 2.0 * M_PI / P;
        const int tenths =
            static_cast<int>(std::sin(phase) * 5.0 * b.amplitude + 5.0 * b.amplitude);
        units[i] = static_cast<int>(tenths / (factor * 10.0f));
    }
    const std::vector<int> e = Velocity(x), tv = Velocity(units);
    Reading r;
    r.maxTarget = b.amplitude * (1.0f / b.measuredPeriod) * static_cast<float>(M_PI);
    long long eyeSum[2] = {0, 0};
    int eyeCount[2] = {0, 0}, gainCount[2] = {0, 0};
    float gainSum[2] = {0, 0};
    for (int z = 0; z < zones.count; ++z) {
        for (int i = std::max(0, zones.start[z]); i < std::min(n, zones.end[z]); ++i) {
            const int side = e[i] >= 0 ? 0 : 1;
            eyeSum[side] += std::abs(e[i]);
            ++eyeCount[side];
            if (std::abs(e[i]) < 1.3f * std::abs(tv[i]) && tv[i] != 0) {
                const int s = tv[i] > 0 ? 0 : 1;
                gainSum[s] += std::fabs(static_cast<float>(e[i]) / static_cast<float>(tv[i]));
                ++gainCount[s];
            }
        }
    }
    if (gainCount[0] > 5) r.gainLeft = gainSum[0] * 100.0f / gainCount[0];
    if (gainCount[1] > 5) r.gainRight = gainSum[1] * 100.0f / gainCount[1];
    if (eyeCount[0] > 20) r.meanLeft = static_cast<float>(eyeSum[0]) * factor / eyeCount[0];
    if (eyeCount[1] > 20) r.meanRight = static_cast<float>(eyeSum[1]) * factor / eyeCount[1];
    return r;
}

class PursuitEndToEnd : public zel::testing::ConfiguredTest,
                        public ::testing::WithParamInterface<double> {
protected:
    void SetUp() override {
        ConfiguredTest::SetUp();
        m_dir.Write("zelmora.cfg",
                    "[SYSTEM]\nsizebufferinpoint=20000\nglasses=on\n[SPOT]\n"
                    "glasses=off\n[GRABBER]\npacing=fast\nfastsleep=0\n"
                    "[DEVICEDLL]\ndir=" +
                        zel::testing::BinaryDir() + "/plugins\n");
        patients::Patient p;
        p.record.SetName("MARTIN");
        p.record.SetFirstName("Paul");
        ASSERT_EQ(patients::AppendNewRecord(patients::SplitDatabasePath(m_dir.File("p.bdm")), p,
                                            1000, [] { return std::string(kUnique); }),
                  patients::FileStatus::Ok);
    }
    zel::testing::ProgramResult Cli(const std::string& args) {
        return zel::testing::RunCli("--config-dir '" + m_dir.Path() + "' " + args + " --db '" +
                                    m_dir.File("p.bdm") + "' --patient " + kUnique);
    }
};

TEST_P(PursuitEndToEnd, FiguresAsReadAndTheDesaccadedGainOfThePatient) {
    const double gain = GetParam();
    const auto sim = Cli("simulate pursuit --seconds 30 --pursuit-gain " + std::to_string(gain));
    ASSERT_EQ(sim.status, 0) << sim.out;
    EXPECT_EQ(Field(sim.out, "samples"), 1500);
    EXPECT_NEAR(Field(sim.out, "measuredPeriod"), 2.5, 0.01);
    const auto out = Cli("analyse pursuit --suffix 0");
    ASSERT_EQ(out.status, 0) << out.out;

    const examination::TestLocation where{m_dir.Path() + "/", kUnique};
    examination::PursuitTest t(where);
    ASSERT_EQ(examination::FindTestBySuffix(t, '0'), examination::TestFileStatus::Ok);
    examination::TraceData trace;
    ASSERT_TRUE(examination::LoadTrace(t, trace));
    examination::ZoneList zones;
    examination::ReadZoneFile(zones, where, ".PZ", '0');
    ASSERT_EQ(zones.count, 1);
    EXPECT_EQ(zones.end[0], 1500);
    EXPECT_GT(t.block.firstTop, 0);
    EXPECT_LT(t.block.firstTop, 125);
    EXPECT_NEAR(t.header.factorRightH, 1.0 / 48.0, 0.03 / 48.0);  // 6 pixels a degree

    const Reading r = Read(t, trace, zones);
    EXPECT_NEAR(Field(out.out, "gainLeft"), r.gainLeft, 1e-4 * r.gainLeft);
    EXPECT_NEAR(Field(out.out, "gainRight"), r.gainRight, 1e-4 * r.gainRight);
    EXPECT_NEAR(Field(out.out, "meanVelocityLeft"), r.meanLeft, 1e-4 * r.meanLeft);
    EXPECT_NEAR(Field(out.out, "meanVelocityRight"), r.meanRight, 1e-4 * r.meanRight);
    EXPECT_NEAR(Field(out.out, "maxTargetVelocity"), r.maxTarget, 1e-4);
    EXPECT_GT(r.gainLeft, 0.0f);
    EXPECT_GT(r.gainRight, 0.0f);

    const std::string ours = out.out.substr(out.out.find("\"desaccadedGain\""));
    EXPECT_NEAR(Field(ours, "left"), gain, 0.05) << out.out;
    EXPECT_NEAR(Field(ours, "right"), gain, 0.05) << out.out;
}

INSTANTIATE_TEST_SUITE_P(Gains, PursuitEndToEnd, ::testing::Values(0.9, 0.5));

}  // namespace
}  // namespace zel::pursuit
