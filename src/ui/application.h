#pragma once
// What every window of the workstation shares: the interface's language for Qt's own dialogs
// (file dialogs, message box buttons) and the application's icon.

#include <QIcon>

class QCoreApplication;

namespace zel::ui {

// The interface is French: loads Qt's own translations of that language from the Qt
// installation (Debian: qt6-translations-l10n). False when they are not installed; the
// toolkit's dialogs then stay in English.
bool InstallInterfaceTranslations(QCoreApplication& app);

// The application's icon (icon140, large and small); null when the pictures are missing.
QIcon ApplicationIcon();

}  // namespace zel::ui
