// The chair calibration dialog, driven by the automation script as an operator would.
#include "stimulation/chaircalib.h"
#include "core/commandids.h"
#include "stimulation/ui/chaircalibdialog.h"
#include "stimulation/ui/virtuallabdock.h"

#include "common/configured.h"
#include "common/plugins.h"
#include "common/qtapp.h"
#include "common/tempdir.h"
#include "core/config.h"
#include "core/errors.h"
#include "sim/control.h"
#include "sim/lab.h"
#include "sim/patient.h"
#include "ui/automation.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

using namespace zel::stimulation;
using zel::testing::TempDir;

namespace {

using zel::testing::TestPluginMapped;

class ChairDialog : public zel::testing::ConfiguredTest {
protected:
    void SetUp() override {
        zel::testing::TestApp();
        ConfiguredTest::SetUp();
        zel::sim::Control().Reset();
        ::setenv("ZEL_RECORDER_LOG", m_dir.File("calls.log").c_str(), 1);
        m_main.resize(640, 480);
        m_main.show();
        m_host.mainWindow = [this] { return &m_main; };
        m_host.quit = [](int) {};
        m_host.sendCommand = [this](std::uint32_t id) {
            if (id == zel::core::kCmdChairCalibration) m_result = ChairCalibrationCommand(&m_main);
        };
    }
    void TearDown() override {
        ::unsetenv("ZEL_RECORDER_LOG");
        ::unsetenv("ZEL_RECORDER_READVAL");
        zel::sim::Control().Reset();
        ConfiguredTest::TearDown();
    }
    void Config(const std::string& device, const std::string& more = "") {
        m_dir.Write("zelmora.cfg", "[DEVICEDLL]\ndir=" + zel::testing::BinaryDir() + "/plugins" +
                                       (device == "VIRTUAL" ? "" : "/testing") +
                                       "\n[PENDULAR]\nDEVICE=" + device + "\n" + more);
    }
    bool Run(const std::vector<std::string>& script) {
        zel::ui::Automation a(m_host, m_log);
        a.SetTimeLimit(5000);
        a.AddVerb("chair", [](const QStringList& args, std::string*) {
            zel::sim::ChairMotion c;
            c.angle = args.value(0).toFloat();
            zel::sim::Control().SetChair(c);
            return true;
        });
        a.AddVerb("expect", [](const QStringList& args, std::string* error) {
            auto* d = zel::ui::Automation::FindDialog("DLGCALCHAIR");
            std::string got = d ? d->ItemText(args.value(0).toInt()) : "<no dialog>";
            if (got != args.value(1).toStdString())
                *error = "field " + args.value(0).toStdString() + " holds " + got;
            return error->empty();
        });
        a.AddVerb("device-loaded", [](const QStringList&, std::string* error) {
            auto* d = qobject_cast<ChairCalibrationDialog*>(
                zel::ui::Automation::FindDialog("DLGCALCHAIR"));
            if (!d || !d->Device() || !d->Device()->Loaded()) *error = "the dialog has no device";
            return error->empty();
        });
        a.AddVerb("readonly", [](const QStringList& args, std::string* error) {
            auto* d = zel::ui::Automation::FindDialog("DLGCALCHAIR");
            auto* e = d ? d->ItemAs<QLineEdit>(args.value(0).toInt()) : nullptr;
            if (!e || !e->isReadOnly()) *error = "field can be typed into";
            return error->empty();
        });
        a.SetScript(script);
        a.Start();
        a.RunUntilFinished();
        m_failure = a.Failure();
        return !a.Failed();
    }
    std::string Key(const char* key) {
        return zel::core::ReadStringKey("PENDULAR", key, "<absent>", 99, m_dir.File("zelmora.cfg"));
    }
    std::string Log() { return m_dir.Read("calls.log"); }

