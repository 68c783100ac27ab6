#include "spontaneous/ui/resources.h"

#include "core/commandids.h"
#include "results/ui/resultsdialog.h"
#include "results/ui/tracewindow.h"

namespace zel::spontaneous::ui {

using namespace zel::ui;
using results::ui::kIdClose;
using results::ui::kIdHelp;
using results::ui::kIdPrint;
using results::ui::kIdResolution;

const DialogTemplate kDlgSpontParam{
    "DLGSPONTPARAM",
    "Paramètrage des Positions",
    360,
    150,
    {
        {ControlKind::Label, IdStatic, "Nom", 14, 22, 40, 20},
        {ControlKind::ComboBox, kIdPositionName, "", 60, 18, 280, 26, Editable},
        {ControlKind::GroupBox, IdStatic, "Action", 10, 64, 340, 74},
        {ControlKind::DefaultButton, IdOk, "OK", 40, 94, 120, 30},
        {ControlKind::Button, IdCancel, "Abandonner", 200, 94, 120, 30},
    }};

const DialogTemplate kDlgResSpontane{
    "DLGRESSPONTANE",
    "Gestion des résultats du nystagmus spontané",
    520,
    330,
    {
        {ControlKind::GroupBox, IdStatic, "Fenêtre", 10, 10, 200, 84},
        {ControlKind::CheckBox, kIdShowTrace, "Visualisation", 24, 34, 170, 22},
        {ControlKind::CheckBox, kIdShowReport, "Rapport chiffré", 24, 62, 170, 22},
        {ControlKind::Label, IdStatic, "Résolution", 224, 18, 170, 22},
        {ControlKind::Button, kIdResolution, "Modifier", 410, 14, 96, 28},
        {ControlKind::Label, IdStatic, "Tolérance du Nystagmus", 224, 54, 180, 22},
        {ControlKind::Button, kIdToleranceModify, "Modifier", 410, 50, 96, 28},
        {ControlKind::Label, IdStatic, "Rapport papier", 224, 90, 170, 22},
        {ControlKind::Button, kIdPrint, "Imprimer", 410, 86, 96, 28},
        {ControlKind::GroupBox, IdStatic, "Valeurs retenues", 10, 126, 500, 138},
        {ControlKind::Label, IdStatic, "Amplitude [°]", 24, 154, 160, 22},
        {ControlKind::Edit, kIdRetainedAmplitude, "", 190, 150, 110, 26},
        {ControlKind::Label, IdStatic, "Vitesse [°/sec]", 24, 190, 160, 22},
        {ControlKind::Edit, kIdRetainedVelocity, "", 190, 186, 110, 26},
        {ControlKind::Label, IdStatic, "Fréquence [N/30sec]", 24, 226, 160, 22},
        {ControlKind::Edit, kIdRetainedFrequency, "", 190, 222, 110, 26},
        {ControlKind::Button, kIdRetainRight, "Droite", 320, 150, 90, 28},
        {ControlKind::Button, kIdRetainLeft, "Gauche", 416, 150, 90, 28},
        {ControlKind::Button, kIdAccept, "Accepter", 368, 222, 96, 28},
        {ControlKind::DefaultButton, IdOk, "OK", 10, 284, 110, 32},
        {ControlKind::Button, IdCancel, "Abandonner", 136, 284, 110, 32},
        {ControlKind::Button, kIdClose, "Fermer", 262, 284, 110, 32},
        {ControlKind::Button, kIdHelp, "Aide", 388, 284, 110, 32},
    }};

namespace {

std::vector<MenuItemTemplate> NySpontItems() {
    std::vector<MenuItemTemplate> items{MenuItem("Tolérance", core::kCmdResultTolerance)};
    for (MenuItemTemplate& z : results::ui::ZoomMenuItems()) items.push_back(std::move(z));
    items.push_back(MenuItem("Paramètres", core::kCmdResultParameters));
    items.push_back(MenuItem("Enlever Zones", core::kCmdResultRemoveZones));
    items.push_back(MenuItem("Imprimer", core::kCmdResultPrint));
    items.push_back(MenuItem("Aide", core::kCmdResultHelp));
    return items;
}

}  // namespace

const MenuTemplate kMenuNySpont{"NYSPONT", {MenuPopup("Menu", NySpontItems())}};

const MenuTemplate kMenuRepSpont{
    "REPSPONT",
    {MenuPopup("Menu", {MenuItem("Paramètres", core::kCmdResultParameters),
                        MenuItem("Imprimer", core::kCmdResultPrint),
                        MenuItem("Aide", core::kCmdResultHelp)})}};

}  // namespace zel::spontaneous::ui
