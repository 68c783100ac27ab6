#pragma once
// A fixture whose reports land in a recorder and whose critical reports do not end the test.

#include "common/tempdir.h"
#include "nystagmus/tolerance.h"
#include "shell/config.h"
#include "shell/errors.h"

#include <gtest/gtest.h>

#include <vector>

namespace zel::nystagmus::testing {

class RecordingPresenter : public shell::ErrorPresenter {
public:
    void Present(const shell::ErrorReport& r) override { reports.push_back(r); }
    std::vector<shell::ErrorReport> reports;
};

class WithReports : public ::testing::Test {
protected:
    void SetUp() override {
        shell::SetConfigDirectory(m_dir.Path());
        shell::SetErrorPresenter(&m_rec);
        shell::ContinueSwitch() = 1;
    }
    void TearDown() override {
        shell::SetErrorPresenter(nullptr);
        shell::ContinueSwitch() = 0;
        shell::SetConfigDirectory("/etc/zelmora");
        CurrentToleranceSettings() = ToleranceSettings{};
    }
    zel::testing::TempDir m_dir;
    RecordingPresenter m_rec;
};

}  // namespace zel::nystagmus::testing