    struct AppFirst {
        AppFirst() { zel::testing::TestApp(); }
    } m_app;
    QMainWindow m_main;
    zel::ui::AutomationHost m_host;
    std::ostringstream m_log;
    std::string m_failure;
    int m_result = -1;
};

TEST_F(ChairDialog, WithoutKeysShowsZerosAndOkWritesThem) {
    Config("RECORDER");
    ASSERT_TRUE(Run({"command ChairCalibration", "dialog DLGCALCHAIR", "device-loaded",
                     "expect 1073 0", "expect 1001 0", "expect 1074 0", "expect 1002 0",
                     "readonly 1073", "readonly 1074", "press 1"}))
        << m_failure;
    EXPECT_EQ(m_result, 0);
    for (const char* k : {"calib_chair_l_valdevice", "calib_chair_l_valdegre",
                          "calib_chair_r_valdevice", "calib_chair_r_valdegre"})
        EXPECT_EQ(Key(k), "0") << k;
    EXPECT_EQ(Log(), "initdevice 0 0 0 0\nfixationoff\n");
    EXPECT_FALSE(TestPluginMapped("RECORDER"));  // unloaded with the dialog
}

TEST_F(ChairDialog, ReadShowsTheSecondReadingAsUnsigned) {
    Config("RECORDER");
    ::setenv("ZEL_RECORDER_READVAL", "-5", 1);
    ASSERT_TRUE(Run({"command ChairCalibration", "dialog DLGCALCHAIR", "press 1071",
                     "expect 1073 4294967292", "press 1072", "expect 1074 4294967294",
                     "set 1001 -30", "set 1002 ", "press 9", "press 1"}))
        << m_failure;
    // The stored value is the reading's 32 bits as a signed number.
    EXPECT_EQ(Key("calib_chair_l_valdevice"), "-4");
    EXPECT_EQ(Key("calib_chair_r_valdevice"), "-2");
    EXPECT_EQ(Key("calib_chair_l_valdegre"), "-30");
    EXPECT_EQ(Key("calib_chair_r_valdegre"), "0");
    // Opening, two readings per "Lire", and nothing at closing.
    EXPECT_EQ(Log(), "initdevice 0 0 0 0\nfixationoff\nreadval\nreadval\nreadval\nreadval\n");
}

TEST_F(ChairDialog, AbandonAfterReadLeavesTheKeys) {
    Config("RECORDER",
           "calib_chair_l_valdevice=800\ncalib_chair_l_valdegre=30\n"
           "calib_chair_r_valdevice=200\ncalib_chair_r_valdegre=-30\n");
    ASSERT_TRUE(Run({"command ChairCalibration", "dialog DLGCALCHAIR", "expect 1073 800",
                     "expect 1001 30", "expect 1074 200", "expect 1002 -30", "press 1071",
                     "expect 1073 1001", "set 1002 12", "press 2"}))
        << m_failure;
    EXPECT_EQ(Key("calib_chair_l_valdevice"), "800");
    EXPECT_EQ(Key("calib_chair_r_valdegre"), "-30");
    EXPECT_FALSE(TestPluginMapped("RECORDER"));
}

TEST_F(ChairDialog, StoredNegativeReadingsSurviveOkUnchanged) {
    Config("RECORDER",
           "calib_chair_l_valdevice=-4\ncalib_chair_l_valdegre=-30\n"
           "calib_chair_r_valdevice=-2147483648\ncalib_chair_r_valdegre=30\n");
    ASSERT_TRUE(Run({"command ChairCalibration", "dialog DLGCALCHAIR", "expect 1073 -4",
                     "expect 1074 -2147483648", "press 1"}))
        << m_failure;
    EXPECT_EQ(Key("calib_chair_l_valdevice"), "-4");
    EXPECT_EQ(Key("calib_chair_r_valdevice"), "-2147483648");
    EXPECT_EQ(Key("calib_chair_l_valdegre"), "-30");
    EXPECT_EQ(Key("calib_chair_r_valdegre"), "30");
}

TEST_F(ChairDialog, MissingPluginIsReportedAndTheDialogStillWorks) {
    Config("NOSUCHCHAIR", "calib_chair_l_valdevice=5\n");
    ASSERT_TRUE(Run({"command ChairCalibration", "dialog DLGCALCHAIR", "expect 1073 5",
                     "press 1071", "expect 1073 0", "press 2"}))
        << m_failure;
    ASSERT_EQ(m_reports.Reports().size(), 1u);
    EXPECT_EQ(m_reports.Reports()[0].code, "SYS.STM.DLL.000");
}

// The virtual chair read at two positions: the stored keys turn a reading into degrees.
TEST_F(ChairDialog, VirtualChairCalibratesWithinADegree) {
    Config("VIRTUAL");
    ASSERT_TRUE(Run({"command ChairCalibration", "dialog DLGCALCHAIR", "chair -30", "press 1071",
                     "set 1001 -30", "chair 30", "press 1072", "set 1002 30", "press 1"}))
        << m_failure;
    const ChairCalibration c = ReadChairCalibration(m_dir.File("zelmora.cfg"));
    ASSERT_NE(c.leftValDevice, c.rightValDevice);
    auto dev = CreateStimulatorDevice("VIRTUAL");
    for (float angle : {-25.0f, -7.5f, 0.0f, 12.3f, 29.0f}) {
        zel::sim::ChairMotion m;
        m.angle = angle;
        zel::sim::Control().SetChair(m);
        const double reading = dev->ReadVal();
        const double deg =
            c.leftValDegre + (reading - c.leftValDevice) * (c.rightValDegre - c.leftValDegre) /
                                 static_cast<double>(c.rightValDevice - c.leftValDevice);
        EXPECT_NEAR(deg, angle, 1.0);
    }
    DestroyStimulatorDevice(std::move(dev));
}

struct FieldCase {
    const char* text;
    bool isSigned;
    std::int32_t stored;
};

class ChairFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(ChairFields, StoreTheirThirtyTwoBits) {
    EXPECT_EQ(FieldValue(GetParam().text, GetParam().isSigned), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChairFields,
                         ::testing::Values(FieldCase{"-30", true, -30}, FieldCase{"", true, 0},
                                           FieldCase{"abc", true, 0}, FieldCase{"12x", true, 0},
                                           FieldCase{" 42 ", true, 42}, FieldCase{"-30", false, 0},
                                           FieldCase{"4294967292", false, -4},
                                           FieldCase{"4294967296", false, 0},
                                           FieldCase{"2147483648", true, 0},
                                           FieldCase{"-2147483648", true, -2147483647 - 1},
                                           FieldCase{"2348", false, 2348}));

struct ReadingCase {
    const char* text;
    std::int32_t stored;
};

class ChairReadings : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(ChairReadings, KeepTheirThirtyTwoBits) {
    EXPECT_EQ(ReadingFieldValue(GetParam().text), GetParam().stored);
}

// "Lire" shows unsigned bits, a reopened dialog the stored signed number: both read back.
INSTANTIATE_TEST_SUITE_P(Cases, ChairReadings,
                         ::testing::Values(ReadingCase{"4294967292", -4}, ReadingCase{"-4", -4},
                                           ReadingCase{"-2147483648", -2147483647 - 1},
                                           ReadingCase{"2348", 2348}, ReadingCase{"", 0},
                                           ReadingCase{"-2147483649", 0},
                                           ReadingCase{"4294967296", 0}, ReadingCase{"--1", 0}));

}  // namespace

namespace {

// The operator's panel of the virtual lab sets the lab's equipment.
TEST_F(ChairDialog, VirtualLabPanelSetsTheLab) {
    m_dir.Write("zelposition.cfg",
                "[POSITION]\nlist=Assis yeux ouverts, Couché dos *, Dix-Hallpike droit *\n");
    m_dir.Write("patient.cfg", "[PATIENT]\nname=Paresie\n[SPONTANEOUS]\nspv_Couché dos=-4\n");
    zel::stimulation::VirtualLabDock dock;
    EXPECT_EQ(dock.windowTitle().toStdString(), "Laboratoire virtuel");
    ASSERT_EQ(dock.HeadPosition()->count(), 3);
    EXPECT_EQ(dock.HeadPosition()->itemText(1).toStdString(), "Couché dos *");

    dock.Ear()->button(1)->click();
    dock.Temperature()->setValue(30);
    auto s = zel::sim::Control().Snapshot();
    EXPECT_EQ(s.irrigatorEar, zel::sim::Ear::Left);
    EXPECT_FLOAT_EQ(s.irrigatorTemperature, 30.0f);

    dock.HeadPosition()->setCurrentIndex(1);
    EXPECT_EQ(zel::sim::Control().Snapshot().headPosition, "Couché dos *");

    dock.ChairKind()->setCurrentIndex(1);
    dock.ChairAmplitude()->setValue(45.0);
    dock.ChairPeriod()->setValue(8.0);
    dock.ApplyChair();
    s = zel::sim::Control().Snapshot();
    EXPECT_EQ(s.chair.kind, zel::sim::ChairMotion::Sine);
    EXPECT_FLOAT_EQ(s.chair.amplitude, 45.0f);
    EXPECT_FLOAT_EQ(s.chair.period, 8.0f);

    EXPECT_FALSE(dock.SeatPatientFile(m_dir.File("missing.cfg")));
    ASSERT_TRUE(dock.SeatPatientFile(m_dir.File("patient.cfg")));
    EXPECT_EQ(dock.PatientName()->text().toStdString(), "Paresie");
    auto patient = std::dynamic_pointer_cast<zel::sim::VirtualPatient>(zel::sim::Lab().Gaze());
    ASSERT_NE(patient, nullptr);
    dock.ChairKind()->setCurrentIndex(0);
    dock.ApplyChair();
    EXPECT_DOUBLE_EQ(patient->VestibularSpv(zel::sim::Control().Snapshot(), 0.0), -4.0);
    zel::sim::Lab().Reset();
}

}  // namespace

namespace {

struct DockCase {
    const char* grabber;
    bool docked;
};

class VirtualLabInstall : public ChairDialog, public ::testing::WithParamInterface<DockCase> {};

TEST_P(VirtualLabInstall, DocksOnlyWithASimulatedSource) {
    m_dir.Write("zelmora.cfg", GetParam().grabber);
    QMainWindow window;
    zel::stimulation::InstallVirtualLabDock([&window] { return &window; });
    QApplication::processEvents();
    EXPECT_EQ(window.findChild<zel::stimulation::VirtualLabDock*>() != nullptr, GetParam().docked);
}

// A closed panel comes back from the window menu.
TEST_F(ChairDialog, ClosedVirtualLabReopensFromTheWindowMenu) {
    m_dir.Write("zelmora.cfg", "");
    QMainWindow window;
    QMenu* menu = window.menuBar()->addMenu(QString::fromUtf8("Fe&nêtre"));
    window.show();
    zel::stimulation::InstallVirtualLabDock([&window] { return &window; }, [menu] { return menu; });
    QApplication::processEvents();
    auto* dock = window.findChild<zel::stimulation::VirtualLabDock*>();
    ASSERT_NE(dock, nullptr);
    QAction* toggle = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == "VirtualLabToggle") toggle = a;
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text().toStdString(), "Laboratoire virtuel");
    dock->close();
    EXPECT_FALSE(dock->isVisible());
    EXPECT_FALSE(toggle->isChecked());
    toggle->trigger();
    EXPECT_TRUE(dock->isVisible());
}

