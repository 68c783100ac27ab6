// The workstation's process entry.
#include "shell/config.h"
#include "shell/errors.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    // The instance is chosen before any window exists.
    zel::shell::SelectInstance(zel::shell::JoinCommandLine(argc, argv));
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Zelmora");
    window.showMaximized();
    return app.exec();
}
