#include "workstation_fixture.h"

#include "core/appstate.h"
#include "core/commandids.h"
#include "core/commands.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/startupcheck.h"
#include "patients/database.h"
#include "platform/profile.h"
#include "shell/mainwindow.h"
#include "shell/menuresource.h"
#include "ui/childwindow.h"
#include "ui/dialog.h"
#include "ui/menu.h"

#include <QApplication>
#include <QMdiSubWindow>

using namespace zel::core;
using namespace zel::shell;
namespace ui = zel::ui;
namespace platform = zel::platform;
using zel::testing::WorkstationTest;

namespace {

struct MountingCase {
    const char* name;
    const char* system;
    std::vector<int> present;  // items kept in both menus
    std::vector<int> absent;   // items removed
    int selected;              // Video menu item checked, 0 for none
};

class Mountings : public WorkstationTest, public ::testing::WithParamInterface<MountingCase> {};

TEST_P(Mountings, AbsentOnesLeaveBothMenusAndTheFirstPresentIsSelected) {
    const MountingCase& c = GetParam();
    Start(std::string("[SYSTEM]\n") + c.system);
    ui::MenuBar& menu = *Window().Menu();
    for (int id : c.present) EXPECT_TRUE(menu.HasItem(id)) << id;
    for (int id : c.absent) EXPECT_FALSE(menu.HasItem(id)) << id;
    for (int id : {kCmdVideoGoggles, kCmdVideoFreeField, kCmdVideoHelmet})
        if (menu.HasItem(id)) {
            EXPECT_EQ(menu.IsItemChecked(id), id == c.selected) << id;
        }
    // The right eye, the horizontal movement and device [0] are chosen at start.
    EXPECT_TRUE(menu.IsItemChecked(kCmdVideoRight));
    EXPECT_TRUE(menu.IsItemChecked(kCmdCalibRight));
    EXPECT_FALSE(menu.IsItemChecked(kCmdVideoLeft));
    EXPECT_TRUE(menu.IsItemChecked(kCmdHorizontal));
    EXPECT_FALSE(menu.IsItemChecked(kCmdVertical));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Mountings,
    ::testing::Values(
        MountingCase{"GogglesOnly",
                     "glasses=on\n",
                     {kCmdVideoGoggles, kCmdCalibGoggles},
                     {kCmdVideoFreeField, kCmdCalibFreeField, kCmdVideoHelmet, kCmdCalibHelmet},
                     kCmdVideoGoggles},
        // Goggles come first whatever the order of the keys.
        MountingCase{"GogglesAndHelmet",
                     "helmet=ON\nglasses=on\n",
                     {kCmdVideoGoggles, kCmdCalibGoggles, kCmdVideoHelmet, kCmdCalibHelmet},
                     {kCmdVideoFreeField, kCmdCalibFreeField},
                     kCmdVideoGoggles},
        MountingCase{"FreeFieldBeforeHelmet",
                     "helmet=on\nfreefield=on\n",
                     {kCmdVideoFreeField, kCmdCalibFreeField, kCmdVideoHelmet, kCmdCalibHelmet},
                     {kCmdVideoGoggles, kCmdCalibGoggles},
                     kCmdVideoFreeField},
        MountingCase{"NoConfiguration",
                     "",
                     {},
                     {kCmdVideoGoggles, kCmdCalibGoggles, kCmdVideoFreeField, kCmdCalibFreeField,
                      kCmdVideoHelmet, kCmdCalibHelmet},
                     0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkstationTest, NoMountingSelectsNone) {
    Start("");
    EXPECT_FALSE(AnyFlag(GogglesSelected | FreeFieldSelected | HelmetSelected));
    EXPECT_FALSE(TestFlag(Binocular));
}

struct DeviceCase {
    const char* name;
    const char* calibration;
    std::vector<std::pair<int, std::string>> items;  // kept items and their texts
    std::vector<int> removed;
};

class DeviceTitles : public WorkstationTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceTitles, TitlesNameTheItemsAndTheFirstOffEndsTheList) {
    const DeviceCase& c = GetParam();
    Start(std::string("[CALIBRATION]\n") + c.calibration);
    ui::MenuBar& menu = *Window().Menu();
    for (const auto& [id, text] : c.items) EXPECT_EQ(menu.ItemText(id), text) << id;
    for (int id : c.removed) EXPECT_FALSE(menu.HasItem(id)) << id;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceTitles,
    ::testing::Values(
        DeviceCase{"FirstOnly",
                   "device_title_0=Barre LED\n",
                   {{kCmdDevice0, "Barre LED"}},
                   {kCmdDevice1, kCmdDevice2, kCmdDevice3}},
        DeviceCase{"AllFour",
                   "device_title_0=A\ndevice_title_1=B\ndevice_title_2=C\ndevice_title_3=D\n",
                   {{kCmdDevice0, "A"}, {kCmdDevice1, "B"}, {kCmdDevice2, "C"}, {kCmdDevice3, "D"}},
                   {}},
        // A gap ends the list: device 2 is not shown although its title is set.
        DeviceCase{"GapEndsTheList",
                   "device_title_0=A\ndevice_title_1=OFF\ndevice_title_2=C\n",
                   {{kCmdDevice0, "A"}},
                   {kCmdDevice1, kCmdDevice2, kCmdDevice3}},
        DeviceCase{"None", "", {}, {kCmdDevice0, kCmdDevice1, kCmdDevice2, kCmdDevice3}}),
    [](const auto& info) { return std::string(info.param.name); });

// The intro dialog shows the database of the -d option; "Defaut" makes it the configured one.
class Intro : public WorkstationTest {
protected:
    void StartWith(bool checkDefault) {
        std::vector<std::string> script{"dialog DLGINTRO", "expect 1001 other",
                                        "expect 1003 /base/"};
        if (checkDefault) script.push_back("check 1004 1");
        script.push_back("press 1");
        m_dir.Write("zelmora.cfg", "[DATABASE]\ncurrent=/conf/main.bdm\n");
        m_station = std::make_unique<Workstation>(m_entries, m_hooks);
        ASSERT_TRUE(m_station->CreateMainWindow());
        ui::Automation a(m_host, m_log);
        a.AddVerb("expect", [&a](const QStringList& args, std::string* error) {
            ui::Dialog* d = a.CurrentDialog();
            std::string got = d ? d->ItemText(args.value(0).toInt()) : "";
            if (got != args.value(1).toStdString()) *error = "control shows " + got;
            return true;
        });
        a.SetScript(script);
        a.Start();
        StartOptions options;
        options.memory = platform::MemoryStatus{10, 8ULL << 30};
        options.raisePriority = false;
        m_station->InitApplication("-d /base/other.bdm -i lab2", options);
        a.RunUntilFinished();
        ASSERT_FALSE(a.Failed()) << a.Failure();
    }
};

TEST_F(Intro, DefautWritesThePathOfTheRun) {
    StartWith(true);
    EXPECT_EQ(Cfg("DATABASE", "current"), "/base/other.bdm");
    EXPECT_EQ(zel::patients::CurrentDatabase().name, "other");
    EXPECT_EQ(zel::patients::CurrentDatabase().directory, "/base/");
}

TEST_F(Intro, WithoutDefautTheConfigurationStays) {
    StartWith(false);
    EXPECT_EQ(Cfg("DATABASE", "current"), "/conf/main.bdm");
    EXPECT_EQ(zel::patients::CurrentDatabase().path, "/base/other.bdm");
}

struct SplitCase {
    const char* path;
    const char* directory;
    const char* name;
};

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, DirectoryEndsWithItsSeparator) {
    zel::patients::DatabaseLocation p = zel::patients::SplitDatabasePath(GetParam().path);
    EXPECT_EQ(p.directory, GetParam().directory);
    EXPECT_EQ(p.name, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Cases, Split,
                         ::testing::Values(SplitCase{"/base/other.bdm", "/base/", "other"},
                                           SplitCase{"/a.b/base", "/a.b/", "base"},
                                           SplitCase{"", "", ""}));

TEST(CriticalError, EndsTheWorkstationWithCodeZeroAfterWritingTheCode) {
    zel::testing::TempDir dir;
    SetConfigDirectory(dir.Path());
    EXPECT_EXIT(
        {
            SetErrorPresenter(nullptr);  // headless: stderr, no wait
            SetCriticalErrorHandler(EndAfterCriticalError);
            ReportError(8, 58, "SYS.IAQ.SZB.000");
            std::_Exit(3);  // not reached
        },
        ::testing::ExitedWithCode(0), "Critical Error");
    EXPECT_EQ(platform::GetPrivateProfileString("ERROR", "Lastcriticalerror", "", 99,
                                                dir.File("zelmora.cfg")),
              "SYS.IAQ.SZB.000");
    SetConfigDirectory("/etc/zelmora");
}

TEST(MemoryWarnings, AboveThreeQuartersAndBelow32MB) {
    auto none = MemoryWarnings({75, 32000000ULL});
    EXPECT_TRUE(none.empty());
    auto both = MemoryWarnings({76, 31999999ULL});
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].messageId, 42u);
    EXPECT_EQ(both[0].text.rfind("La charge mémoire est de 76%. Si", 0), 0u) << both[0].text;
    EXPECT_EQ(both[1].messageId, 43u);
    EXPECT_NE(both[1].text.find("est de 30Mb."), std::string::npos) << both[1].text;
}

