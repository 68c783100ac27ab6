#include "shell/mainwindow.h"

#include "core/appstate.h"
#include "core/commands.h"
#include "core/config.h"
#include "core/errors.h"
#include "shell/helpviewer.h"
#include "shell/infotree.h"
#include "shell/menuresource.h"
#include "shell/shelldialogs.h"
#include "ui/application.h"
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

MainWindow::MainWindow(const core::CommandEntries& entries, const core::ShellHooks& hooks)
    : m_entries(entries), m_hooks(hooks) {
    setObjectName("orv205");
    setWindowTitle("Zelmora");
    // No Move, Minimize, Maximize or Restore: the window stays maximised.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    if (QIcon icon = ui::ApplicationIcon(); !icon.isNull()) setWindowIcon(icon);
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
    m_dockSide = core::DockSide::Bottom;
    m_dockRect = ui::FromQRect(m_info->Window()->geometry());
    connect(m_client, &ui::ClientArea::Resized, this, [this] {
        QMdiSubWindow* w = m_info->Window();
        if (ui::FromQRect(w->geometry()) != m_dockRect) return;
        QSize area = m_client->viewport()->size();
        m_dockRect = core::DockRect(m_dockSide, area.width(), area.height());
        w->setGeometry(ui::ToQRect(m_dockRect));
    });
}

void MainWindow::PostQuit(int code) {
    core::SetFlags(core::QuitRequested);
    QCoreApplication::exit(code);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->ignore();  // the window lives until the process ends
    if (core::TestFlag(core::AcquisitionRunning)) return;
    if (m_hooks.closePatient) m_hooks.closePatient();
    PostQuit(0);
    QApplication::beep();
}

void MainWindow::Accelerate(std::uint32_t word) {
    const int id = static_cast<int>(core::CommandId(word));
    if (m_menu->HasItem(id) && !m_menu->IsReachable(id)) return;
    OnCommand(word);
}

void MainWindow::OnCommand(std::uint32_t word) {
    switch (core::CommandId(word)) {
        case core::kCmdQuit:
            if (m_hooks.closePatient) m_hooks.closePatient();
            PostQuit(0);
            return;
        case core::kCmdInfoToggle:
            ToggleInfoWindow();
            return;
        case core::kCmdInfoDockLeft:
            DockInfoWindow(core::DockSide::Left);
            return;
        case core::kCmdInfoDockBottom:
            DockInfoWindow(core::DockSide::Bottom);
            return;
        case core::kCmdInfoRefresh:
            if (m_info) m_info->RefreshSystem();
            return;
        case core::kCmdTileHorizontal:
            ArrangeChildren(core::Arrangement::Horizontal);
            return;
        case core::kCmdTileVertical:
            ArrangeChildren(core::Arrangement::Vertical);
            return;
        case core::kCmdTile:
            ArrangeChildren(core::Arrangement::Grid);
            return;
        case core::kCmdMinimiseAll:
            ArrangeChildren(core::Arrangement::Minimise);
            return;
        case core::kCmdRestoreAll:
            ArrangeChildren(core::Arrangement::Restore);
            return;
        case core::kCmdHelp:
            OpenHelp(false);
            return;
        case core::kCmdHelpOnHelp:
            OpenHelp(true);
            return;
        case core::kCmdAbout:
            ShowAbout();
            return;
        default:
            // The Calibrage menu's choices move their marks whoever else handles them.
            if (core::IsCalibrationMenuChoice(core::CommandId(word)))
                core::ChooseFromMenu(core::CommandId(word));
            m_entries.Route(word);
            return;
    }
}

// Menu state ---------------------------------------------------------------------------------

void MainWindow::ApplyPatientMenuState() {
    const bool open = core::TestFlag(core::PatientOpen);
    for (int pos = kMenuVideo; pos <= kMenuCalorique; ++pos) m_menu->EnablePosition(pos, open);
    for (int id : {core::kCmdModifyPatient, core::kCmdComment, core::kCmdMoreInfo,
                   core::kCmdPrintFile, core::kCmdClosePatient})
        m_menu->EnableItem(id, open);
    m_menu->EnableItem(core::kCmdCompactDatabase, !open);
    m_menu->EnableItem(core::kCmdSelectDatabase, !open);
    m_menu->Redraw();
}

