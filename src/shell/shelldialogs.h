#pragma once
// The shell's own dialogs: the start-up database dialog and the about box.

#include "ui/dialog.h"

#include <string>

namespace zel::shell {

// DLGINTRO controls.
inline constexpr int kIntroName = 1001;
inline constexpr int kIntroPath = 1003;
inline constexpr int kIntroDefault = 1004;

const ui::DialogTemplate& IntroTemplate();
const ui::DialogTemplate& AboutTemplate();

// Shows DLGINTRO with the database's name and directory; true when "Defaut" was checked.
bool RunIntroDialog(QWidget* owner, const std::string& name, const std::string& directory);
void RunAboutDialog(QWidget* owner);

}  // namespace zel::shell
