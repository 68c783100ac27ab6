// The eye calibration's windows in the workstation, headless: the Calibrage menu, DLGCALIBNEW
// and DLGCALIBPARAM, the recording tool bar on the VIRTUAL device and the virtual patient, the
// resolution window with its level lines dragged by mouse, accept, discard and the stop before
// record. The whole way from a new patient is calibration_e2e_test.cpp. Then the life cycle's
// own windows through an examination of the common behaviour: the new-test dialog's rules, the
// calibration prompt leading to the eye calibration, a recording with DLGREJECTUP, "Ouvrir"
// into a slot, and the conflict dialog.
#include "automationscript.h"
#include "fixture.h"
#include "headlesshost.h"

#include "common/qtapp.h"
#include "core/appstate.h"
#include "core/commandids.h"
#include "core/commands.h"
#include "display/graph.h"
#include "examination/eyecalibration.h"
#include "examination/ui/eyecalibrationdialogs.h"
#include "examination/ui/eyecalibrationentry.h"
#include "examination/ui/lifecycledialogs.h"
#include "examination/ui/resolutionwindow.h"
#include "patients/database.h"
#include "shell/mainwindow.h"
#include "shell/menuresource.h"
#include "shell/workstation.h"
#include "sim/patient.h"
#include "ui/automation.h"
#include "ui/childwindow.h"
#include "ui/dialogrules.h"
#include "ui/menu.h"
#include "ui/toolbar.h"
#include "video/tracker.h"
#include "video/ui/workstationhost.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QTimer>

#include <sstream>

