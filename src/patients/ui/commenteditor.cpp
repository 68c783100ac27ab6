#include "patients/ui/commenteditor.h"

#include "patients/comments.h"
#include "ui/application.h"
#include "ui/dialog.h"
#include "ui/msgbox.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zel::patients::ui {

CommentEditorWindow::CommentEditorWindow(std::string path, QWidget* owner)
    : QWidget(owner, Qt::Window), m_path(std::move(path)) {
    setObjectName("CommentEditor");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Editeur de Commentaires Zelmora");
    if (QIcon icon = zel::ui::ApplicationIcon(); !icon.isNull()) setWindowIcon(icon);
    auto* v = new QVBoxLayout(this);
    m_text = new QPlainTextEdit;
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    v->addWidget(m_text);
    auto* row = new QHBoxLayout;
    auto* save = new QPushButton("Enregistrer");
    save->setObjectName("save");
    auto* close = new QPushButton("Fermer");
    close->setObjectName("close");
    row->addStretch(1);
    row->addWidget(save);
    row->addWidget(close);
    v->addLayout(row);
    connect(save, &QPushButton::clicked, this, [this] { Save(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    resize(640, 480);

    std::string text;
    if (ReadCommentText(m_path, text) != FileStatus::Ok)
        zel::ui::MessageBox(this, m_path + "\nLe fichier ne peut pas être lu.",
                            windowTitle().toStdString(),
                            zel::ui::MbOk | zel::ui::MbIconExclamation);
    m_text->setPlainText(QString::fromStdString(text));
    m_text->document()->setModified(false);
    // The operator writes below the last line, the stamp just added.
    m_text->moveCursor(QTextCursor::End);
    m_text->setFocus();
}

bool CommentEditorWindow::Save() {
    if (WriteCommentText(m_path, m_text->toPlainText().toStdString()) != FileStatus::Ok) {
        zel::ui::MessageBox(this, m_path + "\nLe fichier ne peut pas être enregistré.",
                            windowTitle().toStdString(),
                            zel::ui::MbOk | zel::ui::MbIconExclamation);
        return false;
    }
    m_text->document()->setModified(false);
    return true;
}

void CommentEditorWindow::closeEvent(QCloseEvent* event) {
    if (m_text->document()->isModified()) {
        const int answer = zel::ui::MessageBox(this, "Enregistrer les modifications ?",
                                               windowTitle().toStdString(),
                                               zel::ui::MbYesNoCancel | zel::ui::MbIconQuestion);
        if (answer == zel::ui::IdCancel || (answer == zel::ui::IdYes && !Save())) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

CommentEditorWindow* OpenOwnCommentEditor(QWidget* owner, const std::string& path) {
    auto* w = new CommentEditorWindow(path, owner);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

}  // namespace zel::patients::ui
