// The eye calibration end to end in the workstation, headless through the automation as an
// operator works: a new patient, the video calibration of the eye with its automatic search,
// then "Calibrage", "Nouveau..." for that eye and an axis, the recording on the VIRTUAL device
// and the virtual patient, the resolution window, "Accepter". The factor stored is the virtual
// patient's true degrees per tracker unit, and a later test of that signal finds it.
#include "automationscript.h"
#include "fixture.h"
#include "gui/workstation_fixture.h"

#include "core/appstate.h"
#include "core/commands.h"
#include "display/graph.h"
#include "examination/eyecalibration.h"
#include "examination/ui/eyecalibrationentry.h"
#include "examination/ui/resolutionwindow.h"
#include "patients/database.h"
#include "patients/ui/patientmanagement.h"
#include "patients/ui/workstationhost.h"
#include "platform/ports.h"
#include "shell/mainwindow.h"
#include "shell/workstation.h"
#include "sim/control.h"
#include "sim/lab.h"
#include "sim/patient.h"
#include "sim/simulatedsource.h"
#include "stimulation/digitalline.h"
#include "video/grabber.h"
#include "video/sources.h"
#include "video/tracker.h"
#include "video/ui/calibrationwindow.h"
#include "video/ui/workstationhost.h"

#include <QApplication>
#include <QDir>
#include <QThread>