namespace zel::examination {
namespace {

// The workstation's acquisition host with the virtual camera's box as the patient's video
// settings, saved at 1234; without settings when told.
class SimulatedWorkstationHost : public video::ui::WorkstationHost {
public:
    bool LoadVideoSettings(video::VideoSettings& s) override {
        if (!haveSettings) return false;
        sim::SetSimulatedEyeBox(s);
        s.saved = 1234;
        return true;
    }
    bool haveSettings = true;
};

class CalibrationWindows : public testing::ExaminationTest {
protected:
    void SetUp() override {
        zel::testing::TestApp();
        ExaminationTest::SetUp();
        m_dir.Write("zelmora.cfg",
                    "[SYSTEM]\nsizebufferinpoint=3000\nglasses=on\nhelmet=on\ntest=spo,cac\n"
                    "[SPOT]\nglasses=off\nhelmet=off\n[GRABBER]\npacing=fast\nfastsleep=0\n"
                    "[CALIBRATION]\ndevice_title_0=Barre\ndevice_drv_0=VIRTUAL\n"
                    "device_title_1=Autre\ndef_amp_1=20.0\ndef_per_1=4\n"
                    "[DEVICEDLL]\ndir=" +
                        zel::testing::BinaryDir() + "/plugins\n");
        m_dir.Write("zeldevice.cfg",
                    "[VIRTUAL]\ncap_cab_per_1=1.5\ncap_cab_per_2=0\ncap_cab_amp_1=25.0\n"
                    "cap_cab_type_bi=1\ncap_cab_type_tri=1\ncap_cab_amp_cust=1\n");
        testing::RecordingStateUp();
        shell::ResetShellState();
        display::CreateSharedPens();
        m_entry = std::make_unique<ui::EyeCalibrationEntry>(m_acquisition);
        m_entries.Set(core::CommandOwner::EyeCalibration,
                      [this](std::uint32_t w) { m_entry->Command(w); });
        m_spontaneous = std::make_unique<ui::ExaminationEntry>(
            std::make_unique<ui::CommonUi>(TestType::Spontaneous), m_acquisition);
        m_entries.Set(core::CommandOwner::Spontaneous,
                      [this](std::uint32_t w) { m_spontaneous->Command(w); });
        m_station = std::make_unique<shell::Workstation>(m_entries, m_hooks);
        ASSERT_TRUE(m_station->CreateMainWindow());
        shell::StartOptions options;
        options.showIntro = false;
        options.memory = platform::MemoryStatus{10, 8ULL << 30};
        options.raisePriority = false;
        m_station->InitApplication("", options);
        core::SetErrorPresenter(&m_reports);
        patients::SetCurrentDatabase(m_dir.File("p.bdm"));
        patients::CurrentPatient().record.SetUnique(testing::kUnique);
        core::SetFlags(core::PatientOpen);
        shell::ApplyPatientMenuState();
        sim::SeatPatient(sim::PatientParameters{});
        m_host.mainWindow = [this]() -> QWidget* { return m_station->Window(); };
        m_host.sendCommand = [](std::uint32_t word) { shell::PostCommand(word); };
        m_host.pickMenu = [](int id) {
            return shell::MainMenu() && shell::MainMenu()->Trigger(id);
        };
        m_host.quit = [](int) {};
    }
    void TearDown() override {
        m_entry->Abandon();
        m_spontaneous->Abandon();
        ResetResultSlots();
        m_station.reset();
        m_entry.reset();
        m_spontaneous.reset();
        shell::ResetShellState();
        testing::RecordingStateDown();
        ExaminationTest::TearDown();
    }
    bool Run(const std::vector<std::string>& script) {
        return testing::RunScript(m_host, m_log, script, m_failure);
    }
    // "Nouveau...", the eye and orientation in DLGCALIBNEW, "Commencer", record, then the
    // stop the acquisition posts at 500 samples opens the resolution window.
    bool RecordFromTheMenu(std::uint32_t eye, std::uint32_t axis) {
        return Run({"menu CalibNew", "dialog DLGCALIBNEW",
                    std::string("check ") + (eye == kLeftEye ? "1033" : "1032") + " 1",
                    std::string("check ") + (axis == kVertical ? "1030" : "1031") + " 1", "press 1",
                    "command CalibRecord", "wait-window Résolution du calibrage"});
    }
    ui::ResolutionWindow* Resolution() const { return m_entry->Resolution(); }
    // The operator's drag in the resolution window, through the automation's mouse verbs.
    void Drag(int x, int y0, int y1) {
        const std::string t =
            std::string(" ") + ui::kResolutionTitle + " " + std::to_string(x) + " ";
        ASSERT_TRUE(
            Run({"mouse-press" + t + std::to_string(y0),
                 "mouse-drag" + t + std::to_string((y0 + y1) / 2),
                 "mouse-drag" + t + std::to_string(y1), "mouse-release" + t + std::to_string(y1)}))
            << m_failure;
    }
    static bool RowHasBackground(const QImage& picture, int y) {
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, y) == QColor(192, 192, 192)) return true;
        return false;
    }
    std::vector<std::unique_ptr<TestDescriptor>> Saved() const {
        return ListTests(TestType::Calibration, m_where);
    }

    SimulatedWorkstationHost m_acquisition;
    std::unique_ptr<ui::EyeCalibrationEntry> m_entry;
    std::unique_ptr<ui::ExaminationEntry> m_spontaneous;  // the common life cycle
    core::CommandEntries m_entries;
    core::ShellHooks m_hooks;
    std::unique_ptr<shell::Workstation> m_station;
    zel::ui::AutomationHost m_host;
    std::ostringstream m_log;
    std::string m_failure;
};

