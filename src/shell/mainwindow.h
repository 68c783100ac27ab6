#pragma once
// The main window "Zelmora" (class orv205): menu bar, client area with the background picture
// and the child windows, command routing, close rules, menu state.

#include "core/layout.h"
#include "core/testoffer.h"

#include <QMainWindow>

#include <atomic>
#include <cstdint>
#include <memory>

class QMdiSubWindow;

namespace zel::core {
class CommandEntries;
struct ShellHooks;
}  // namespace zel::core
namespace zel::ui {
class ClientArea;
class MenuBar;
}  // namespace zel::ui

namespace zel::shell {

class InfoTree;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The entries and hooks outlive the window.
    MainWindow(const core::CommandEntries& entries, const core::ShellHooks& hooks);
    ~MainWindow() override;

    ui::ClientArea* Client() const { return m_client; }
    ui::MenuBar* Menu() const { return m_menu.get(); }
    InfoTree* Info() const { return m_info.get(); }
    void CreateInfoTree();

    // The window procedure's command branch: the whole command word.
    void OnCommand(std::uint32_t word);
    // An accelerator key: its command, unless it names a menu item that is grey (or under a
    // grey menu), as the platform's accelerator translation does.
    void Accelerate(std::uint32_t word);

    // Menu state.
    void ApplyPatientMenuState();
    void ApplyTestOffer();
    void GreyMenusForAcquisition();
    void RestoreMenusAfterAcquisition();
    void IdleMenuUpdate();
    int ResultCounter(char sign);
    const core::TestOffer& Offer() const { return m_offer; }

    // Child windows.
    void ArrangeChildren(core::Arrangement arrangement);
    int ActivateChild(QMdiSubWindow* child);
    void ShowInfoWindow();
    void HideInfoWindow();
    void ToggleInfoWindow();
    void DockInfoWindow(core::DockSide side);

    void ShowAbout();
    void OpenHelp(bool helpOnHelp);

    // Brings the window to the front maximised with its last active pop-up (second copy).
    void Activate();

    // Quit with code 0: sets QuitRequested and leaves the message loop.
    void PostQuit(int code);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    const core::CommandEntries& m_entries;
    const core::ShellHooks& m_hooks;
    ui::ClientArea* m_client = nullptr;
    std::unique_ptr<ui::MenuBar> m_menu;
    std::unique_ptr<InfoTree> m_info;
    core::TestOffer m_offer;
    std::atomic<int> m_resultCount{0};
    QWidget* m_help = nullptr;
    // Where the information window was last docked; it follows the client area's size
    // until the user moves it.
    core::DockSide m_dockSide = core::DockSide::Bottom;
    core::Rect m_dockRect;
};

}  // namespace zel::shell