TEST_F(WorkstationTest, MemoryWarningShowsAPlainBoxAndTheStartGoesOn) {
    m_dir.Write("zelmora.cfg", "");
    m_station = std::make_unique<Workstation>(m_entries, m_hooks);
    ASSERT_TRUE(m_station->CreateMainWindow());
    ui::Automation a(m_host, m_log);
    a.SetScript({"msgbox OK", "dialog DLGINTRO", "press 1"});
    a.Start();
    StartOptions options;
    options.memory = platform::MemoryStatus{90, 8ULL << 30};
    options.raisePriority = false;
    m_station->InitApplication("", options);
    a.RunUntilFinished();
    ASSERT_FALSE(a.Failed()) << a.Failure();
    EXPECT_NE(m_log.str().find("msgbox \"Warning\" \"La charge mémoire est de 90%."),
              std::string::npos)
        << m_log.str();
}

TEST_F(WorkstationTest, GrabberTablesOfPresentMountingsOnly) {
    Start("[SYSTEM]\nglasses=on\n[CARD]\ngr=1\ngl=0\nhr=1\n[SIGNAL]\ngr=2\ngl=3\nhr=3\n");
    EXPECT_EQ(Grabbers().board[1][0], 1);
    EXPECT_EQ(Grabbers().input[1][0], 2);
    EXPECT_EQ(Grabbers().input[0][0], 3);
    EXPECT_EQ(Grabbers().board[1][1], 0);  // helmet absent: not read
    EXPECT_EQ(Grabbers().input[1][1], 0);
}