TEST_F(CalibrationWindows, DraggedLinesAreTheLevelsSaved) {
    ASSERT_TRUE(RecordFromTheMenu(kRightEye, kHorizontal)) << m_failure;
    ui::ResolutionWindow* w = Resolution();
    ASSERT_NE(w, nullptr);
    // The picture: light grey, the yellow trace and the inverted lines.
    const QImage& picture = w->Picture();
    ASSERT_FALSE(picture.isNull());
    const CalibrationTest& c = m_entry->Running()->Test();
    const int l1 = c.level1, l2 = c.level2;
    const int y1 = w->WindowY(l1), y2 = w->WindowY(l2);
    ASSERT_LT(y1 + 20, y2);
    // A line inverts its whole row: no light grey pixel is left on it.
    EXPECT_TRUE(RowHasBackground(picture, (y1 + y2) / 2 + 3));
    EXPECT_FALSE(RowHasBackground(picture, y1));
    EXPECT_FALSE(RowHasBackground(picture, y2));

    // Between the lines: both move by the distance moved.
    const int x = w->width() / 2;
    const int press = (y1 + y2) / 2, release = press + 15;
    Drag(x, press, release);
    const int moved = w->LevelAt(release) - w->LevelAt(press);
    EXPECT_NE(moved, 0);
    EXPECT_EQ(c.level1, l1 + moved);
    EXPECT_EQ(c.level2, l2 + moved);
    // Above level 1: level 1 alone.
    Drag(x, w->WindowY(c.level1) - 10, w->WindowY(c.level1) - 30);
    const int l1After = c.level1;
    EXPECT_LT(l1After, l1 + moved);
    EXPECT_EQ(c.level2, l2 + moved);
    // The picture shows the lines where the levels are, and none where they were.
    EXPECT_FALSE(RowHasBackground(w->Picture(), w->WindowY(c.level2)));
    EXPECT_TRUE(RowHasBackground(w->Picture(), y2));

    const int l2After = c.level2;  // accepting ends the run that holds c
    ASSERT_TRUE(Run({"command CalibAccept"})) << m_failure;
    auto saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    const auto& s = static_cast<const CalibrationTest&>(*saved[0]);
    EXPECT_EQ(s.block.amplitudeUnits, l2After - l1After);
    EXPECT_EQ(s.block.centreLevel, (l1After + l2After) / 2);
}

// Its own close button drops the calibration as "Rejeter" does.
TEST_F(CalibrationWindows, ClosingTheResolutionWindowDiscardsTheCalibration) {
    ASSERT_TRUE(RecordFromTheMenu(kLeftEye, kVertical)) << m_failure;
    ASSERT_NE(Resolution(), nullptr);
    qobject_cast<QMdiSubWindow*>(Resolution()->parentWidget())->close();
    ASSERT_TRUE(Run({"sleep 20"})) << m_failure;
    EXPECT_EQ(m_entry->Running(), nullptr);
    EXPECT_EQ(Resolution(), nullptr);
    EXPECT_FALSE(Exists(".CAB"));
    EXPECT_TRUE(shell::MainMenu()->IsPositionEnabled(shell::kMenuCalibrage));
    EXPECT_EQ(m_station->Window()->findChild<zel::ui::ButtonBar*>("RESOLUTIONTOOLBAR"), nullptr);
}

TEST_F(CalibrationWindows, AStopBeforeRecordSavesNothing) {
    ASSERT_TRUE(Run({"menu CalibStart"})) << m_failure;
    ASSERT_NE(m_entry->Running(), nullptr);
    EXPECT_TRUE(core::TestFlag(core::RecordingInProgress | core::AcquisitionRunning));
    auto* bar = m_station->Window()->findChild<zel::ui::ButtonBar*>("RECORDINGTOOLBAR");
    ASSERT_NE(bar, nullptr);
    zel::testing::WaitFrames(5);
    ASSERT_TRUE(bar->Click(core::kCmdCalibStop));
    ASSERT_TRUE(Run({"sleep 10"}));
    EXPECT_EQ(m_entry->Running(), nullptr);
    EXPECT_EQ(Resolution(), nullptr);
    EXPECT_FALSE(core::AnyFlag(core::RecordingInProgress | core::AcquisitionRunning));
    EXPECT_FALSE(Exists(".CAB"));
    EXPECT_FALSE(Exists(".BS"));
}

TEST_F(CalibrationWindows, WithoutVideoSettingsTheAnswerNoStartsNothing) {
    m_acquisition.haveSettings = false;
    ASSERT_TRUE(
        Run({"menu CalibNew", "dialog DLGCALIBNEW", "check 1033 1", "press 1", "msgbox NO"}))
        << m_failure;
    EXPECT_EQ(m_entry->Running(), nullptr);
    EXPECT_FALSE(core::AnyFlag(core::AcquisitionRunning));
    EXPECT_NE(m_log.str().find("Il manque un calibrage video"), std::string::npos) << m_log.str();
}

