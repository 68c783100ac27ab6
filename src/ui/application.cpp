#include "ui/application.h"

#include "ui/dialog.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace zel::ui {

bool InstallInterfaceTranslations(QCoreApplication& app) {
    static QTranslator* installed = nullptr;
    if (installed) return true;
    auto* translator = new QTranslator(&app);
    if (!translator->load("qtbase_fr", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

QIcon ApplicationIcon() {
    QIcon icon;
    for (const char* f : {"icon140.png", "icon140_16.png"})
        if (std::string file = FindImage(f); !file.empty())
            icon.addFile(QString::fromStdString(file));
    return icon;
}

}  // namespace zel::ui
