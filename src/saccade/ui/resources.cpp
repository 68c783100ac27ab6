#include "saccade/ui/resources.h"

#include "core/commandids.h"
#include "results/ui/resultsdialog.h"
#include "results/ui/tracewindow.h"

namespace zel::saccade::ui {

using namespace zel::ui;
using results::ui::kIdClose;
using results::ui::kIdHelp;
using results::ui::kIdPrint;
using results::ui::kIdResolution;

const DialogTemplate kDlgSacParam{
    "DLGSACPARAM",
    "Param\xC3\xA8trage des Saccades",
    440,
    330,
    {
        {ControlKind::GroupBox, IdStatic, "Orientation", 10, 10, 200, 84},
        {ControlKind::RadioButton, kIdHorizontal, "Horizontal", 24, 34, 170, 22, 0, 1},
        {ControlKind::RadioButton, kIdVertical, "Vertical", 24, 62, 170, 22, 0, 1},
        {ControlKind::GroupBox, IdStatic, "Type avance", 226, 10, 204, 84},
        {ControlKind::RadioButton, kIdManual, "Manuel", 240, 34, 170, 22, 0, 2},
        {ControlKind::RadioButton, kIdAutomatic, "Automatique", 240, 62, 170, 22, 0, 2},
        {ControlKind::Label, IdStatic, "S\xC3\xA9quence", 14, 110, 90, 22},
        {ControlKind::ComboBox, kIdSequenceCombo, "", 110, 106, 320, 26},
        {ControlKind::ListBox, kIdStepList, "", 10, 142, 420, 130},
        {ControlKind::DefaultButton, IdOk, "OK", 60, 286, 130, 32},
        {ControlKind::Button, IdCancel, "Abandonner", 250, 286, 130, 32},
    }};

const DialogTemplate kDlgTolSac{
    "DLGTOLSAC",
    "Tol\xC3\xA9rance de la recherche des saccades",
    460,
    300,
    {
        {ControlKind::Label, IdStatic, "Plateau exig\xC3\xA9 (2-12)", 14, 18, 230, 22},
        {ControlKind::Slider, kIdPlateau, "", 250, 14, 200, 30},
        {ControlKind::Label, IdStatic, "Zone recherche Microsaccade (8-30)", 14, 70, 230, 22},
        {ControlKind::Slider, kIdMicroWindow, "", 250, 66, 200, 30},
        {ControlKind::Label, IdStatic, "Diviseur Tol\xC3\xA9rance Vitesse Rapide", 14, 122, 230,
         22},
        {ControlKind::Slider, kIdFastDivisor, "", 250, 118, 200, 30},
        {ControlKind::Label, IdStatic, "Diviseur Tol\xC3\xA9rance Vitesse Lente", 14, 174, 230, 22},
        {ControlKind::Slider, kIdSlowDivisor, "", 250, 170, 200, 30},
        {ControlKind::DefaultButton, IdOk, "OK", 20, 250, 130, 32},
        {ControlKind::Button, IdCancel, "Abandonner", 165, 250, 130, 32},
        {ControlKind::Button, kIdDefault,
         "D\xC3\xA9"
         "faut",
         310, 250, 130, 32},
    }};

const DialogTemplate kDlgResSaccade{
    "DLGRESSACCADE",
    "Gestion des r\xC3\xA9sultats des saccades",
    520,
    300,
    {
        {ControlKind::GroupBox, IdStatic, "Fen\xC3\xAAtre", 10, 10, 200, 226},
        {ControlKind::CheckBox, kIdShowCurve, "Courbe", 24, 34, 170, 22},
        {ControlKind::CheckBox, kIdShowCalc, "Calcul", 24, 62, 170, 22},
        {ControlKind::CheckBox, kIdShowReport, "Rapport chiffr\xC3\xA9", 24, 90, 170, 22},
        {ControlKind::CheckBox, kIdShowVelocity, "Vitesse", 24, 118, 170, 22},
        {ControlKind::CheckBox, kIdShowLatency, "Latence", 24, 146, 170, 22},
        {ControlKind::CheckBox, kIdShowPrecision, "Precision", 24, 174, 170, 22},
        {ControlKind::CheckBox, kIdShowMainSeq, "S\xC3\xA9quence principale", 24, 202, 180, 22},
        {ControlKind::Label, IdStatic, "R\xC3\xA9solution", 224, 18, 170, 22},
        {ControlKind::Button, kIdResolution, "Modifier", 410, 14, 96, 28},
        {ControlKind::Label, IdStatic, "Tol\xC3\xA9rance des saccades", 224, 54, 180, 22},
        {ControlKind::Button, kIdToleranceModify, "Modifier", 410, 50, 96, 28},
        {ControlKind::Label, IdStatic, "Rapport papier", 224, 90, 170, 22},
        {ControlKind::Button, kIdPrint, "Imprimer", 410, 86, 96, 28},
        {ControlKind::DefaultButton, IdOk, "OK", 10, 254, 110, 32},
        {ControlKind::Button, IdCancel, "Abandonner", 136, 254, 110, 32},
        {ControlKind::Button, kIdClose, "Fermer", 262, 254, 110, 32},
        {ControlKind::Button, kIdHelp, "Aide", 388, 254, 110, 32},
    }};

namespace {

std::vector<MenuItemTemplate> CoSacItems() {
    std::vector<MenuItemTemplate> items = results::ui::ZoomMenuItems();
    items.push_back(MenuItem("Param\xC3\xA8tres", core::kCmdResultParameters));
    items.push_back(MenuItem("Enlever zones", core::kCmdResultRemoveZones));
    items.push_back(MenuItem("Imprimer", core::kCmdResultPrint));
    items.push_back(MenuItem("Aide", core::kCmdResultHelp));
    return items;
}

std::vector<MenuItemTemplate> CaSacItems() {
    std::vector<MenuItemTemplate> items{MenuItem("Tol\xC3\xA9rance", core::kCmdSaccadeTolerance)};
    for (MenuItemTemplate& z : results::ui::ZoomMenuItems()) items.push_back(std::move(z));
    items.push_back(
        MenuPopup("Affichage", {MenuItem("Texte &&Trac\xC3\xA9", core::kCmdSaccadeTextAndTrace),
                                MenuItem("Trac\xC3\xA9", core::kCmdSaccadeTraceOnly)}));
    items.push_back(MenuItem("Param\xC3\xA8tres", core::kCmdResultParameters));
    items.push_back(MenuItem("Imprimer", core::kCmdResultPrint));
    items.push_back(MenuItem("Aide", core::kCmdResultHelp));
    return items;
}

std::vector<MenuItemTemplate> SmallItems() {
    return {MenuItem("Param\xC3\xA8tres", core::kCmdResultParameters),
            MenuItem("Imprimer", core::kCmdResultPrint), MenuItem("Aide", core::kCmdResultHelp)};
}

}  // namespace

const MenuTemplate kMenuCoSac{"COSAC", {MenuPopup("Menu", CoSacItems())}};
const MenuTemplate kMenuCaSac{"CASAC", {MenuPopup("Menu", CaSacItems())}};
const MenuTemplate kMenuReSac{"RESAC", {MenuPopup("Menu", SmallItems())}};
const MenuTemplate kMenuVitLatPreSac{"VITLATPRESAC", {MenuPopup("Menu", SmallItems())}};

}  // namespace zel::saccade::ui
