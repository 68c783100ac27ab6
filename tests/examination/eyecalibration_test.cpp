// The eye calibration without windows: the VIRTUAL device moves the target, the virtual
// patient follows it, the camera films the eye; the levels found give the patient's true
// degrees per tracker unit. Its devices, capabilities, refusals and the stop before recording.
#include "fixture.h"
#include "headlesshost.h"

#include "common/tempdir.h"
#include "core/appstate.h"
#include "core/commandids.h"
#include "examination/eyecalibration.h"
#include "sim/control.h"
#include "sim/lab.h"
#include "sim/patient.h"
#include "video/grabber.h"
#include "video/tracker.h"

#include <cmath>

namespace zel::examination {
namespace {

using testing::HeadlessHost;

// The camera films 6 pixels a degree; tracker units are eighths of a pixel (or of a line).
constexpr double kTrueFactor = 1.0 / 48.0;

class EyeCalibration : public testing::ExaminationTest {
protected:
    void SetUp() override {
        ExaminationTest::SetUp();
        m_dir.Write("zelmora.cfg",
                    "[SYSTEM]\nsizebufferinpoint=3000\nglasses=on\nhelmet=on\n"
                    "[SPOT]\nglasses=off\nhelmet=off\n[GRABBER]\npacing=fast\nfastsleep=0\n"
                    "[CALIBRATION]\ndevice_title_0=Barre\ndevice_drv_0=VIRTUAL\n"
                    "device_title_1=Autre\ndef_amp_1=20.0\ndef_per_1=4\n"
                    "[DEVICEDLL]\ndir=" +
                        zel::testing::BinaryDir() + "/plugins\n");
        testing::RecordingStateUp();
    }
    void TearDown() override {
        testing::RecordingStateDown();
        ExaminationTest::TearDown();
    }
    std::unique_ptr<EyeCalibrationRun> Run(std::uint32_t eye, std::uint32_t axis,
                                           std::uint32_t system = kGoggles, int device = 1) {
        return std::make_unique<EyeCalibrationRun>(
            NewCalibration(MenuSelection{eye, axis, system, device}, m_where));
    }
    HeadlessHost m_host;
};

struct Placement {
    std::uint32_t eye, axis;
};

class EyeCalibrationFactor : public EyeCalibration,
                             public ::testing::WithParamInterface<Placement> {};

TEST_P(EyeCalibrationFactor, TheStoredFactorIsThePatientsDegreesPerUnit) {
    const Placement p = GetParam();
    sim::SeatPatient(sim::PatientParameters{});
    auto run = Run(p.eye, p.axis);
    ASSERT_TRUE(run->Start(m_host));
    run->Record();
    ASSERT_TRUE(m_host.WaitCommand());
    EXPECT_EQ(m_host.commands[0], core::kCmdCalibStop);
    ASSERT_TRUE(run->Stop(m_host));
    EXPECT_EQ(run->Test().header.sampleCount, 500u);
    EXPECT_TRUE(run->Levels().fromJumps) << run->Levels().jumps << " jumps";
    ASSERT_EQ(run->Accept(testing::kMonday12March2001Noon), TestFileStatus::Ok);

    auto saved = ListTests(TestType::Calibration, m_where);
    ASSERT_EQ(saved.size(), 1u);
    const auto& c = static_cast<const CalibrationTest&>(*saved[0]);
    EXPECT_EQ(c.header.signalFlags, p.eye | p.axis);
    EXPECT_EQ(c.block.videoSaveTime, 1234u);
    EXPECT_EQ(c.block.box[0], 119);
    EXPECT_FLOAT_EQ(c.block.amplitude, 30.0f);
    EXPECT_FLOAT_EQ(c.block.period, 2.0f);
    EXPECT_EQ(c.block.calibrationType, kTypeNormal);
    EXPECT_NEAR(c.Factor(), kTrueFactor, 0.03 * kTrueFactor)
        << "levels " << run->Levels().level1 << " " << run->Levels().level2;

    // A later test of that eye and axis finds it and copies its factor.
    CaloricTest later(m_where);
    later.header.signalFlags = p.eye | p.axis;
    EXPECT_EQ(FindCalibrations(later, m_host), 8);
    EXPECT_FLOAT_EQ(CalibrationFactorOf(later.header, *FirstSelectedSignal(p.eye | p.axis)),
                    c.Factor());
    EXPECT_TRUE(Reports().empty()) << Reports()[0];
}

INSTANTIATE_TEST_SUITE_P(BothEyesBothAxes, EyeCalibrationFactor,
                         ::testing::Values(Placement{kRightEye, kHorizontal},
                                           Placement{kRightEye, kVertical},
                                           Placement{kLeftEye, kHorizontal},
                                           Placement{kLeftEye, kVertical}));

TEST_F(EyeCalibration, AStopBeforeRecordingWritesNothing) {
    auto run = Run(kRightEye, kHorizontal);
    ASSERT_TRUE(run->Start(m_host));
    EXPECT_TRUE(core::TestFlag(core::RecordingInProgress));
    zel::testing::WaitFrames(5);
    EXPECT_FALSE(run->Stop(m_host));
    EXPECT_FALSE(core::AnyFlag(core::RecordingInProgress | core::AcquisitionRunning));
    EXPECT_EQ(run->Accept(), TestFileStatus::Ok);
    EXPECT_FALSE(Exists(".CAB"));
    EXPECT_FALSE(Exists(".BS"));
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"hide", "toolbar 120", "destroy"}));
    EXPECT_EQ(m_host.buttons,
              (std::vector<std::uint32_t>{0, core::kCmdCalibRecord, core::kCmdCalibStop, 0}));
}

