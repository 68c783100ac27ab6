// zelmora-cli simulate calibration: the patient's video settings from the virtual camera, an
// eye calibration recorded on the virtual patient through the workstation's recording, the
// .CAB test saved with the patient's true degrees per tracker unit.
#include "fixture.h"

#include "common/runprogram.h"
#include "common/tempdir.h"
#include "patients/database.h"
#include "video/videosettings.h"

#include <gtest/gtest.h>

namespace zel::examination {
namespace {

using testing::kUnique;

constexpr double kTrueFactor = 1.0 / 48.0;  // 6 pixels a degree, 8 units a pixel

class SimulateCalibrationCli : public testing::ExaminationTest {
protected:
    void SetUp() override {
        ExaminationTest::SetUp();
        m_dir.Write("zelmora.cfg",
                    "[SYSTEM]\nsizebufferinpoint=3000\nglasses=on\nhelmet=on\n"
                    "[SPOT]\nglasses=off\nhelmet=off\n[DEVICEDLL]\ndir=" +
                        zel::testing::BinaryDir() + "/plugins\n");
        patients::Patient p;
        p.record.SetName("MARTIN");
        p.record.SetFirstName("Paul");
        ASSERT_EQ(patients::AppendNewRecord(patients::SplitDatabasePath(m_dir.File("p.bdm")), p,
                                            1000, [] { return std::string(kUnique); }),
                  patients::FileStatus::Ok);
    }
    zel::testing::ProgramResult Cli(const std::string& args) {
        return zel::testing::RunCli("--config-dir '" + m_dir.Path() +
                                    "' simulate calibration --db '" + m_dir.File("p.bdm") + "' " +
                                    args);
    }
};

struct Placement {
    const char* eye;
    const char* axis;
    const char* system;
    std::uint32_t flags, systemType;
};

class SimulateCalibrationFactor : public SimulateCalibrationCli,
                                  public ::testing::WithParamInterface<Placement> {};

TEST_P(SimulateCalibrationFactor, SavesThePatientsDegreesPerUnit) {
    const Placement p = GetParam();
    const auto r = Cli(std::string("--patient ") + kUnique + " --eye " + p.eye + " --axis " +
                       p.axis + " --system " + p.system);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"suffix\":\"0\""), std::string::npos) << r.out;
    auto saved = ListTests(TestType::Calibration, m_where);
    ASSERT_EQ(saved.size(), 1u);
    const auto& c = static_cast<const CalibrationTest&>(*saved[0]);
    EXPECT_EQ(c.header.signalFlags, p.flags);
    EXPECT_EQ(c.header.systemType, p.systemType);
    EXPECT_EQ(c.header.sampleCount, 500u);
    EXPECT_NEAR(c.Factor(), kTrueFactor, 0.03 * kTrueFactor) << r.out;
    // Made with the video settings it saved: a later test of the eye finds it.
    video::VideoSettings v;
    ASSERT_TRUE(video::LoadVideoSettingsFile(
        v, video::VideoSettingsPath(m_where.directory, kUnique, p.flags & (kRightEye | kLeftEye),
                                    p.systemType)));
    EXPECT_EQ(c.block.videoSaveTime, v.saved);
    EXPECT_EQ(c.block.box[0], v.boxLeft);
    EXPECT_EQ(c.block.box[3], v.boxBottom);
}

INSTANTIATE_TEST_SUITE_P(
    BothEyesBothAxes, SimulateCalibrationFactor,
    ::testing::Values(Placement{"right", "h", "goggles", kRightEye | kHorizontal, kGoggles},
                      Placement{"right", "v", "helmet", kRightEye | kVertical, kHelmet},
                      Placement{"left", "h", "goggles", kLeftEye | kHorizontal, kGoggles},
                      Placement{"left", "v", "goggles", kLeftEye | kVertical, kGoggles}));

TEST_F(SimulateCalibrationCli, RefusesWhatItCannotDo) {
    const std::string u = std::string(" --patient ") + kUnique;
    EXPECT_EQ(Cli(u + " --eye middle --axis h").status, 2);
    EXPECT_EQ(Cli(u + " --eye right --axis diagonal").status, 2);
    EXPECT_EQ(Cli(u + " --eye right").status, 2);
    EXPECT_EQ(Cli(u + " --eye right --axis h --system chair").status, 2);
    EXPECT_EQ(Cli(" --patient ABCDEFGHIJKLMNO --eye right --axis h").status, 4);
    // Without its plug-in the target cannot move: refused before anything is written.
    m_dir.Write("zelmora.cfg", "[SYSTEM]\nsizebufferinpoint=3000\nglasses=on\n[DEVICEDLL]\ndir=" +
                                   m_dir.Path() + "\n");
    EXPECT_EQ(Cli(u + " --eye right --axis h").status, 1);
    EXPECT_FALSE(Exists(".CAB"));
}

}  // namespace
}  // namespace zel::examination
