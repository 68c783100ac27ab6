#pragma once
// A fixture whose reports land in a recorder and whose critical reports do not end the test.

#include "common/configured.h"
#include "nystagmus/tolerance.h"

namespace zel::nystagmus::testing {

// The process's tolerance settings are back at their defaults after each test.
class WithReports : public zel::testing::ConfiguredTest {
protected:
    void TearDown() override {
        ConfiguredTest::TearDown();
        CurrentToleranceSettings() = ToleranceSettings{};
    }
};

}  // namespace zel::nystagmus::testing
