#include "shell/mainwindow.h"

#include "shell/appstate.h"
#include "shell/commands.h"
#include "shell/config.h"
#include "shell/errors.h"
#include "shell/helpviewer.h"
#include "shell/infotree.h"
#include "shell/menuresource.h"
#include "shell/shelldialogs.h"
#include "ui/childwindow.h"
#include "ui/dialog.h"
#include "ui/geometry.h"
#include "ui/menu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QThread>
#include <QTimer>

namespace zel::shell {

MainWindow::MainWindow() {
    setObjectName("orv205");
    setWindowTitle("Zelmora");
    // No Move, Minimize, Maximize or Restore: the window stays maximised.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    QIcon icon;
    for (const char* f : {"icon140.png", "icon140_16.png"})
        if (std::string file = ui::FindImage(f); !file.empty()) icon.addFile(QString::fromStdString(file));
    if (!icon.isNull()) setWindowIcon(icon);
    m_client = new ui::ClientArea(this);
    setCentralWidget(m_client);
    std::string bg = ui::FindImage("bitmap123.png");
    if (!bg.empty()) m_client->SetBackground(QPixmap(QString::fromStdString(bg)));
    auto sink = [this](std::uint32_t word) { OnCommand(word); };
    m_menu = std::make_unique<ui::MenuBar>(MainMenuResource(), menuBar(), sink);
    ui::InstallAccelerators(this, AcceleratorTable(),
                            [this](std::uint32_t word) { Accelerate(word); });
}

MainWindow::~MainWindow() {
    m_info.reset();
    // The menu bar object belongs to the Qt menu bar; let it go first.
    m_menu.release();
}

void MainWindow::CreateInfoTree() {
    if (m_info) return;
    // The dock rectangle needs the client area's final size.
    ensurePolished();
    m_client->ensurePolished();
    if (layout()) layout()->activate();
    m_info = std::make_unique<InfoTree>(150, m_client, "InfoTree");
    m_dockSide = DockSide::Bottom;
    m_dockRect = ui::FromQRect(m_info->Window()->geometry());
    connect(m_client, &ui::ClientArea::Resized, this, [this] {
        QMdiSubWindow* w = m_info->Window();
        if (ui::FromQRect(w->geometry()) != m_dockRect) return;
        QSize area = m_client->viewport()->size();
        m_dockRect = DockRect(m_dockSide, area.width(), area.height());
        w->setGeometry(ui::ToQRect(m_dockRect));
    });
}

void MainWindow::PostQuit(int code) {
    SetFlags(QuitRequested);
    QCoreApplication::exit(code);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->ignore();  // the window lives until the process ends
    if (TestFlag(AcquisitionRunning)) return;
    if (Hooks().closePatient) Hooks().closePatient();
    PostQuit(0);
    QApplication::beep();
}

void MainWindow::Accelerate(std::uint32_t word) {
    const int id = static_cast<int>(CommandId(word));
    if (m_menu->HasItem(id) && !m_menu->IsReachable(id)) return;
    OnCommand(word);
}

void MainWindow::OnCommand(std::uint32_t word) {
    switch (CommandId(word)) {
        case kCmdQuit:
            if (Hooks().closePatient) Hooks().closePatient();
            PostQuit(0);
            return;
        case kCmdInfoToggle: ToggleInfoWindow(); return;
        case kCmdInfoDockLeft: DockInfoWindow(DockSide::Left); return;
        case kCmdInfoDockBottom: DockInfoWindow(DockSide::Bottom); return;
        case kCmdInfoRefresh:
            if (m_info) m_info->RefreshSystem();
            return;
        case kCmdTileHorizontal: ArrangeChildren(Arrangement::Horizontal); return;
        case kCmdTileVertical: ArrangeChildren(Arrangement::Vertical); return;
        case kCmdTile: ArrangeChildren(Arrangement::Grid); return;
        case kCmdMinimiseAll: ArrangeChildren(Arrangement::Minimise); return;
        case kCmdRestoreAll: ArrangeChildren(Arrangement::Restore); return;
        case kCmdHelp: OpenHelp(false); return;
        case kCmdHelpOnHelp: OpenHelp(true); return;
        case kCmdAbout: ShowAbout(); return;
        default: RouteCommand(word); return;
    }
}

// Menu state ---------------------------------------------------------------------------------

void MainWindow::ApplyPatientMenuState() {
    const bool open = TestFlag(PatientOpen);
    for (int pos = kMenuVideo; pos <= kMenuCalorique; ++pos) m_menu->EnablePosition(pos, open);
    for (int id : {kCmdModifyPatient, kCmdComment, kCmdMoreInfo, kCmdPrintFile, kCmdClosePatient})
        m_menu->EnableItem(id, open);
    m_menu->EnableItem(kCmdCompactDatabase, !open);
    m_menu->EnableItem(kCmdSelectDatabase, !open);
    m_menu->Redraw();
}

void MainWindow::ApplyTestOffer() {
    if (!m_offer.loaded) {
        m_offer = ParseTestOffer(ReadStringKey("SYSTEM", "test", "", 59, ConfigPath(kMainConfigFile)));
        return;
    }
    static const std::pair<TestCode, int> kMenus[] = {
        {TestCode::Sac, kMenuSaccade}, {TestCode::Pur, kMenuPoursuite},
        {TestCode::Opt, kMenuOpto},    {TestCode::Hal, kMenuHalmagyi},
        {TestCode::Gaz, kMenuGaze},    {TestCode::Spo, kMenuSpontane},
        {TestCode::Pen, kMenuPendulaire}, {TestCode::Cac, kMenuCalorique}};
    for (const auto& [code, pos] : kMenus)
        if (!m_offer.Offered(code)) m_menu->EnablePosition(pos, false);
}

void MainWindow::GreyMenusForAcquisition() {
    for (int pos = 0; pos < kMenuPositionCount; ++pos)
        m_menu->EnablePosition(pos, pos == kMenuOutils);
    m_menu->Redraw();
}

void MainWindow::RestoreMenusAfterAcquisition() {
    for (int pos = 0; pos < kMenuPositionCount; ++pos)
        if (pos != kMenuOutils) m_menu->EnablePosition(pos, true);
    ApplyTestOffer();
    m_menu->Redraw();
}

void MainWindow::IdleMenuUpdate() {
    if (!TestFlag(MenuRefresh)) return;
    if (TestFlag(VideoWindowOpen)) {
        if (Hooks().updateVideoToolbar) Hooks().updateVideoToolbar();
    } else {
        static const std::pair<int, std::uint64_t> kChecks[] = {
            {kCmdHorizontal, HorizontalSelected}, {kCmdVertical, VerticalSelected},
            {kCmdVideoRight, RightEyeSelected},   {kCmdCalibRight, RightEyeSelected},
            {kCmdVideoLeft, LeftEyeSelected},     {kCmdCalibLeft, LeftEyeSelected},
            {kCmdVideoGoggles, GogglesSelected},  {kCmdCalibGoggles, GogglesSelected},
            {kCmdVideoFreeField, FreeFieldSelected}, {kCmdCalibFreeField, FreeFieldSelected},
            {kCmdVideoHelmet, HelmetSelected},    {kCmdCalibHelmet, HelmetSelected},
            {kCmdDevice0, CalibDevice0Selected},  {kCmdDevice1, CalibDevice1Selected},
            {kCmdDevice2, CalibDevice2Selected},  {kCmdDevice3, CalibDevice3Selected}};
        for (const auto& [id, flag] : kChecks) m_menu->CheckItem(id, TestFlag(flag));
    }
    ClearFlags(MenuRefresh);
    ApplyTestOffer();
    m_menu->Redraw();
}

int MainWindow::ResultCounter(char sign) {
    if (sign == '*') return m_resultCount.load();
    // The print-all thread counts too; the menus change on the main thread.
    int count = m_resultCount.load();
    if (sign == '+') count = ++m_resultCount;
    else if (sign == '-') count = --m_resultCount;
    if (count < 0) {
        ReportError(kError, 99, "SYS.MRE.ICH.000");
        // A close without its open must not leave the next open counted as none.
        m_resultCount = 0;
        count = 0;
    }
    auto apply = [this, count] {
        HideInfoWindow();
        static const int kCommands[] = {kCmdCreatePatient, kCmdOpenPatient,  kCmdDeletePatient,
                                        kCmdCaloricNew,    kCmdSpontaneousNew, kCmdPendularNew,
                                        kCmdPursuitNew,    kCmdOptoNew,      kCmdSaccadeNew};
        const bool none = count <= 0;
        m_menu->EnablePosition(kMenuVideo, none);
        m_menu->EnablePosition(kMenuCalibrage, none);
        for (int id : kCommands) m_menu->EnableItem(id, none);
        // With no result left, as for an open patient.
        m_menu->EnableItem(kCmdModifyPatient, none);
        m_menu->EnableItem(kCmdCompactDatabase, false);
        m_menu->EnableItem(kCmdSelectDatabase, false);
        m_menu->Redraw();
    };
    if (QThread::currentThread() == thread()) apply();
    else QMetaObject::invokeMethod(this, apply, Qt::QueuedConnection);
    return count;
}

// Child windows ------------------------------------------------------------------------------

void MainWindow::ArrangeChildren(Arrangement arrangement) {
    QList<QMdiSubWindow*> children = m_client->VisibleChildren();
    if (children.isEmpty()) return;
    if (arrangement == Arrangement::Minimise || arrangement == Arrangement::Restore) {
        for (QMdiSubWindow* c : children)
            arrangement == Arrangement::Minimise ? c->showMinimized() : c->showNormal();
        return;
    }
    QSize area = m_client->viewport()->size();
    std::vector<Rect> places =
        ArrangeRects(arrangement, static_cast<int>(children.size()), area.width(), area.height());
    for (std::size_t i = 0; i < places.size(); ++i) {
        QMdiSubWindow* c = children[static_cast<int>(i)];
        if (c->isMinimized() || c->isMaximized()) c->showNormal();
        c->setGeometry(places[i].x, places[i].y, places[i].width, places[i].height);
    }
}

int MainWindow::ActivateChild(QMdiSubWindow* child) { return m_client->ActivateChild(child); }

void MainWindow::ShowInfoWindow() {
    if (!m_info) return;
    m_info->Window()->show();
    m_info->Window()->raise();
    m_info->SetVisibleFlag(true);
}

void MainWindow::HideInfoWindow() {
    if (!m_info) return;
    m_info->Window()->hide();
    m_info->SetVisibleFlag(false);
}

void MainWindow::ToggleInfoWindow() {
    if (m_info && m_info->Visible()) HideInfoWindow();
    else ShowInfoWindow();
}

void MainWindow::DockInfoWindow(DockSide side) {
    if (!m_info) return;
    ShowInfoWindow();
    QSize area = m_client->viewport()->size();
    Rect r = DockRect(side, area.width(), area.height());
    QMdiSubWindow* w = m_info->Window();
    if (w->isMinimized() || w->isMaximized()) w->showNormal();
    w->setGeometry(r.x, r.y, r.width, r.height);
    m_dockSide = side;
    m_dockRect = ui::FromQRect(w->geometry());
}

void MainWindow::ShowAbout() { RunAboutDialog(this); }

void MainWindow::OpenHelp(bool helpOnHelp) {
    if (!m_help) m_help = new HelpViewer(this);
    auto* viewer = static_cast<HelpViewer*>(m_help);
    helpOnHelp ? viewer->ShowHelpOnHelp() : viewer->ShowContents();
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}

void MainWindow::Activate() {
    showMaximized();
    raise();
    activateWindow();
    if (QWidget* popup = QApplication::activeModalWidget(); popup && popup != this) {
        popup->raise();
        popup->activateWindow();
    }
}

}  // namespace zel::shell