namespace zel::examination {
namespace {

constexpr double kTrueFactor = 1.0 / 48.0;  // 6 pixels a degree, 8 units a pixel
constexpr const char* kReport = "Video Calibration Report";

struct Placement {
    std::uint32_t eye, axis;
};

class CalibrationEndToEnd : public zel::testing::WorkstationTest,
                            public ::testing::WithParamInterface<Placement> {
protected:
    CalibrationEndToEnd() {
        patients::ResetPatientState();
        video::ResetDominoLibrary();
        video::ResetGrabber();
        video::ResetStream();
        video::ResetTrackerState();
        platform::ResetPorts();
        sim::Lab().Reset();
        sim::Control().Reset();
        video::ResetFrameSources();
        sim::RegisterSimulatedSource();
        display::CreateSharedPens();
        m_entries.Set(core::CommandOwner::Patient,
                      [this](std::uint32_t w) { m_patients.PatientCommand(w); });
        m_hooks.closePatient = [this] { m_patients.ClosePatient(); };
        video::ui::InstallGrabberHooks(m_hooks);
        video::ui::InstallVideoCalibration(m_video, m_entries, m_hooks);
        m_acquisition.SetSpotLamp([](bool on) {
            stimulation::WriteSpotLamp(core::ConfigPath(core::kMainConfigFile), on);
        });
        m_entries.Set(core::CommandOwner::EyeCalibration,
                      [this](std::uint32_t w) { m_eye.Command(w); });
    }
    ~CalibrationEndToEnd() override {
        m_eye.Abandon();
        m_video.Close();
        m_station.reset();
        video::StopGrabberBoards();
        video::ResetDominoLibrary();
        video::ResetFrameSources();
        sim::Lab().Reset();
        core::ClearFlags(core::PatientOpen);
        patients::ResetPatientState();
    }
    bool RunLong(const std::vector<std::string>& script) {
        return testing::RunScript(m_host, m_log, script, m_failure);
    }
    // The search runs at the lowest priority beside the user-interface thread; its end is
    // awaited with the events going on, bounded only so that a stalled search fails.
    bool WaitForSearchEnd() {
        for (int i = 0; i < 60000; ++i) {
            video::ui::CalibrationWindow* w = m_video.Window();
            if (!w || !w->Calibration().SearchRunning()) return w != nullptr;
            QApplication::processEvents();
            QThread::msleep(10);
        }
        return false;
    }
    std::string Db() const { return m_dir.File("db/base.bdm"); }

    patients::ui::ResultClosers m_closers;
    patients::ui::PatientManagement m_patients{patients::ui::WorkstationPatientHost(m_closers)};
    video::ui::VideoCalibrationEntry m_video;
    video::ui::WorkstationHost m_acquisition;
    ui::EyeCalibrationEntry m_eye{m_acquisition};
};

TEST_P(CalibrationEndToEnd, PatientVideoThenEyeCalibrationGiveTheTrueFactor) {
    const Placement p = GetParam();
    const bool left = p.eye == kLeftEye;
    m_dir.Write("db/.keep", "");
    // The patient in the chair follows the target, as "Installer" of the virtual lab seats one.
    sim::SeatPatient(sim::PatientParameters{});
    Start("[SYSTEM]\nglasses=on\nsizebufferinpoint=3000\n[DATABASE]\ncurrent=" + Db() +
          "\n[SPOT]\nglasses=off\n[GRABBER]\npacing=fast\nfastsleep=0\n"
          "[CALIBRATION]\ndevice_title_0=Barre\ndevice_drv_0=VIRTUAL\n[DEVICEDLL]\ndir=" +
          zel::testing::BinaryDir() + "/plugins\n");
    const std::string view = left ? "Live - (Left eye, Glasses)" : "Live - (Right eye, Glasses)";
    ASSERT_TRUE(RunLong({"command CreatePatient", "dialog DLGNEWPAT", "set 1000 Martin",
                         "set 1001 Paul", "press 1", "wait-title Zelmora - MARTIN Paul",
                         left ? "menu VideoLeft" : "menu VideoRight", "menu VideoCalibration",
                         "wait-window " + view, std::string("wait-window ") + kReport}))
        << m_failure << "\n"
        << m_log.str();
    ASSERT_TRUE(WaitForSearchEnd());
    ASSERT_TRUE(RunLong({"command VideoSaveClose"})) << m_failure;
    QApplication::processEvents();
    ASSERT_EQ(m_video.Window(), nullptr);

    ASSERT_TRUE(RunLong({"menu CalibNew", "dialog DLGCALIBNEW",
                         std::string("check ") + (left ? "1033" : "1032") + " 1",
                         std::string("check ") + (p.axis == kVertical ? "1030" : "1031") + " 1",
                         "press 1", "command CalibRecord", "wait-window Résolution du calibrage"}))
        << m_failure << "\n"
        << m_log.str();
    ASSERT_NE(m_eye.Resolution(), nullptr);
    if (p.eye == kRightEye && p.axis == kHorizontal) {
        // The resolution window for the eye of whoever looks at it.
        shell::MainWindowWidget()->resize(1100, 800);
        QApplication::processEvents();
        const QString dir = QString(ZEL_BINARY_DIR) + "/screenshots";
        QDir().mkpath(dir);
        ASSERT_TRUE(RunLong({"screenshot " + (dir + "/resolution_window.png").toStdString()}));
    }
    ASSERT_TRUE(RunLong({"command CalibAccept"})) << m_failure;

    const TestLocation where = CurrentTestLocation();
    auto saved = ListTests(TestType::Calibration, where);
    ASSERT_EQ(saved.size(), 1u);
    const auto& c = static_cast<const CalibrationTest&>(*saved[0]);
    EXPECT_EQ(c.header.signalFlags, p.eye | p.axis);
    EXPECT_EQ(c.header.systemType, kGoggles);
    EXPECT_EQ(c.header.sampleCount, 500u);
    EXPECT_NEAR(c.Factor(), kTrueFactor, 0.03 * kTrueFactor)
        << c.block.amplitudeUnits << " units for " << c.block.amplitude << " degrees";

    // A caloric test of that signal now finds its calibration: no prompt, the factor copied.
    CaloricTest later(where);
    later.header.signalFlags = p.eye | p.axis;
    later.header.systemType = kGoggles;
    EXPECT_EQ(FindCalibrations(later, m_eye.Host()), 8);
    EXPECT_FLOAT_EQ(CalibrationFactorOf(later.header, *FirstSelectedSignal(p.eye | p.axis)),
                    c.Factor());
}

INSTANTIATE_TEST_SUITE_P(BothEyesBothAxes, CalibrationEndToEnd,
                         ::testing::Values(Placement{kRightEye, kHorizontal},
                                           Placement{kRightEye, kVertical},
                                           Placement{kLeftEye, kHorizontal},
                                           Placement{kLeftEye, kVertical}));

}  // namespace
}  // namespace zel::examination
