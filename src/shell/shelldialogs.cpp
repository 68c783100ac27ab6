#include "shell/shelldialogs.h"

#include "shell/infotree.h"

namespace zel::shell {

using ui::ControlKind;
using ui::IdOk;
using ui::IdStatic;

const ui::DialogTemplate& IntroTemplate() {
    static const ui::DialogTemplate t{
        "DLGINTRO",
        "Zelmora - Base de données courante",
        420,
        150,
        {
            {ControlKind::Label, 1000, "Nom de la base de données", 14, 16, 170, 20},
            {ControlKind::Label, kIntroName, "", 190, 16, 216, 20, ui::Bold},
            {ControlKind::Label, 1002, "Chemin", 14, 46, 170, 20},
            {ControlKind::Label, kIntroPath, "", 190, 46, 216, 40},
            {ControlKind::CheckBox, kIntroDefault, "Defaut", 14, 108, 120, 22},
            {ControlKind::DefaultButton, IdOk, "OK", 316, 106, 90, 28},
        }};
    return t;
}

const ui::DialogTemplate& AboutTemplate() {
    static const ui::DialogTemplate t{
        "DLGABOUT",
        "A propos de Zelmora",
        390,
        330,
        {
            {ControlKind::Picture, 1000, "bitmap114.png", 15, 12, 360, 200},
            {ControlKind::Label, 1002, kVersionText, 15, 222, 360, 20, ui::Bold | ui::Center},
            {ControlKind::Label, 1003, "Station de vidéonystagmographie", 15, 244, 360, 20,
             ui::Center},
            {ControlKind::DefaultButton, IdOk, "OK", 150, 284, 90, 28},
        }};
    return t;
}

bool RunIntroDialog(QWidget* owner, const std::string& name, const std::string& directory) {
    ui::Dialog d(IntroTemplate(), owner);
    d.SetItemText(kIntroName, name);
    d.SetItemText(kIntroPath, directory);
    d.CheckItem(kIntroDefault, false);
    d.FocusItem(IdOk);
    d.Exec();
    return d.IsItemChecked(kIntroDefault);
}

void RunAboutDialog(QWidget* owner) {
    ui::Dialog d(AboutTemplate(), owner);
    d.Exec();
}

}  // namespace zel::shell
