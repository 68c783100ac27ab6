#pragma once
// A patient's test directory of its own, a configuration of its own and the reports of each
// test; the local time zone pinned so that dates are reproducible.

#include "common/configured.h"
#include "examination/testdescriptor.h"
#include "examination/testfiles.h"
#include "patients/database.h"
#include "patients/lockedfile.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace zel::examination::testing {

inline constexpr const char* kUnique = "KQWMRTZBALXHPEN";
inline constexpr std::uint32_t kMonday12March2001Noon = 984398400;

// Appends the patient MARTIN Paul of unique name kUnique to the database file db.
inline patients::FileStatus AddTestPatient(const std::string& db) {
    patients::Patient p;
    p.record.SetName("MARTIN");
    p.record.SetFirstName("Paul");
    return patients::AppendNewRecord(patients::SplitDatabasePath(db), p, 1000,
                                     [] { return std::string(kUnique); });
}

class ExaminationTest : public zel::testing::ConfiguredTest {
protected:
    void SetUp() override {
        ConfiguredTest::SetUp();
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        patients::LockWaitMs() = 300;
        m_where = {m_dir.Path() + "/", kUnique};
    }
    void TearDown() override {
        patients::LockWaitMs() = patients::kDefaultLockWaitMs;
        ConfiguredTest::TearDown();
    }

    std::string Name(const std::string& extension) const {
        return std::string(kUnique) + extension;
    }
    std::string Bytes(const std::string& extension) const { return m_dir.Read(Name(extension)); }
    bool Exists(const std::string& extension) const {
        return std::ifstream(m_dir.File(Name(extension))).good();
    }

    // n samples counting up from base, so that every array of a trace is told apart.
    static std::vector<std::int16_t> Ramp(std::size_t n, int base) {
        std::vector<std::int16_t> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::int16_t>(base + int(i));
        return v;
    }

    // Saves a test of n samples with the given flags, its arrays ramps from 1000, 2000, 3000
    // and 4000; returns the save's status.
    TestFileStatus Save(TestDescriptor& d, std::uint32_t n,
                        std::uint32_t flags = kRightEye | kHorizontal,
                        std::uint32_t now = kMonday12March2001Noon,
                        const std::function<bool(const TestDescriptor&)>& files = {},
                        SaveObserver* observer = nullptr) {
        d.header.sampleCount = n;
        d.header.signalFlags = flags;
        const auto a = Ramp(n, 1000), b = Ramp(n, 2000), c = Ramp(n, 3000), e = Ramp(n, 4000);
        return SaveTest(d, {a.data(), b.data(), c.data(), e.data(), n}, files, now, observer);
    }

    std::vector<std::string> Reports() const {
        std::vector<std::string> codes;
        for (const core::ErrorReport& r : m_reports.Reports()) codes.push_back(r.code);
        return codes;
    }

    TestLocation m_where;
};

}  // namespace zel::examination::testing