TEST_F(CalibrationWindows, TheNewDialogKeepsOneEyeAndOneOrientation) {
    auto c = NewCalibration(CurrentMenuSelection(), CurrentTestLocation());
    ui::CalibNewDialog d(*c);
    d.ShowModeless();
    EXPECT_TRUE(d.IsItemChecked(zel::ui::kCheckRight));
    EXPECT_TRUE(d.IsItemChecked(zel::ui::kCheckHorizontal));
    EXPECT_FALSE(d.IsItemEnabled(zel::ui::kRadioFreeField));
    EXPECT_TRUE(d.IsItemEnabled(zel::ui::kRadioHelmet));
    d.UserCheck(zel::ui::kCheckLeft, true);
    EXPECT_FALSE(d.IsItemChecked(zel::ui::kCheckRight));
    d.UserCheck(zel::ui::kCheckVertical, true);
    EXPECT_FALSE(d.IsItemChecked(zel::ui::kCheckHorizontal));
    d.UserCheck(zel::ui::kCheckVertical, false);
    EXPECT_TRUE(d.IsItemChecked(zel::ui::kCheckHorizontal));
    d.UserCheck(zel::ui::kRadioHelmet, true);
    d.UserPress(zel::ui::IdOk);
    EXPECT_EQ(c->header.signalFlags, kLeftEye | kHorizontal);
    EXPECT_EQ(c->header.systemType, kHelmet);
}

TEST_F(CalibrationWindows, TheParameterDialogOffersTheDevicesCapabilities) {
    auto c = NewCalibration(CurrentMenuSelection(), CurrentTestLocation());
    const CalibrationBlock before = c->block;
    {
        ui::CalibParamDialog d(*c);
        d.ShowModeless();
        EXPECT_EQ(d.ItemText(ui::kIdCalibDevice[0]), "Barre");
        EXPECT_EQ(d.ItemText(ui::kIdCalibDevice[1]), "Autre");
        EXPECT_TRUE(d.IsItemChecked(ui::kIdCalibDevice[0]));
        EXPECT_EQ(d.ItemText(ui::kIdCalibPeriodText), "2.00");
        EXPECT_EQ(d.ItemText(ui::kIdCalibAmplitudeText), "30.00");
        EXPECT_EQ(d.ItemText(ui::kIdCalibPeriod[0]), "1.5");
        EXPECT_TRUE(d.IsItemEnabled(ui::kIdCalibPeriod[0]));
        EXPECT_FALSE(d.IsItemEnabled(ui::kIdCalibPeriod[1]));  // "0"
        EXPECT_FALSE(d.IsItemEnabled(ui::kIdCalibPeriod[2]));  // missing
        EXPECT_FALSE(d.IsItemEnabled(ui::kIdCalibPeriodCustom));
        EXPECT_TRUE(d.IsItemEnabled(ui::kIdCalibAmplitudeCustom));
        EXPECT_TRUE(d.IsItemChecked(ui::kIdCalibTypeNormal));
        d.UserPress(ui::kIdCalibPeriod[0]);
        EXPECT_FLOAT_EQ(c->block.period, 1.5f);
        EXPECT_EQ(d.ItemText(ui::kIdCalibPeriodText), "1.5");
        d.UserCheck(ui::kIdCalibTypeByCentre, true);
        // "Abandonner": the block as it was, the device and type unchanged.
        d.UserPress(zel::ui::IdCancel);
    }
    EXPECT_FLOAT_EQ(c->block.period, before.period);
    EXPECT_EQ(c->block.calibrationType, kTypeNormal);
    {
        ui::CalibParamDialog d(*c);
        d.ShowModeless();
        // Another device: its defaults, and the menu's choice.
        d.UserCheck(ui::kIdCalibDevice[1], true);
        EXPECT_EQ(d.ItemText(ui::kIdCalibPeriodText), "4.00");
        EXPECT_EQ(d.ItemText(ui::kIdCalibAmplitudeText), "20.00");
        EXPECT_TRUE(core::TestFlag(core::CalibDevice1Selected));
        EXPECT_FALSE(core::AnyFlag(core::CalibDevice0Selected));
        d.UserCheck(ui::kIdCalibTypeByCentre, true);
        d.UserPress(zel::ui::IdOk);
    }
    EXPECT_EQ(c->device, 2);
    EXPECT_EQ(c->block.calibrationType, kTypeByCentre);
    EXPECT_FLOAT_EQ(c->block.period, 4.0f);
    EXPECT_FLOAT_EQ(c->block.amplitude, 20.0f);
}

