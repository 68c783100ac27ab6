// The video calibration window in the workstation, driven headless through the automation as
// an operator would: a new patient, "Cali&brage", the search, the mouse, the sliders, the
// save; and the pictures of its three views.
#include "fixture.h"
#include "gui/workstation_fixture.h"

#include "core/appstate.h"
#include "core/commands.h"
#include "patients/database.h"
#include "patients/ui/patientmanagement.h"
#include "patients/ui/workstationhost.h"
#include "platform/ports.h"
#include "platform/sync.h"
#include "shell/mainwindow.h"
#include "shell/workstation.h"
#include "sim/control.h"
#include "sim/lab.h"
#include "sim/simulatedsource.h"
#include "ui/dialog.h"
#include "ui/menu.h"
#include "ui/toolbar.h"
#include "video/grabber.h"
#include "video/sources.h"
#include "video/ui/calibrationwindow.h"
#include "video/ui/workstationhost.h"

#include <QApplication>
#include <QDir>
#include <QShortcut>
#include <QThread>

#include <chrono>
#include <filesystem>

namespace {

using namespace zel;

constexpr const char* kView = "Live - (Right eye, Glasses)";
constexpr const char* kReport = "Video Calibration Report";

class CalibrationWindowTest : public zel::testing::WorkstationTest {
protected:
    CalibrationWindowTest() {
        patients::ResetPatientState();
        video::ResetDominoLibrary();
        video::ResetGrabber();
        video::ResetTrackerState();
        platform::ResetPorts();
        sim::Lab().Reset();
        video::ResetFrameSources();
        sim::RegisterSimulatedSource();
        m_entries.Set(core::CommandOwner::Patient,
                      [this](std::uint32_t w) { m_patients.PatientCommand(w); });
        m_hooks.closePatient = [this] { m_patients.ClosePatient(); };
        video::ui::InstallGrabberHooks(m_hooks);
        video::ui::InstallVideoCalibration(m_calibration, m_entries, m_hooks);
    }
    ~CalibrationWindowTest() override {
        m_calibration.Close();
        m_station.reset();
        video::StopGrabberBoards();
        video::ResetDominoLibrary();
        video::ResetFrameSources();
        core::ClearFlags(core::PatientOpen);
        patients::ResetPatientState();
    }
    // A workstation with goggles on the virtual camera, whose pupil is at image line `line`,
    // and a new patient.
    void StartWithPatient(int line = 288, const std::string& more = {}) {
        m_dir.Write("zelvirtual.cfg", "[CAMERA]\ncentre_y=" + std::to_string(line) + "\n");
        m_dir.Write("db/.keep", "");
        Start("[SYSTEM]\nglasses=on\n[DATABASE]\ncurrent=" + m_dir.File("db/base.bdm") +
              "\n[SPOT]\nglasses=off\n" + more);
        ASSERT_TRUE(Run({"command CreatePatient", "dialog DLGNEWPAT", "set 1000 Martin",
                         "set 1001 Paul", "press 1", "wait-title Zelmora - MARTIN Paul"}))
            << m_failure << "\n"
            << m_log.str();
    }
    std::string SettingsFile() const {
        return video::ui::PatientVideoSettingsPath(video::kRightEyeBit, video::kGoggles);
    }
    // The search runs beside the user-interface thread at the lowest priority, which a loaded
    // machine starves for long; its end is awaited with the events going on, bounded (ten
    // minutes) only so that a stalled search fails.
    bool WaitForSearchEnd() {
        for (int i = 0; i < 60000; ++i) {
            video::ui::CalibrationWindow* w = OpenCalibrationWindow();
            if (!w || !w->Calibration().SearchRunning()) return w != nullptr;
            QApplication::processEvents();
            QThread::msleep(10);
        }
        return false;
    }
    void Idle() {
        QApplication::processEvents();
        shell::TheMainWindow()->IdleMenuUpdate();
    }
    video::ui::CalibrationWindow* OpenCalibrationWindow() const { return m_calibration.Window(); }
    QString Screenshots() const {
        const QString dir = QString(ZEL_BINARY_DIR) + "/screenshots";
        QDir().mkpath(dir);
        return dir;
    }

