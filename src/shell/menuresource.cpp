#include "shell/menuresource.h"

namespace zel::shell {

using ui::MenuItem;
using ui::MenuPopup;
using ui::MenuSeparator;

const ui::MenuTemplate& MainMenuResource() {
    static const ui::MenuTemplate menu{
        "orv205",
        {
            MenuPopup(
                "Pati&ent",
                {MenuItem("&Créer...\tCtrl+F1", core::kCmdCreatePatient),
                 MenuItem("&Ouvrir...\tCtrl+F2", core::kCmdOpenPatient),
                 MenuItem("&Modifier...", core::kCmdModifyPatient),
                 MenuItem("&Fermer", core::kCmdClosePatient), MenuSeparator(),
                 MenuItem("Commenter...", core::kCmdComment),
                 MenuItem("Informations Complémentaires...", core::kCmdMoreInfo), MenuSeparator(),
                 MenuItem("E&xporter...", core::kCmdExport),
                 MenuItem("&Supprimer...", core::kCmdDeletePatient), MenuSeparator(),
                 MenuItem("Imprimer &Dossier...", core::kCmdPrintFile),
                 MenuItem("Configurer l'impression...", core::kCmdPrintSetup),
                 MenuItem("Configurer l'impression des dossiers...", core::kCmdPrintFilesSetup),
                 MenuSeparator(), MenuItem("S&electionner Classeur...", core::kCmdSelectDatabase),
                 MenuItem("Com&pacter Classeur...", core::kCmdCompactDatabase), MenuSeparator(),
                 MenuItem("&Quitter", core::kCmdQuit)}),
            MenuPopup("&Video", {MenuItem("&Nouveau...", core::kCmdVideoNew),
                                 MenuItem("Cali&brage\tCtrl+V", core::kCmdVideoCalibration),
                                 MenuSeparator(), MenuItem("&Lunette", core::kCmdVideoGoggles),
                                 MenuItem("&Champ &Libre", core::kCmdVideoFreeField),
                                 MenuItem("&Casque", core::kCmdVideoHelmet), MenuSeparator(),
                                 MenuItem("Oeil &Droit", core::kCmdVideoRight),
                                 MenuItem("Oeil &Gauche", core::kCmdVideoLeft)}),
            MenuPopup("&Calibrage",
                      {MenuItem("&Nouveau...", core::kCmdCalibNew),
                       MenuItem("&Calibrage\tCtrl+C", core::kCmdCalibStart), MenuSeparator(),
                       MenuItem("&Lunette", core::kCmdCalibGoggles),
                       MenuItem("&Champ &Libre", core::kCmdCalibFreeField),
                       MenuItem("&Casque", core::kCmdCalibHelmet), MenuSeparator(),
                       MenuItem("&Oeil &Droit", core::kCmdCalibRight),
                       MenuItem("Oeil &Gauche", core::kCmdCalibLeft), MenuSeparator(),
                       MenuItem("Mouvement Hori&zontal", core::kCmdHorizontal),
                       MenuItem("Mouvement &Vertical", core::kCmdVertical), MenuSeparator(),
                       MenuItem("calib device [0]", core::kCmdDevice0),
                       MenuItem("calib device [1]", core::kCmdDevice1),
                       MenuItem("calib device [2]", core::kCmdDevice2),
                       MenuItem("calib device [3]", core::kCmdDevice3)}),
            MenuPopup("&Saccade", {MenuItem("&Nouveau...", core::kCmdSaccadeNew),
                                   MenuItem("&Ouvrir...", core::kCmdSaccadeOpen)}),
            MenuPopup("&Poursuite", {MenuItem("&Nouveau...", core::kCmdPursuitNew),
                                     MenuItem("&Ouvrir...", core::kCmdPursuitOpen)}),
            MenuPopup("&Opto", {MenuItem("&Nouveau...", core::kCmdOptoNew),
                                MenuItem("&Ouvrir...", core::kCmdOptoOpen)}),
            MenuPopup("H&almagyi", {MenuItem("&Nouveau...", core::kCmdHalmagyiNew),
                                    MenuItem("&Ouvrir...", core::kCmdHalmagyiOpen)}),
            MenuPopup("&Gaze nystagmus", {MenuItem("&Nouveau...", core::kCmdGazeNew),
                                          MenuItem("&Ouvrir...", core::kCmdGazeOpen)}),
            MenuPopup("Sponta&né/Position", {MenuItem("&Nouveau...", core::kCmdSpontaneousNew),
                                             MenuItem("&Ouvrir", core::kCmdSpontaneousOpen)}),
            MenuPopup("Pend&ulaire", {MenuItem("&Nouveau...", core::kCmdPendularNew),
                                      MenuItem("&Ouvrir...", core::kCmdPendularOpen)}),
            MenuPopup("Ca&lorique", {MenuItem("&Nouveau...", core::kCmdCaloricNew),
                                     MenuItem("&Ouvrir...", core::kCmdCaloricOpen)}),
            MenuPopup("Ou&tils", {MenuItem("Calibrage Fauteuil...", core::kCmdChairCalibration),
                                  MenuItem("Commandes...", core::kCmdConsole)}),
            MenuPopup(
                "Fe&nêtre",
                {MenuPopup("Fenêtre d'informations",
                           {MenuItem("Ouvrir/Fermer", core::kCmdInfoToggle),
                            MenuItem("Attacher à Gauche", core::kCmdInfoDockLeft),
                            MenuItem("Attacher en Bas", core::kCmdInfoDockBottom), MenuSeparator(),
                            MenuItem("Mettre à Jour", core::kCmdInfoRefresh)}),
                 MenuSeparator(),
                 MenuItem("Mosaïque Horizontale\tCtrl+F11", core::kCmdTileHorizontal),
                 MenuItem("Mosaïque Verticale\tCtrl+F10", core::kCmdTileVertical),
                 MenuItem("Mosaïque\tCtrl+F12", core::kCmdTile), MenuSeparator(),
                 MenuItem("Réduire", core::kCmdMinimiseAll),
                 MenuItem("Restorer", core::kCmdRestoreAll)}),
            MenuPopup("&?", {MenuItem("Aide", core::kCmdHelp),
                             MenuItem("Aide sur l'aide", core::kCmdHelpOnHelp), MenuSeparator(),
                             MenuItem("A propos de Zelmora", core::kCmdAbout)}),
        }};
    return menu;
}

const std::vector<ui::Accelerator>& AcceleratorTable() {
    static const std::vector<ui::Accelerator> table{
        {QKeySequence(Qt::CTRL | Qt::Key_C), core::kCmdCalibStart},
        {QKeySequence(Qt::CTRL | Qt::Key_V), core::kCmdVideoCalibration},
        {QKeySequence(Qt::CTRL | Qt::Key_F1), core::kCmdCreatePatient},
        {QKeySequence(Qt::CTRL | Qt::Key_F2), core::kCmdOpenPatient},
        {QKeySequence(Qt::CTRL | Qt::Key_F10), core::kCmdTileVertical},
        {QKeySequence(Qt::CTRL | Qt::Key_F11), core::kCmdTileHorizontal},
        {QKeySequence(Qt::CTRL | Qt::Key_F12), core::kCmdTile},
        {QKeySequence(Qt::CTRL | Qt::Key_Return), core::kCmdConsole},
        {QKeySequence(Qt::CTRL | Qt::Key_Enter), core::kCmdConsole},
    };
    return table;
}

}  // namespace zel::shell