TEST_F(CalibrationWindows, TheMenuChoicesAreExclusiveGroups) {
    ASSERT_TRUE(Run({"menu CalibLeft", "menu Vertical", "menu Device1", "menu CalibHelmet"}))
        << m_failure;
    const MenuSelection m = CurrentMenuSelection();
    EXPECT_EQ(m.eyes, kLeftEye);
    EXPECT_EQ(m.axes, kVertical);
    EXPECT_EQ(m.device, 2);
    EXPECT_EQ(m.system, kHelmet);
    shell::TheMainWindow()->IdleMenuUpdate();
    EXPECT_TRUE(shell::MainMenu()->IsItemChecked(core::kCmdCalibLeft));
    EXPECT_FALSE(shell::MainMenu()->IsItemChecked(core::kCmdCalibRight));
    EXPECT_TRUE(shell::MainMenu()->IsItemChecked(core::kCmdVideoHelmet));
}

// ---- The life cycle's windows ----

TEST_F(CalibrationWindows, TheNewTestDialogKeepsItsPairsOnAMonocularSystem) {
    core::ClearFlags(core::Binocular);
    CommonHooks spontaneous(TestType::Spontaneous), caloric(TestType::Caloric);
    auto d = NewTest(spontaneous, CurrentMenuSelection(), CurrentTestLocation());
    ui::NewTestDialog dialog(spontaneous.Table(), *d, {});
    dialog.ShowModeless();
    EXPECT_EQ(dialog.Name(), "DLGSPONTANENEW");
    EXPECT_TRUE(dialog.IsItemChecked(zel::ui::kCheckRight));
    dialog.UserCheck(zel::ui::kCheckLeft, true);
    EXPECT_FALSE(dialog.IsItemChecked(zel::ui::kCheckRight));
    EXPECT_TRUE(dialog.IsItemChecked(zel::ui::kCheckLeft));
    dialog.UserCheck(zel::ui::kCheckHorizontal, false);
    EXPECT_TRUE(dialog.IsItemChecked(zel::ui::kCheckVertical));
    // The spontaneous axes exclude each other; the caloric ones may both be checked.
    dialog.UserCheck(zel::ui::kCheckHorizontal, true);
    EXPECT_FALSE(dialog.IsItemChecked(zel::ui::kCheckVertical));
    dialog.UserPress(zel::ui::IdOk);
    EXPECT_EQ(d->header.signalFlags, kLeftEye | kHorizontal);
    auto c = NewTest(caloric, CurrentMenuSelection(), CurrentTestLocation());
    ui::NewTestDialog both(caloric.Table(), *c, {});
    both.ShowModeless();
    both.UserCheck(zel::ui::kCheckVertical, true);
    EXPECT_TRUE(both.IsItemChecked(zel::ui::kCheckHorizontal));
    EXPECT_TRUE(both.IsItemChecked(zel::ui::kCheckVertical));
}