// The shipped virtual patients are offered by name; choosing one seats it.
TEST_F(ChairDialog, VirtualLabOffersTheBundledPatientsByName) {
    zel::stimulation::VirtualLabDock dock;
    QComboBox* choice = dock.PatientChoice();
    QStringList names;
    for (int i = 0; i < choice->count(); ++i) names << choice->itemText(i);
    EXPECT_TRUE(names.contains("Patient virtuel normal")) << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains(QString::fromUtf8("Patient virtuel parésie droite")));
    const int i = choice->findText(QString::fromUtf8("Patient virtuel prépondérance"));
    ASSERT_GE(i, 0);
    choice->setCurrentIndex(i);
    emit choice->activated(i);
    EXPECT_EQ(dock.PatientName()->text(), QString::fromUtf8("Patient virtuel prépondérance"));
    // A path typed in the box is seated too.
    m_dir.Write("patient.cfg", "[PATIENT]\nname=Tapé\n");
    choice->setEditText(QString::fromStdString(m_dir.File("patient.cfg")));
    for (QPushButton* b : dock.findChildren<QPushButton*>())
        if (b->text() == "Installer") b->click();
    EXPECT_EQ(dock.PatientName()->text(), QString::fromUtf8("Tapé"));
    zel::sim::Lab().Reset();
}

// An installed copy of the virtual patients is found where the other resources are, and wins
// over the source tree's.
TEST_F(ChairDialog, BundledPatientsComeFromTheResourceCopy) {
    zel::testing::TempDir copy;
    copy.Write("plugins/virtual/patients/clinic.cfg", "[PATIENT]\nname=Patient du cabinet\n");
    ::setenv("ZELMORA_RESOURCE_DIR", copy.Path().c_str(), 1);
    const auto bundled = zel::stimulation::BundledVirtualPatients();
    ::unsetenv("ZELMORA_RESOURCE_DIR");
    ASSERT_EQ(bundled.size(), 1u);
    EXPECT_EQ(bundled[0].first, "Patient du cabinet");
    EXPECT_EQ(bundled[0].second, copy.File("plugins/virtual/patients/clinic.cfg"));
}

INSTANTIATE_TEST_SUITE_P(Sources, VirtualLabInstall,
                         ::testing::Values(DockCase{"", true},
                                           DockCase{"[GRABBER]\nboard0=Simulated\n", true},
                                           DockCase{"[GRABBER]\nboard0=replay:x.zv\n", false},
                                           DockCase{"[GRABBER]\nboard0=none\n", false}));

}  // namespace