TEST_F(EyeCalibration, ADeviceOutsideOneToFourIsRefused) {
    auto run = Run(kRightEye, kHorizontal, kGoggles, 5);
    EXPECT_FALSE(run->Start(m_host));
    EXPECT_EQ(Reports(), std::vector<std::string>{"CAB.ITS.LOC.000"});
    EXPECT_FALSE(core::AnyFlag(core::AcquisitionRunning | core::RecordingInProgress));
}

TEST_F(EyeCalibration, NewCalibrationsTakeTheMenusAndTheDevicesDefaults) {
    auto c = NewCalibration(MenuSelection{kLeftEye, kVertical, kHelmet, 2}, m_where);
    EXPECT_EQ(c->header.signalFlags, kLeftEye | kVertical);
    EXPECT_EQ(c->header.systemType, kHelmet);
    EXPECT_EQ(c->device, 2);
    EXPECT_FLOAT_EQ(c->block.amplitude, 20.0f);
    EXPECT_FLOAT_EQ(c->block.period, 4.0f);
    EXPECT_EQ(c->block.calibrationType, kTypeNormal);
    ChooseCalibrationDevice(*c, 3);
    EXPECT_FLOAT_EQ(c->block.period, 20.0f);
    EXPECT_FLOAT_EQ(c->block.amplitude, 30.0f);
    const CalibrationDeviceSettings d = ReadCalibrationDevice(3);
    EXPECT_EQ(d.title, "off");
    EXPECT_EQ(d.driver, "VIRTUAL");
}

TEST_F(EyeCalibration, CapabilitiesComeFromTheDevicesSection) {
    m_dir.Write("zeldevice.cfg",
                "[VIRTUAL]\ncap_cab_per_1=1.5\ncap_cab_per_2=0\ncap_cab_amp_3=45.0\n"
                "cap_cab_type_bi=1\ncap_cab_per_cust=1\n");
    const CalibrationCapabilities c = ReadCalibrationCapabilities("VIRTUAL");
    EXPECT_EQ(c.period[0], "1.5");
    EXPECT_EQ(c.period[1], "0");
    EXPECT_EQ(c.period[2], "");
    EXPECT_EQ(c.amplitude[2], "45.0");
    EXPECT_TRUE(c.typeNormal);
    EXPECT_FALSE(c.typeByCentre);
    EXPECT_TRUE(c.customPeriod);
    EXPECT_FALSE(c.customAmplitude);
    EXPECT_EQ(CapabilityPeriodText("VIRTUAL", 2), "4.0");
    EXPECT_EQ(CapabilityAmplitudeText("VIRTUAL", 2), "45.0");
}

}  // namespace
}  // namespace zel::examination
