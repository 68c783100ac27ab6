#pragma once
// The help viewer: a window of its own showing the HTML help pages, with back, forward and
// contents buttons, and its own page on how to use it.

#include <QWidget>

#include <string>

class QTextBrowser;

namespace zel::shell {

inline constexpr const char* kHelpViewerTitle = "Aide de Zelmora";

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);
    // The contents page of the help file (path from [HELP] file, default our help).
    void ShowContents();
    // The viewer's own help page.
    void ShowHelpOnHelp();
    QTextBrowser* Browser() const { return m_browser; }

    static std::string HelpFilePath();

private:
    QTextBrowser* m_browser = nullptr;
};

}  // namespace zel::shell
