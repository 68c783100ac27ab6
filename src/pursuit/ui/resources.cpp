#include "pursuit/ui/resources.h"

#include "core/commandids.h"
#include "results/ui/resultsdialog.h"
#include "results/ui/tracewindow.h"

namespace zel::pursuit::ui {

using namespace zel::ui;
using results::ui::kIdClose;
using results::ui::kIdHelp;
using results::ui::kIdPrint;
using results::ui::kIdResolution;

const DialogTemplate kDlgPurParam{
    "DLGPURPARAM",
    "Paramétrage de la poursuite oculaire",
    470,
    300,
    {
        {ControlKind::GroupBox, IdStatic, "Orientation", 10, 10, 210, 90},
        {ControlKind::RadioButton, kIdHorizontal, "Horizontal", 24, 34, 180, 24, 0, 1},
        {ControlKind::RadioButton, kIdVertical, "Vertical", 24, 64, 180, 24, 0, 1},
        {ControlKind::GroupBox, IdStatic, "Type", 240, 10, 220, 120},
        {ControlKind::RadioButton, kIdSine, "Sinusoïdale", 254, 34, 190, 24, 0, 2},
        {ControlKind::RadioButton, kIdLinear, "Linéaire", 254, 64, 190, 24, 0, 2},
        {ControlKind::RadioButton, kIdSawtooth, "Dents de scie", 254, 94, 190, 24, 0, 2},
        {ControlKind::GroupBox, IdStatic, "Amplitude", 10, 140, 220, 100},
        {ControlKind::Button, kIdAmplitude1, "16", 24, 164, 56, 28},
        {ControlKind::Button, kIdAmplitude2, "24", 86, 164, 56, 28},
        {ControlKind::Button, kIdAmplitude3, "32", 148, 164, 56, 28},
        {ControlKind::Edit, kIdAmplitudeText, "", 24, 202, 80, 26, ReadOnly},
        {ControlKind::Button, kIdCustomAmplitude, "Personnaliser", 110, 200, 110, 30},
        {ControlKind::GroupBox, IdStatic, "Période", 240, 140, 220, 100},
        {ControlKind::Button, kIdPeriod1, "1", 254, 164, 56, 28},
        {ControlKind::Button, kIdPeriod2, "2", 316, 164, 56, 28},
        {ControlKind::Button, kIdPeriod3, "4", 378, 164, 56, 28},
        {ControlKind::Edit, kIdPeriodText, "", 254, 202, 80, 26, ReadOnly},
        {ControlKind::Button, kIdCustomPeriod, "Personnaliser", 340, 200, 110, 30},
        {ControlKind::DefaultButton, IdOk, "OK", 90, 254, 120, 32},
        {ControlKind::Button, IdCancel, "Abandonner", 260, 254, 120, 32},
    }};

const DialogTemplate kDlgResPursuit{
    "DLGRESPURSUIT",
    "Gestion des résultats de poursuite oculaire",
    470,
    240,
    {
        {ControlKind::GroupBox, IdStatic, "Fenêtre", 10, 10, 200, 150},
        {ControlKind::CheckBox, kIdShowTrace, "Courbe", 24, 34, 170, 22},
        {ControlKind::CheckBox, kIdShowVelocity, "Vitesse", 24, 64, 170, 22},
        {ControlKind::CheckBox, kIdShowReport, "Rapport chiffré", 24, 94, 170, 22},
        {ControlKind::CheckBox, kIdShowCloud, "Nuage", 24, 124, 170, 22},
        {ControlKind::Label, IdStatic, "Résolution", 224, 22, 130, 22},
        {ControlKind::Button, kIdResolution, "Modifier", 360, 18, 96, 28},
        {ControlKind::Label, IdStatic, "Rapport papier", 224, 62, 130, 22},
        {ControlKind::Button, kIdPrint, "Imprimer", 360, 58, 96, 28},
        {ControlKind::DefaultButton, IdOk, "OK", 10, 190, 100, 32},
        {ControlKind::Button, IdCancel, "Abandonner", 124, 190, 100, 32},
        {ControlKind::Button, kIdClose, "Fermer", 238, 190, 100, 32},
        {ControlKind::Button, kIdHelp, "Aide", 352, 190, 100, 32},
    }};

namespace {

std::vector<MenuItemTemplate> TraceItems() {
    std::vector<MenuItemTemplate> items = results::ui::ZoomMenuItems();
    items.push_back(MenuItem("Paramètres", core::kCmdResultParameters));
    items.push_back(MenuItem("Imprimer", core::kCmdResultPrint));
    items.push_back(MenuItem("Aide", core::kCmdResultHelp));
    return items;
}

std::vector<MenuItemTemplate> VelocityItems() {
    std::vector<MenuItemTemplate> items = results::ui::ZoomMenuItems();
    items.push_back(MenuPopup(
        "Zoom Position de l'oeil",
        {MenuItem("Ajuster", core::kCmdPositionZoomFit), MenuItem("10 %", core::kCmdPositionZoom10),
         MenuItem("20 %", core::kCmdPositionZoom20), MenuItem("50 %", core::kCmdPositionZoom50)}));
    items.push_back(
        MenuPopup("Zoom Vitesse de l'oeil", {MenuItem("5 %", core::kCmdPursuitVelocityZoom5),
                                             MenuItem("10 %", core::kCmdPursuitVelocityZoom10),
                                             MenuItem("20 %", core::kCmdPursuitVelocityZoom20),
                                             MenuItem("50 %", core::kCmdPursuitVelocityZoom50)}));
    items.push_back(
        MenuPopup("Tronquer Phases rapides", {MenuItem("Oui", core::kCmdPursuitTruncateYes),
                                              MenuItem("Non", core::kCmdPursuitTruncateNo)}));
    items.push_back(MenuItem("Paramètres", core::kCmdResultParameters));
    items.push_back(MenuItem("Imprimer", core::kCmdResultPrint));
    items.push_back(MenuItem("Aide", core::kCmdResultHelp));
    return items;
}

}  // namespace

const MenuTemplate kMenuCoPur{"COPUR", {MenuPopup("Menu", TraceItems())}};
const MenuTemplate kMenuVitessePur{"VITESSEPUR", {MenuPopup("Menu", VelocityItems())}};

const MenuTemplate kMenuReportPur{
    "REPORTPUR",
    {MenuPopup("Menu", {MenuPopup("Facteur  de Gain", {MenuItem("0.75", core::kCmdPursuitGain075),
                                                       MenuItem("0.85", core::kCmdPursuitGain085),
                                                       MenuItem("1.0", core::kCmdPursuitGain100),
                                                       MenuItem("1.25", core::kCmdPursuitGain125),
                                                       MenuItem("1.50", core::kCmdPursuitGain150)}),
                        MenuItem("Paramètres", core::kCmdResultParameters),
                        MenuItem("Imprimer", core::kCmdResultPrint),
                        MenuItem("Aide", core::kCmdResultHelp)})}};

const MenuTemplate kMenuNuagePur{
    "NUAGEPUR",
    {MenuPopup(
        "Menu",
        {MenuPopup(
             "Echelle vitesses",
             {MenuItem("40", core::kCmdPursuitScale40), MenuItem("50", core::kCmdPursuitScale50),
              MenuItem("60", core::kCmdPursuitScale60), MenuItem("70", core::kCmdPursuitScale70),
              MenuItem("80", core::kCmdPursuitScale80), MenuItem("100", core::kCmdPursuitScale100),
              MenuItem("120", core::kCmdPursuitScale120)}),
         MenuItem("Paramètres", core::kCmdResultParameters),
         MenuItem("Imprimer", core::kCmdResultPrint), MenuItem("Aide", core::kCmdResultHelp)})}};

float GainFactorOf(std::uint32_t command) {
    switch (command) {
        case core::kCmdPursuitGain075:
            return 0.75f;
        case core::kCmdPursuitGain085:
            return 0.85f;
        case core::kCmdPursuitGain100:
            return 1.0f;
        case core::kCmdPursuitGain125:
            return 1.25f;
        case core::kCmdPursuitGain150:
            return 1.5f;
        default:
            return 0.0f;
    }
}

int CloudScaleOf(std::uint32_t command) {
    switch (command) {
        case core::kCmdPursuitScale40:
            return 40;
        case core::kCmdPursuitScale50:
            return 50;
        case core::kCmdPursuitScale60:
            return 60;
        case core::kCmdPursuitScale70:
            return 70;
        case core::kCmdPursuitScale80:
            return 80;
        case core::kCmdPursuitScale100:
            return 100;
        case core::kCmdPursuitScale120:
            return 120;
        default:
            return 0;
    }
}

int VelocityZoomOf(std::uint32_t command) {
    switch (command) {
        case core::kCmdPursuitVelocityZoom5:
            return 50;
        case core::kCmdPursuitVelocityZoom10:
            return 100;
        case core::kCmdPursuitVelocityZoom20:
            return 200;
        case core::kCmdPursuitVelocityZoom50:
            return 500;
        default:
            return 0;
    }
}

}  // namespace zel::pursuit::ui
