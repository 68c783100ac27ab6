#include "patients/ui/filedialog.h"

#include "platform/files.h"
#include "ui/automation.h"
#include "ui/dialog.h"
#include "ui/msgbox.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>

#include <algorithm>

namespace zel::patients::ui {
namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The size, type and date columns as wide as what they show (the type of a database file is a
// long text), the name taking the rest; the dialog wide enough for all four.
void FitColumns(QFileDialog& fd) {
    fd.resize(std::max(fd.width(), 820), std::max(fd.height(), 460));
    auto* view = fd.findChild<QTreeView*>("treeView");
    if (!view || !view->header()) return;
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

}  // namespace

std::optional<std::string> RunFileDialog(QWidget* owner, const FileRequest& r) {
    for (;;) {
        QFileDialog fd(owner, Q(r.title), Q(r.initialDirectory));
        fd.setObjectName(kFileDialogName);
        // Qt's own dialog: the same everywhere, and reachable by automation.
        fd.setOption(QFileDialog::DontUseNativeDialog);
        fd.setOption(QFileDialog::DontConfirmOverwrite);
        fd.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        fd.setFileMode(QFileDialog::AnyFile);
        fd.setNameFilter(Q(r.filterName + " (" + r.pattern + ")"));
        fd.setDefaultSuffix(Q(r.defaultExtension));
        fd.selectFile(Q(r.initialName));
        FitColumns(fd);
        if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty()) return std::nullopt;
        const std::string path = fd.selectedFiles().first().toStdString();
        if (!platform::IsDirectory(platform::DirectoryOf(path))) {
            zel::ui::MessageBox(owner, path + "\nLe chemin d'accès n'existe pas.", r.title,
                                zel::ui::MbOk | zel::ui::MbIconExclamation);
            continue;
        }
        if (!platform::FileExists(path) &&
            zel::ui::MessageBox(owner, path + "\nCe fichier n'existe pas.\nVoulez-vous le créer ?",
                                r.title,
                                zel::ui::MbYesNo | zel::ui::MbIconExclamation) != zel::ui::IdYes)
            continue;
        return path;
    }
}

void AddFileDialogVerb(zel::ui::Automation& automation) {
    automation.AddVerb("file-dialog", [](const QStringList& args, std::string* error) {
        if (args.isEmpty()) {
            *error = "file-dialog needs a path or CANCEL";
            return false;
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* fd = qobject_cast<QFileDialog*>(w);
            if (!fd || !fd->isVisible() || fd->objectName() != kFileDialogName) continue;
            const QString what = args.join(' ');
            if (what == "CANCEL") {
                QMetaObject::invokeMethod(fd, "reject", Qt::QueuedConnection);
            } else {
                // The file list loads in the background: selectFile alone may keep the name
                // typed before, so the directory and the name are set as a user would.
                const QFileInfo info(what);
                fd->setDirectory(info.absolutePath());
                if (auto* edit = fd->findChild<QLineEdit*>("fileNameEdit"))
                    edit->setText(info.fileName());
                else
                    fd->selectFile(what);
                QMetaObject::invokeMethod(fd, "accept", Qt::QueuedConnection);
            }
            return true;
        }
        return false;
    });
}

}  // namespace zel::patients::ui
