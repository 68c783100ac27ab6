// The workstation's process entry.
#include "entries.h"

#include "core/appstate.h"
#include "core/config.h"
#include "core/errors.h"
#include "shell/mainwindow.h"
#include "shell/singlecopy.h"
#include "shell/workstation.h"
#include "ui/application.h"
#include "ui/automation.h"
#include "ui/menu.h"

#include <QApplication>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Takes "--automation FILE" out of the arguments, so that the instance and database options
// see the command line of the system alone.
std::string TakeAutomationFile(std::vector<char*>& args) {
    std::string file;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (std::string(args[i]) == "--automation" && i + 1 < args.size()) {
            file = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i),
                       args.begin() + static_cast<long>(i) + 2);
            break;
        }
    }
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    const std::string script = TakeAutomationFile(args);
    int qtArgc = argc;
    QApplication app(qtArgc, argv);
    app.setApplicationName("Zelmora");
    app.setWindowIcon(zel::ui::ApplicationIcon());
    zel::ui::InstallInterfaceTranslations(app);

    // A second copy brings the first to the front and ends, whatever its instance.
    zel::shell::SingleCopy single;
    if (!single.Acquire()) {
        single.ActivateFirst();
        return 0;
    }

    const std::string commandLine =
        zel::core::JoinCommandLine(static_cast<int>(args.size()), args.data());
    zel::core::SelectInstance(commandLine);
    zel::core::SetCriticalErrorHandler(zel::shell::EndAfterCriticalError);
    zel::app::Services services;
    zel::app::RegisterCommandEntries(services);

    zel::shell::Workstation station(services.entries, services.hooks);
    int exitCode = 0;
    std::unique_ptr<zel::ui::Automation> automation;
    if (!script.empty()) {
        zel::ui::AutomationHost host;
        host.sendCommand = [](std::uint32_t word) { zel::shell::PostCommand(word); };
        host.pickMenu = [](int id) {
            zel::ui::MenuBar* menu = zel::shell::MainMenu();
            return menu && menu->Trigger(id);
        };
        host.mainWindow = [&station] { return static_cast<QWidget*>(station.Window()); };
        host.quit = [&station, &exitCode](int code) {
            exitCode = code;
            zel::core::SetFlags(zel::core::QuitRequested);
            QCoreApplication::exit(code);
        };
        automation = std::make_unique<zel::ui::Automation>(host, std::cout);
        zel::app::RegisterAutomationVerbs(*automation);
        std::string error;
        if (!automation->LoadFile(script, &error)) {
            std::fprintf(stderr, "zelmora: %s\n", error.c_str());
            return 1;
        }
        automation->Start();
    }

    if (!station.CreateMainWindow()) return 0;
    single.OnActivate([&station] { station.Window()->Activate(); });
    zel::app::InstallWorkstationServices(services, station.Window());

    zel::shell::StartOptions options;
    options.testLister = zel::app::RecordedTestLister();
    station.InitApplication(commandLine, options);
    // A quit during start-up (automation) leaves the loop before it starts.
    if (!zel::core::TestFlag(zel::core::QuitRequested)) {
        int code = app.exec();
        if (script.empty()) exitCode = code;
    }
    // A recording still running stops, unsaved, while its live windows and the boards exist.
    for (auto& entry : services.examinations) entry->Abandon();
    station.ShutdownApplication();
    return exitCode;
}
