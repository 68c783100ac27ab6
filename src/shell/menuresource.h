#pragma once
// The main window's menu resource "orv205" and the accelerator table "ACCELERATOR".

#include "core/commandids.h"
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

const ui::MenuTemplate& MainMenuResource();
const std::vector<ui::Accelerator>& AcceleratorTable();

}  // namespace zel::shell
