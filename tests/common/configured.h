#pragma once
// A configuration directory of its own and a recording error presenter for each test; a
// critical report does not end the test.

#include "common/tempdir.h"
#include "shell/config.h"
#include "shell/errors.h"

#include <gtest/gtest.h>

namespace zel::testing {

class ConfiguredTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell::SetConfigDirectory(m_dir.Path());
        shell::SetErrorPresenter(&m_reports);
        shell::ContinueSwitch() = 1;
    }
    void TearDown() override {
        shell::SetErrorPresenter(nullptr);
        shell::ContinueSwitch() = 0;
        shell::SetConfigDirectory("/etc/zelmora");
    }

    TempDir m_dir;
    shell::RecordingPresenter m_reports;
};

}  // namespace zel::testing
