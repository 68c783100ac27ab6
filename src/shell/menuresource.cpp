#include "shell/menuresource.h"

namespace zel::shell {

using ui::MenuItem;
using ui::MenuPopup;
using ui::MenuSeparator;

const ui::MenuTemplate& MainMenuResource() {
    static const ui::MenuTemplate menu{
        "orv205",
        {
            MenuPopup("Pati&ent",
                      {MenuItem("&Créer...\tCtrl+F1", 40004), MenuItem("&Ouvrir...\tCtrl+F2", 40003),
                       MenuItem("&Modifier...", 40230), MenuItem("&Fermer", 40233), MenuSeparator(),
                       MenuItem("Commenter...", 40326),
                       MenuItem("Informations Complémentaires...", 40328), MenuSeparator(),
                       MenuItem("E&xporter...", 40316), MenuItem("&Supprimer...", 40231),
                       MenuSeparator(), MenuItem("Imprimer &Dossier...", 40162),
                       MenuItem("Configurer l'impression...", 40267),
                       MenuItem("Configurer l'impression des dossiers...", 40343), MenuSeparator(),
                       MenuItem("S&electionner Classeur...", 40100),
                       MenuItem("Com&pacter Classeur...", 40232), MenuSeparator(),
                       MenuItem("&Quitter", 40005)}),
            MenuPopup("&Video",
                      {MenuItem("&Nouveau...", 40064), MenuItem("Cali&brage\tCtrl+V", 40007),
                       MenuSeparator(), MenuItem("&Lunette", 40048),
                       MenuItem("&Champ &Libre", 40049), MenuItem("&Casque", 40050),
                       MenuSeparator(), MenuItem("Oeil &Droit", 40061),
                       MenuItem("Oeil &Gauche", 40062)}),
            MenuPopup("&Calibrage",
                      {MenuItem("&Nouveau...", 40060), MenuItem("&Calibrage\tCtrl+C", 40073),
                       MenuSeparator(), MenuItem("&Lunette", 40068),
                       MenuItem("&Champ &Libre", 40069), MenuItem("&Casque", 40070),
                       MenuSeparator(), MenuItem("&Oeil &Droit", 40071),
                       MenuItem("Oeil &Gauche", 40072), MenuSeparator(),
                       MenuItem("Mouvement Hori&zontal", 40074),
                       MenuItem("Mouvement &Vertical", 40075), MenuSeparator(),
                       MenuItem("calib device [0]", 40079), MenuItem("calib device [1]", 40077),
                       MenuItem("calib device [2]", 40078), MenuItem("calib device [3]", 40076)}),
            MenuPopup("&Saccade", {MenuItem("&Nouveau...", 40236), MenuItem("&Ouvrir...", 40237)}),
            MenuPopup("&Poursuite", {MenuItem("&Nouveau...", 40026), MenuItem("&Ouvrir...", 40080)}),
            MenuPopup("&Opto", {MenuItem("&Nouveau...", 40238), MenuItem("&Ouvrir...", 40241)}),
            MenuPopup("H&almagyi", {MenuItem("&Nouveau...", 40239), MenuItem("&Ouvrir...", 40242)}),
            MenuPopup("&Gaze nystagmus",
                      {MenuItem("&Nouveau...", 40325), MenuItem("&Ouvrir...", 40235)}),
            MenuPopup("Sponta&né/Position",
                      {MenuItem("&Nouveau...", 40205), MenuItem("&Ouvrir", 40206)}),
            MenuPopup("Pend&ulaire",
                      {MenuItem("&Nouveau...", 40218), MenuItem("&Ouvrir...", 40219)}),
            MenuPopup("Ca&lorique",
                      {MenuItem("&Nouveau...", 40090), MenuItem("&Ouvrir...", 40093)}),
            MenuPopup("Ou&tils",
                      {MenuItem("Calibrage Fauteuil...", 40246), MenuItem("Commandes...", 40340)}),
            MenuPopup("Fe&nêtre",
                      {MenuPopup("Fenêtre d'informations",
                                 {MenuItem("Ouvrir/Fermer", 40330),
                                  MenuItem("Attacher à Gauche", 40331),
                                  MenuItem("Attacher en Bas", 40332), MenuSeparator(),
                                  MenuItem("Mettre à Jour", 40342)}),
                       MenuSeparator(), MenuItem("Mosaïque Horizontale\tCtrl+F11", 40132),
                       MenuItem("Mosaïque Verticale\tCtrl+F10", 40133),
                       MenuItem("Mosaïque\tCtrl+F12", 40135), MenuSeparator(),
                       MenuItem("Réduire", 40134), MenuItem("Restorer", 40136)}),
            MenuPopup("&?", {MenuItem("Aide", 40168), MenuItem("Aide sur l'aide", 40169),
                             MenuSeparator(), MenuItem("A propos de Zelmora", 40082)}),
        }};
    return menu;
}

const std::vector<ui::Accelerator>& AcceleratorTable() {
    static const std::vector<ui::Accelerator> table{
        {QKeySequence(Qt::CTRL | Qt::Key_C), 40073},
        {QKeySequence(Qt::CTRL | Qt::Key_V), 40007},
        {QKeySequence(Qt::CTRL | Qt::Key_F1), 40004},
        {QKeySequence(Qt::CTRL | Qt::Key_F2), 40003},
        {QKeySequence(Qt::CTRL | Qt::Key_F10), 40133},
        {QKeySequence(Qt::CTRL | Qt::Key_F11), 40132},
        {QKeySequence(Qt::CTRL | Qt::Key_F12), 40135},
        {QKeySequence(Qt::CTRL | Qt::Key_Return), 40340},
        {QKeySequence(Qt::CTRL | Qt::Key_Enter), 40340},
    };
    return table;
}

}  // namespace zel::shell