TEST_F(WorkstationTest, CloseIsRefusedWhileAcquiring) {
    Start("");
    int closed = 0;
    m_hooks.closePatient = [&closed] { ++closed; };
    SetFlags(AcquisitionRunning);
    Window().close();
    EXPECT_FALSE(TestFlag(QuitRequested));
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(Window().isVisible());
    ClearFlags(AcquisitionRunning);
    Window().close();
    EXPECT_TRUE(TestFlag(QuitRequested));
    EXPECT_EQ(closed, 1);
}

TEST_F(WorkstationTest, QuitClosesThePatient) {
    Start("");
    int closed = 0;
    m_hooks.closePatient = [&closed] { ++closed; };
    Window().OnCommand(kCmdQuit);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(TestFlag(QuitRequested));
}

TEST_F(WorkstationTest, CommandsReachTheirOwnersEntryWithTheWholeWord) {
    Start("[SYSTEM]\nglasses=on\ntest=sac,cac,spo,pen,pur,opt,hal,gaz\n");
    std::vector<std::pair<CommandOwner, std::uint32_t>> calls;
    for (int o = 0; o < kCommandOwnerCount; ++o) {
        auto owner = static_cast<CommandOwner>(o);
        m_entries.Set(owner, [&calls, owner](std::uint32_t w) { calls.push_back({owner, w}); });
    }
    Window().OnCommand((1u << 16) | kCmdCreatePatient);
    Window().OnCommand(kCmdCaloricNew);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(CommandOwner::Patient, (1u << 16) | 40004u));
    EXPECT_EQ(calls[1].first, CommandOwner::Caloric);
    // The Opto, Halmagyi and Gaze items, and the unlisted ones, do nothing.
    calls.clear();
    for (std::uint32_t id : std::initializer_list<std::uint32_t>{
             kCmdOptoNew, kCmdOptoOpen, kCmdHalmagyiNew, kCmdHalmagyiOpen, kCmdGazeNew,
             kCmdGazeOpen, kCmdPrintFilesSetup, 39999u})
        Window().OnCommand(static_cast<std::uint32_t>(id));
    EXPECT_TRUE(calls.empty());
    // A subsystem without entry: nothing happens either.
    m_entries.Clear();
    Window().OnCommand(kCmdSaccadeNew);
}

