#pragma once
// A database in a fresh directory, with the local time zone pinned so that time texts are
// reproducible.

#include "common/tempdir.h"
#include "patients/database.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace zel::patients::testing {

inline constexpr std::time_t kNow = 1797594140;  // Fri Dec 18 11:42:20 2026 UTC

class DbFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        ResetPatientState();
        LockWaitMs() = kDefaultLockWaitMs;
        m_db = SplitDatabasePath(m_dir.File("patients.bdm"));
    }
    void TearDown() override {
        ResetPatientState();
        LockWaitMs() = kDefaultLockWaitMs;
    }

    // A source that hands out the given names in turn.
    static UniqueNameSource Names(std::vector<std::string> names) {
        auto i = std::make_shared<std::size_t>(0);
        return [names, i] { return names[(*i)++ % names.size()]; };
    }

    Patient Create(const std::string& name, const std::string& first, std::time_t now = kNow,
                   const UniqueNameSource& source = DrawUniqueName) {
        Patient p;
        p.record.SetName(name);
        p.record.SetFirstName(first);
        p.record.SetSex("-");
        EXPECT_EQ(AppendNewRecord(m_db, p, now, source), FileStatus::Ok);
        return p;
    }

    std::string Bytes(const std::string& file) const { return m_dir.Read(file); }

    zel::testing::TempDir m_dir;
    DatabaseLocation m_db;
};

}  // namespace zel::patients::testing
