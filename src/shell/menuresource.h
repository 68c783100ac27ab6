#pragma once
// The main window's menu resource "orv205" and the accelerator table "ACCELERATOR".

#include "ui/menu.h"

#include <vector>

namespace zel::shell {

// Positions of the menu bar.
enum MenuPosition : int {
    kMenuPatient = 0,
    kMenuVideo = 1,
    kMenuCalibrage = 2,
    kMenuSaccade = 3,
    kMenuPoursuite = 4,
    kMenuOpto = 5,
    kMenuHalmagyi = 6,
    kMenuGaze = 7,
    kMenuSpontane = 8,
    kMenuPendulaire = 9,
    kMenuCalorique = 10,
    kMenuOutils = 11,
    kMenuFenetre = 12,
    kMenuAide = 13,
    kMenuPositionCount = 14,
};

// Command identifiers the shell itself names.
enum ShellCommand : int {
    kCmdCreatePatient = 40004,
    kCmdOpenPatient = 40003,
    kCmdClosePatient = 40233,
    kCmdModifyPatient = 40230,
    kCmdComment = 40326,
    kCmdMoreInfo = 40328,
    kCmdExport = 40316,
    kCmdPrintFile = 40162,
    kCmdPrintSetup = 40267,
    kCmdPrintFilesSetup = 40343,
    kCmdDeletePatient = 40231,
    kCmdSelectDatabase = 40100,
    kCmdCompactDatabase = 40232,
    kCmdQuit = 40005,
    kCmdVideoGoggles = 40048,
    kCmdVideoFreeField = 40049,
    kCmdVideoHelmet = 40050,
    kCmdVideoRight = 40061,
    kCmdVideoLeft = 40062,
    kCmdCalibGoggles = 40068,
    kCmdCalibFreeField = 40069,
    kCmdCalibHelmet = 40070,
    kCmdCalibRight = 40071,
    kCmdCalibLeft = 40072,
    kCmdHorizontal = 40074,
    kCmdVertical = 40075,
    kCmdDevice0 = 40079,
    kCmdDevice1 = 40077,
    kCmdDevice2 = 40078,
    kCmdDevice3 = 40076,
    kCmdSaccadeNew = 40236,
    kCmdPursuitNew = 40026,
    kCmdOptoNew = 40238,
    kCmdSpontaneousNew = 40205,
    kCmdPendularNew = 40218,
    kCmdCaloricNew = 40090,
    kCmdChairCalibration = 40246,
    kCmdConsole = 40340,
    kCmdInfoToggle = 40330,
    kCmdInfoDockLeft = 40331,
    kCmdInfoDockBottom = 40332,
    kCmdInfoRefresh = 40342,
    kCmdTileHorizontal = 40132,
    kCmdTileVertical = 40133,
    kCmdTile = 40135,
    kCmdMinimiseAll = 40134,
    kCmdRestoreAll = 40136,
    kCmdHelp = 40168,
    kCmdHelpOnHelp = 40169,
    kCmdAbout = 40082,
};

const ui::MenuTemplate& MainMenuResource();
const std::vector<ui::Accelerator>& AcceleratorTable();

}  // namespace zel::shell
