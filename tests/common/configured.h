#pragma once
// A configuration directory of its own and a recording error presenter for each test; a
// critical report does not end the test.

#include "common/tempdir.h"
#include "core/config.h"
#include "core/errors.h"

#include <gtest/gtest.h>

namespace zel::testing {

class ConfiguredTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::SetConfigDirectory(m_dir.Path());
        core::SetErrorPresenter(&m_reports);
        core::ContinueSwitch() = 1;
    }
    void TearDown() override {
        core::SetErrorPresenter(nullptr);
        core::ContinueSwitch() = 0;
        core::SetConfigDirectory("/etc/zelmora");
    }

    TempDir m_dir;
    core::RecordingPresenter m_reports;
};

}  // namespace zel::testing