    patients::ui::ResultClosers m_closers;
    patients::ui::PatientManagement m_patients{patients::ui::WorkstationPatientHost(m_closers)};
    video::ui::VideoCalibrationEntry m_calibration;
};

class EndToEnd : public CalibrationWindowTest, public ::testing::WithParamInterface<int> {};

// "Cali&brage" for the right eye with goggles: the search finds the virtual pupil, "save and
// close" writes the file, and the tracker with the saved settings finds the true centre.
TEST_P(EndToEnd, SearchSaveAndTrack) {
    const int line = GetParam();
    StartWithPatient(line);
    ASSERT_TRUE(Run({"menu VideoCalibration", std::string("wait-window ") + kView,
                     std::string("wait-window ") + kReport}))
        << m_failure << "\n"
        << m_log.str();
    video::ui::CalibrationWindow* w = OpenCalibrationWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(core::TestFlag(core::AutoBoxSearch));  // no settings yet
    // The whole frame shows, the caption and frame around it.
    EXPECT_EQ(w->View()->size(), QSize(768, 576));
    EXPECT_TRUE(w->View()->parentWidget()->rect().contains(w->View()->geometry()));
    ASSERT_TRUE(WaitForSearchEnd());
    const video::VideoSettings found = w->Calibration().Record();
    EXPECT_LT(found.boxTop, line);
    EXPECT_GT(found.boxBottom, line);
    EXPECT_LT(found.boxLeft, 384);
    EXPECT_GT(found.boxRight, 384);
    const std::string centreY =
        "Box Center(Y): " + std::to_string((found.boxTop + found.boxBottom) / 2);
    ASSERT_TRUE(Run({std::string("wait-report ") + kReport + " | Box Width: 350",
                     std::string("wait-report ") + kReport + " | " + centreY,
                     std::string("report ") + kReport}))
        << m_failure << "\n"
        << m_log.str();
    if (line == 288) {
        // The three views, for the eye of whoever looks at the calibration screen: the main
        // window large enough for the whole view beside the report.
        shell::MainWindowWidget()->resize(1100, 900);
        Idle();
        const QString dir = Screenshots();
        ASSERT_TRUE(Run({"screenshot " + (dir + "/calibration_grey.png").toStdString(),
                         "command VideoBinaryView", "sleep 100",
                         "screenshot " + (dir + "/calibration_binary.png").toStdString(),
                         "command VideoThreeBandView", "sleep 100",
                         "screenshot " + (dir + "/calibration_threeband.png").toStdString(),
                         "command VideoThreeBandView"}))
            << m_failure;
    }
    ASSERT_TRUE(Run({"command VideoSaveClose"})) << m_failure;
    Idle();
    EXPECT_EQ(OpenCalibrationWindow(), nullptr);
    EXPECT_FALSE(core::AnyFlag(core::VideoWindowOpen | core::LiveVideoOn));
    ASSERT_EQ(std::filesystem::file_size(SettingsFile()), 48u);
    video::VideoSettings saved;
    ASSERT_TRUE(video::LoadVideoSettingsFile(saved, SettingsFile()));
    EXPECT_EQ(saved.boxLeft, found.boxLeft);
    EXPECT_EQ(saved.boxTop, found.boxTop);
    video::testing::ExpectTracked(line, saved);
}

INSTANTIATE_TEST_SUITE_P(PupilLines, EndToEnd, ::testing::Values(288, 150, 420));

// The box drawn with the mouse, past the view's corner: ordered and shrunk, shown in the report.
TEST_F(CalibrationWindowTest, BoxDrawnWithTheMouse) {
    StartWithPatient();
    const std::string v = kView, r = kReport;
    // The search stopped first: at its end it writes its mean box.
    ASSERT_TRUE(Run({"menu VideoCalibration", "wait-window " + v, "command VideoAutoBox"}));
    ASSERT_TRUE(WaitForSearchEnd());
    ASSERT_TRUE(
        Run({"mouse-press " + v + " 600 500", "mouse-drag " + v + " 300 300",
             "mouse-drag " + v + " 40 60", "mouse-release " + v + " 40 60",
             "wait-report " + r + " | Box Width: 530", "wait-report " + r + " | Box Height: 380",
             "wait-report " + r + " | Box Center(X): 320",
             "wait-report " + r + " | Box Center(Y): 280", "command VideoSaveClose"}))
        << m_failure << "\n"
        << m_log.str();
    Idle();
    video::VideoSettings saved;
    ASSERT_TRUE(video::LoadVideoSettingsFile(saved, SettingsFile()));
    EXPECT_EQ(saved.boxLeft, 55);
    EXPECT_EQ(saved.boxTop, 90);
    EXPECT_EQ(saved.boxRight, 585);
    EXPECT_EQ(saved.boxBottom, 470);
}

TEST_F(CalibrationWindowTest, TooSmallABoxIsRefusedAndTheWindowStays) {
    StartWithPatient();
    const std::string v = kView;
    ASSERT_TRUE(Run({"menu VideoCalibration", "wait-window " + v, "command VideoAutoBox"}));
    ASSERT_TRUE(WaitForSearchEnd());
    ASSERT_TRUE(Run({"mouse-press " + v + " 100 100", "mouse-drag " + v + " 199 300",
                     "mouse-release " + v + " 199 300", "command VideoSaveClose", "msgbox OK",
                     "wait-window " + v}))
        << m_failure << "\n"
        << m_log.str();
    EXPECT_NE(m_log.str().find("msgbox \"\" \"La boîte est trop petite\""), std::string::npos)
        << m_log.str();
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
    ASSERT_TRUE(Run({"command VideoCloseNoSave"}));
    Idle();
    EXPECT_EQ(OpenCalibrationWindow(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

// The gain slider writes the board at once; "Abandonner" writes the record's gain back.
TEST_F(CalibrationWindowTest, GainSliderAndAbandon) {
    StartWithPatient();
    ASSERT_TRUE(Run({"menu VideoCalibration", std::string("wait-window ") + kView,
                     "command VideoAutoBox", "command VideoGain", "dialog DLGGAIN"}))
        << m_failure;
    Idle();
    video::ui::CalibrationWindow* w = OpenCalibrationWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->ToolBar()->IsChecked(core::kCmdVideoGain));  // pressed at the idle update
    const std::int32_t h = video::BoardHandle(0);
    ASSERT_TRUE(Run({"dialog DLGGAIN", "slider 1000 250"})) << m_failure;
    EXPECT_FLOAT_EQ(video::DominoStatus(h).gain, 2.5f);
    EXPECT_FLOAT_EQ(w->Calibration().Record().gain, 1.0f);
    ASSERT_TRUE(Run({"dialog DLGGAIN", "press 2"})) << m_failure;
    Idle();
    EXPECT_FLOAT_EQ(video::DominoStatus(h).gain, 1.0f);
    EXPECT_FALSE(core::TestFlag(core::GainDialogOpen));
    EXPECT_FALSE(w->ToolBar()->IsChecked(core::kCmdVideoGain));
    // OK keeps the value; the button of an open dialog closes it as "Abandonner".
    ASSERT_TRUE(
        Run({"command VideoOffset", "dialog DLGOFFSET", "slider 1002 -30", "press 1",
             std::string("wait-report ") + kReport + " | Offset: -0.30", "command VideoThreshold",
             "dialog DLGTHRMAN", "slider 1007 90", "command VideoThreshold"}))
        << m_failure << "\n"
        << m_log.str();
    Idle();
    EXPECT_FLOAT_EQ(video::DominoStatus(h).offset, -0.3f);
    EXPECT_NE(w->Calibration().Record().threshold, 90);
    EXPECT_FALSE(core::TestFlag(core::ThresholdDialogOpen));
}

// A slider dialog dragged back into the main window from outside meets its bottom edge, once.
TEST_F(CalibrationWindowTest, SliderDialogBackInsideAlignsItsBottom) {
    StartWithPatient();
    ASSERT_TRUE(Run({"menu VideoCalibration", std::string("wait-window ") + kView,
                     "command VideoAutoBox", "command VideoThreshold", "dialog DLGTHRMAN"}))
        << m_failure;
    zel::ui::Dialog* d = zel::ui::Automation::FindDialog("DLGTHRMAN");
    ASSERT_NE(d, nullptr);
    const QRect home = Window().frameGeometry();
    auto moveTo = [d](int x, int y) {
        d->move(x, y);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    };
    moveTo(home.right() + 200, home.top() + 10);
    EXPECT_TRUE(core::TestFlag(core::SliderPlacement));
    moveTo(home.left() + 50, home.top() + 50);
    EXPECT_EQ(d->frameGeometry().bottom(), home.bottom());
    EXPECT_FALSE(core::TestFlag(core::SliderPlacement));
    moveTo(home.left() + 60, home.top() + 40);  // inside already: where it is put
    EXPECT_EQ(d->frameGeometry().top(), home.top() + 40);
}

// "Défauts" with an open gain dialog moves its slider to the default.
TEST_F(CalibrationWindowTest, DefaultsMoveAnOpenGainDialog) {
    StartWithPatient(288, "[SYSTEMVIDEO]\ngain=1.2\n");
    ASSERT_TRUE(
        Run({"menu VideoCalibration", std::string("wait-window ") + kView, "command VideoAutoBox",
             "command VideoGain", "dialog DLGGAIN", "slider 1000 200", "press 1",
             "command VideoGain", "dialog DLGGAIN", "command VideoDefaults",
             std::string("wait-report ") + kReport + " | Gain: 1.20"}))
        << m_failure << "\n"
        << m_log.str();
    zel::ui::Dialog* d = zel::ui::Automation::FindDialog("DLGGAIN");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->SliderPos(1000), 120);
    EXPECT_EQ(d->ItemText(1001), "1.20");
}

// "&Nouveau..." asks for the eye and the system first; one eye stays checked, absent systems
// are grey. The dialog is modal: the whole conversation is one script, which checks the
// controls with a verb of its own.
TEST_F(CalibrationWindowTest, NewAsksForEyeAndSystem) {
    StartWithPatient();
    zel::ui::Automation a(m_host, m_log);
    a.AddVerb("expect", [](const QStringList& args, std::string* error) {
        zel::ui::Dialog* d = zel::ui::Automation::FindDialog("DLGVIDEONEW");
        if (!d) return false;
        const int id = args.value(1).toInt();
        const bool want = args.value(2) == "1";
        const bool is = args.value(0) == "checked" ? d->IsItemChecked(id) : d->IsItemEnabled(id);
        if (is != want)
            *error = "control " + std::to_string(id) + " is not " + args.join(' ').toStdString();
        return true;
    });
    a.SetScript({"menu VideoNew", "dialog DLGVIDEONEW", "expect checked 1032 1",
                 "expect checked 1019 1", "expect enabled 1020 0", "check 1033 1",
                 "expect checked 1032 0", "check 1033 0", "expect checked 1032 1", "check 1033 1",
                 "press 1", "wait-window Live - (Left eye, Glasses)", "command VideoCloseNoSave",
                 "menu VideoNew", "dialog DLGVIDEONEW", "press 2", "sleep 50"});
    a.Start();
    a.RunUntilFinished();
    ASSERT_FALSE(a.Failed()) << a.Failure() << "\n" << m_log.str();
    EXPECT_NE(m_log.str().find("dialog DLGVIDEONEW \"Nouveau  Calibrage Video\""),
              std::string::npos);
    Idle();
    EXPECT_EQ(OpenCalibrationWindow(), nullptr);  // "Abandonner" opened nothing
}

// Ctrl+V opens it too; while it is open the menus are grey; closing gives them back.
TEST_F(CalibrationWindowTest, KeyboardAndMenus) {
    StartWithPatient();
    QShortcut* ctrlV = nullptr;
    for (QShortcut* s : Window().findChildren<QShortcut*>())
        if (s->key() == QKeySequence(Qt::CTRL | Qt::Key_V)) ctrlV = s;
    ASSERT_NE(ctrlV, nullptr);
    emit ctrlV->activated();
    ASSERT_TRUE(Run({std::string("wait-window ") + kView})) << m_failure;
    Idle();
    EXPECT_FALSE(Window().Menu()->IsPositionEnabled(0));
    EXPECT_FALSE(Window().Menu()->IsReachable(core::kCmdCreatePatient));
    ASSERT_TRUE(Run({"command VideoCloseNoSave"}));
    Idle();
    EXPECT_TRUE(Window().Menu()->IsPositionEnabled(1));
    // The Video menu's choices: the eye and the system, exclusive.
    ASSERT_TRUE(Run({"menu VideoLeft"}));
    Idle();
    EXPECT_TRUE(Window().Menu()->IsItemChecked(core::kCmdVideoLeft));
    EXPECT_FALSE(Window().Menu()->IsItemChecked(core::kCmdVideoRight));
}

}  // namespace