TEST_F(WorkstationTest, MenuBarHasTheFourteenMenus) {
    Start("");
    const char* const kTitles[] = {
        "Pati&ent",           "&Video",      "&Calibrage", "&Saccade",
        "&Poursuite",         "&Opto",       "H&almagyi",  "&Gaze nystagmus",
        "Sponta&né/Position", "Pend&ulaire", "Ca&lorique", "Ou&tils",
        "Fe&nêtre",           "&?"};
    ui::MenuBar& menu = *Window().Menu();
    ASSERT_EQ(menu.PositionCount(), 14);
    for (int i = 0; i < 14; ++i) EXPECT_EQ(menu.PositionText(i), kTitles[i]);
    EXPECT_EQ(menu.ItemText(kCmdCreatePatient), "&Créer...\tCtrl+F1");
    EXPECT_EQ(menu.ItemText(kCmdTileHorizontal), "Mosaïque Horizontale\tCtrl+F11");
    EXPECT_EQ(menu.ItemText(kCmdSpontaneousOpen), "&Ouvrir");
    EXPECT_EQ(Window().objectName(), "orv205");
    EXPECT_EQ(Window().windowTitle(), "Zelmora");
}

TEST_F(WorkstationTest, AboutBoxOpensCentredOnTheMainWindow) {
    Start("");
    ASSERT_TRUE(Run({"command About", "dialog DLGABOUT", "wait-window A propos de Zelmora",
                     "press 1", "sleep 1"}))
        << m_failure;
    EXPECT_NE(m_log.str().find("dialog DLGABOUT \"A propos de Zelmora\""), std::string::npos);
}

TEST_F(WorkstationTest, GreyMenuItemsCannotBePicked) {
    Start("");
    ASSERT_TRUE(Run({"menu About", "dialog DLGABOUT", "press 1"})) << m_failure;
    EXPECT_FALSE(Run({"menu ModifyPatient"}));  // "&Modifier..." without a patient
    EXPECT_NE(m_failure.find("absent or grey"), std::string::npos) << m_failure;
}

TEST_F(WorkstationTest, HelpOpensTheViewer) {
    Start("");
    ASSERT_TRUE(Run({"command Help", "wait-window Aide de Zelmora", "command HelpOnHelp",
                     "wait-window Aide de Zelmora"}))
        << m_failure;
}

}  // namespace