// "Oui" to the missing calibration: the test's signal, mounting and device are chosen and the
// eye calibration starts; the new test does not.
TEST_F(CalibrationWindows, AMissingCalibrationLeadsToTheEyeCalibration) {
    ASSERT_TRUE(
        Run({"menu CalibLeft", "menu Vertical", "menu Device1", "menu SpontaneousNew",
             "dialog DLGSPONTANENEW", "check 1032 1", "check 1031 1", "press 1", "msgbox YES"}))
        << m_failure;
    EXPECT_NE(m_log.str().find("Il manque un calibrage"), std::string::npos) << m_log.str();
    EXPECT_EQ(m_spontaneous->Running(), nullptr);
    ASSERT_NE(m_entry->Running(), nullptr);
    const CalibrationTest& c = m_entry->Running()->Test();
    EXPECT_EQ(c.header.signalFlags, kRightEye | kHorizontal);
    EXPECT_EQ(c.header.systemType, kGoggles);
    EXPECT_EQ(c.device, 1);
    const MenuSelection m = CurrentMenuSelection();
    EXPECT_EQ(m.eyes, kRightEye);
    EXPECT_EQ(m.axes, kHorizontal);
    EXPECT_EQ(m.device, 1);
    ASSERT_TRUE(Run({"command CalibStop", "sleep 10"})) << m_failure;
    EXPECT_EQ(m_entry->Running(), nullptr);
    EXPECT_FALSE(Exists(".CAB"));
}

// A calibration of the signal exists: the test records from the menus, DLGREJECTUP sets the
// upper rejection while it runs, stop saves it with the factor, "Ouvrir" puts it in a slot.
TEST_F(CalibrationWindows, ARecordedTestIsSavedAndOpensInASlot) {
    CalibrationTest cal(CurrentTestLocation());
    cal.header.systemType = kGoggles;
    cal.block.videoSaveTime = 1234;
    cal.block.amplitude = 30.0f;
    cal.block.amplitudeUnits = 1600;
    ASSERT_EQ(Save(cal, 20, kRightEye | kHorizontal), TestFileStatus::Ok);
    ASSERT_TRUE(Run({"menu SpontaneousNew", "dialog DLGSPONTANENEW", "check 1032 1", "check 1031 1",
                     "press 1"}))
        << m_failure;
    ASSERT_NE(m_spontaneous->Running(), nullptr);
    ASSERT_NE(m_station->Window()->findChild<zel::ui::ButtonBar*>("RECORDINGTOOLBAR"), nullptr);
    ASSERT_TRUE(Run({"command SpontaneousRecord", "command SpontaneousRejectUp",
                     "dialog DLGREJECTUP", "slider 1000 7", "press 1", "sleep 300"}))
        << m_failure;
    EXPECT_EQ(video::UpperRejection().load(), 7);
    ASSERT_TRUE(Run({"command SpontaneousStop"})) << m_failure;
    EXPECT_EQ(m_spontaneous->Running(), nullptr);
    auto saved = ListTests(TestType::Spontaneous, CurrentTestLocation());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_GT(saved[0]->header.sampleCount, 0u);
    EXPECT_FLOAT_EQ(saved[0]->header.factorRightH, 0.01875f);
    EXPECT_EQ(saved[0]->header.calibRightH[0], static_cast<unsigned char>(cal.header.SuffixChar()));

    ASSERT_TRUE(Run({"menu SpontaneousOpen", "dialog DLGSPONTANELOAD",
                     "select 1000 " + OpenListLine(*saved[0]), "press 1"}))
        << m_failure;
    ResultSlots& table = SlotsOf(TestType::Spontaneous);
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(table.CurrentAnalysis()->signalFlags, kRightEye | kHorizontal);
    EXPECT_EQ(table.CurrentAnalysis()->tests.size(), 1u);
}

TEST_F(CalibrationWindows, TheEyeConflictDialogNeedsAChoice) {
    ui::ConflictDialog d(ui::ConflictDialog::Kind::Eye);
    d.ShowModeless();
    EXPECT_EQ(d.Name(), "DLGCONFLITOEILOFINTEREST");
    d.UserPress(zel::ui::IdOk);
    EXPECT_TRUE(d.isVisible());
    d.UserCheck(ui::kIdLeftEyeChoice, true);
    d.UserPress(zel::ui::IdOk);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.Choice(), kLeftEye);
}

}  // namespace
}  // namespace zel::examination
