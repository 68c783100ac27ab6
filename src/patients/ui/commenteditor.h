#pragma once
// "Editeur de Commentaires Zelmora": a plain text editor of our own for the comment file, for
// a workstation where no text editor of the desktop's or the user's can be started.

#include <QWidget>

#include <string>

class QPlainTextEdit;

namespace zel::patients::ui {

class CommentEditorWindow : public QWidget {
    Q_OBJECT
public:
    // Opens the file; shows why when it cannot be read.
    explicit CommentEditorWindow(std::string path, QWidget* owner = nullptr);
    QPlainTextEdit* Text() const { return m_text; }
    // Writes the text back; false (and the reason shown) when the file cannot be written.
    bool Save();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::string m_path;
    QPlainTextEdit* m_text = nullptr;
};

// Opens the window on path, owned by the main window, and returns it (it deletes itself when
// closed).
CommentEditorWindow* OpenOwnCommentEditor(QWidget* owner, const std::string& path);

}  // namespace zel::patients::ui
