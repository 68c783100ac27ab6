#pragma once
// A workstation started in-process on a configuration of the test's own, headless.

#include "common/tempdir.h"
#include "core/commands.h"
#include "shell/workstation.h"
#include "ui/automation.h"

#include <QStringList>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class QTreeWidgetItem;

namespace zel::testing {

class WorkstationTest : public ::testing::Test {
protected:
    WorkstationTest();
    ~WorkstationTest() override;

    // Writes zelmora.cfg, creates the main window and runs the start-up. script runs while
    // it does (DLGINTRO is answered with "press 1" when the script is empty and intro on).
    void Start(const std::string& config, const std::string& commandLine = {},
               std::vector<std::string> script = {}, bool intro = true);
    // Runs more script lines against the running workstation.
    bool Run(const std::vector<std::string>& script);

    shell::MainWindow& Window() const;
    std::string Cfg(const std::string& section, const std::string& key) const;
    // The texts of an item's children ("<label>  value" for items).
    static QStringList Children(QTreeWidgetItem* item);
    QTreeWidgetItem* TreeRoot() const;
    QTreeWidgetItem* Find(QTreeWidgetItem* under, const QString& text) const;

    TempDir m_dir;
    // What the composition root would give the workstation; outlives it.
    core::CommandEntries m_entries;
    core::ShellHooks m_hooks;
    std::unique_ptr<shell::Workstation> m_station;
    std::ostringstream m_log;
    std::string m_failure;
    int m_quitCode = -1;
    ui::AutomationHost m_host;
};

}  // namespace zel::testing