void MainWindow::ApplyTestOffer() {
    if (!m_offer.loaded) {
        m_offer = core::ParseTestOffer(
            core::ReadStringKey("SYSTEM", "test", "", 59, core::ConfigPath(core::kMainConfigFile)));
        return;
    }
    static const std::pair<core::TestCode, int> kMenus[] = {
        {core::TestCode::Sac, kMenuSaccade},    {core::TestCode::Pur, kMenuPoursuite},
        {core::TestCode::Opt, kMenuOpto},       {core::TestCode::Hal, kMenuHalmagyi},
        {core::TestCode::Gaz, kMenuGaze},       {core::TestCode::Spo, kMenuSpontane},
        {core::TestCode::Pen, kMenuPendulaire}, {core::TestCode::Cac, kMenuCalorique}};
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
    if (!core::TestFlag(core::MenuRefresh)) return;
    if (core::TestFlag(core::VideoWindowOpen)) {
        if (m_hooks.updateVideoToolbar) m_hooks.updateVideoToolbar();
    } else {
        static const std::pair<int, std::uint64_t> kChecks[] = {
            {core::kCmdHorizontal, core::HorizontalSelected},
            {core::kCmdVertical, core::VerticalSelected},
            {core::kCmdVideoRight, core::RightEyeSelected},
            {core::kCmdCalibRight, core::RightEyeSelected},
            {core::kCmdVideoLeft, core::LeftEyeSelected},
            {core::kCmdCalibLeft, core::LeftEyeSelected},
            {core::kCmdVideoGoggles, core::GogglesSelected},
            {core::kCmdCalibGoggles, core::GogglesSelected},
            {core::kCmdVideoFreeField, core::FreeFieldSelected},
            {core::kCmdCalibFreeField, core::FreeFieldSelected},
            {core::kCmdVideoHelmet, core::HelmetSelected},
            {core::kCmdCalibHelmet, core::HelmetSelected},
            {core::kCmdDevice0, core::CalibDevice0Selected},
            {core::kCmdDevice1, core::CalibDevice1Selected},
            {core::kCmdDevice2, core::CalibDevice2Selected},
            {core::kCmdDevice3, core::CalibDevice3Selected}};
        for (const auto& [id, flag] : kChecks) m_menu->CheckItem(id, core::TestFlag(flag));
    }
    core::ClearFlags(core::MenuRefresh);
    ApplyTestOffer();
    m_menu->Redraw();
}

int MainWindow::ResultCounter(char sign) {
    if (sign == '*') {
        // Every call hides the information window, the count alone changes nothing else.
        if (QThread::currentThread() == thread())
            HideInfoWindow();
        else
            QMetaObject::invokeMethod(
                this, [this] { HideInfoWindow(); }, Qt::QueuedConnection);
        return m_resultCount.load();
    }
    // The print-all thread counts too; the menus change on the main thread.
    int count = m_resultCount.load();
    if (sign == '+')
        count = ++m_resultCount;
    else if (sign == '-')
        count = --m_resultCount;
    if (count < 0) {
        core::ReportError(core::kError, 99, "SYS.MRE.ICH.000");
        // A close without its open must not leave the next open counted as none.
        m_resultCount = 0;
        count = 0;
    }
    auto apply = [this, count] {
        HideInfoWindow();
        static const int kCommands[] = {
            core::kCmdCreatePatient, core::kCmdOpenPatient,    core::kCmdDeletePatient,
            core::kCmdCaloricNew,    core::kCmdSpontaneousNew, core::kCmdPendularNew,
            core::kCmdPursuitNew,    core::kCmdOptoNew,        core::kCmdSaccadeNew};
        const bool none = count <= 0;
        m_menu->EnablePosition(kMenuVideo, none);
        m_menu->EnablePosition(kMenuCalibrage, none);
        for (int id : kCommands) m_menu->EnableItem(id, none);
        // With no result left, as for an open patient.
        m_menu->EnableItem(core::kCmdModifyPatient, none);
        m_menu->EnableItem(core::kCmdCompactDatabase, false);
        m_menu->EnableItem(core::kCmdSelectDatabase, false);
        m_menu->Redraw();
    };
    if (QThread::currentThread() == thread())
        apply();
    else
        QMetaObject::invokeMethod(this, apply, Qt::QueuedConnection);
    return count;
}

// Child windows ------------------------------------------------------------------------------

void MainWindow::ArrangeChildren(core::Arrangement arrangement) {
    QList<QMdiSubWindow*> children = m_client->VisibleChildren();
    if (children.isEmpty()) return;
    if (arrangement == core::Arrangement::Minimise || arrangement == core::Arrangement::Restore) {
        for (QMdiSubWindow* c : children)
            arrangement == core::Arrangement::Minimise ? c->showMinimized() : c->showNormal();
        return;
    }
    QSize area = m_client->viewport()->size();
    std::vector<core::Rect> places = core::ArrangeRects(
        arrangement, static_cast<int>(children.size()), area.width(), area.height());
    for (std::size_t i = 0; i < places.size(); ++i) {
        QMdiSubWindow* c = children[static_cast<int>(i)];
        if (c->isMinimized() || c->isMaximized()) c->showNormal();
        c->setGeometry(places[i].x, places[i].y, places[i].width, places[i].height);
    }
}

int MainWindow::ActivateChild(QMdiSubWindow* child) {
    return m_client->ActivateChild(child);
}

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
    if (m_info && m_info->Visible())
        HideInfoWindow();
    else
        ShowInfoWindow();
}

void MainWindow::DockInfoWindow(core::DockSide side) {
    if (!m_info) return;
    ShowInfoWindow();
    QSize area = m_client->viewport()->size();
    core::Rect r = core::DockRect(side, area.width(), area.height());
    QMdiSubWindow* w = m_info->Window();
    if (w->isMinimized() || w->isMaximized()) w->showNormal();
    w->setGeometry(r.x, r.y, r.width, r.height);
    m_dockSide = side;
    m_dockRect = ui::FromQRect(w->geometry());
}

void MainWindow::ShowAbout() {
    RunAboutDialog(this);
}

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
