#include "shell/helpviewer.h"

#include "core/config.h"
#include "core/resources.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace zel::shell {
namespace {

const char* const kHelpOnHelp = R"(<html><body style="font-family: sans-serif">
<h2>Utiliser l'aide</h2>
<p>L'aide de Zelmora s'affiche dans cette fenêtre. Les mots soulignés sont des liens :
cliquez dessus pour ouvrir la page correspondante.</p>
<ul>
<li><b>Sommaire</b> revient à la page d'accueil de l'aide.</li>
<li><b>Précédent</b> et <b>Suivant</b> parcourent les pages déjà vues.</li>
<li>La molette ou les touches Page préc. / Page suiv. font défiler la page.</li>
<li>Ctrl + molette agrandit ou réduit le texte.</li>
</ul>
<p>Fermez la fenêtre pour revenir à Zelmora ; elle garde sa dernière page.</p>
</body></html>)";

const char* const kNoHelp = R"(<html><body style="font-family: sans-serif">
<h2>Aide de Zelmora</h2><p>Le fichier d'aide est introuvable.</p></body></html>)";

}  // namespace

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("HelpViewer");
    setWindowTitle(kHelpViewerTitle);
    resize(820, 640);
    m_browser = new QTextBrowser(this);
    m_browser->setOpenExternalLinks(false);
    auto* contents = new QPushButton("Sommaire", this);
    auto* back = new QPushButton("Précédent", this);
    auto* forward = new QPushButton("Suivant", this);
    auto* help = new QPushButton("Aide sur l'aide", this);
    connect(contents, &QPushButton::clicked, this, &HelpViewer::ShowContents);
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(help, &QPushButton::clicked, this, &HelpViewer::ShowHelpOnHelp);
    auto* bar = new QHBoxLayout;
    for (QPushButton* b : {contents, back, forward, help}) bar->addWidget(b);
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_browser);
}

std::string HelpViewer::HelpFilePath() {
    std::string def = core::FindResourceFile("help", "index.html");
    return core::ReadStringKey("HELP", "file", def, 259, core::ConfigPath(core::kMainConfigFile));
}

void HelpViewer::ShowContents() {
    QFileInfo f(QString::fromStdString(HelpFilePath()));
    if (f.isFile()) {
        m_browser->setSearchPaths({f.absolutePath()});
        m_browser->setSource(QUrl::fromLocalFile(f.absoluteFilePath()));
    } else {
        m_browser->setHtml(kNoHelp);
    }
}

void HelpViewer::ShowHelpOnHelp() {
    // The viewer's own page: the one of the help folder, else the built-in one.
    QFileInfo f(QString::fromStdString(core::FindResourceFile("help", "aide.html")));
    if (f.isFile()) {
        m_browser->setSearchPaths({f.absolutePath()});
        m_browser->setSource(QUrl::fromLocalFile(f.absoluteFilePath()));
    } else {
        m_browser->setHtml(kHelpOnHelp);
    }
}

}  // namespace zel::shell
