// zelmora-cli analyse spontaneous gives the figures the result windows show, from the stored
// zones or a zone file.
#include "common/runprogram.h"
#include "examination/zonefile.h"
#include "patients/database.h"
#include "spontaneous/fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zel::spontaneous {
namespace {

using examination::testing::kUnique;

// The first number after "key": in a JSON line.
float Number(const std::string& json, const std::string& key) {
    const std::size_t at = json.find('"' + key + "\":");
    return at == std::string::npos ? -1e9f
                                   : std::strtof(json.c_str() + at + key.size() + 3, nullptr);
}

class AnalyseCli : public testing::SpontaneousTest {
protected:
    void SetUp() override {
        SpontaneousTest::SetUp();
        patients::Patient p;
        p.record.SetName("MARTIN");
        p.record.SetFirstName("Paul");
        const patients::DatabaseLocation db = patients::SplitDatabasePath(m_dir.File("p.bdm"));
        ASSERT_EQ(patients::AppendNewRecord(db, p, 1000, [] { return std::string(kUnique); }),
                  patients::FileStatus::Ok);
    }
    zel::testing::ProgramResult Analyse(char suffix, const std::string& more = "") {
        return zel::testing::RunCli(
            "--config-dir '" + m_dir.Path() + "' analyse spontaneous --db '" + m_dir.File("p.bdm") +
            "' --patient " + kUnique + " --suffix " + std::string(1, suffix) + more);
    }
};

TEST_F(AnalyseCli, TheFiguresOfTheZonesAreThoseOfTheResultSet) {
    const char s = SaveSignal(Nystagmus(10), "Spontané *");
    // No zone yet: beats detected, nothing counted.
    auto r = Analyse(s);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(R"("zones":[])"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"("right":{"count":0,)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"("summary":"[Spontané *] [Pas calculé]")"), std::string::npos) << r.out;

    m_dir.Write("zones.csv", "# start,end\n10,245\n");
    r = Analyse(s, " --zones '" + m_dir.File("zones.csv") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    auto set = Open(s);
    results::DropZone(set->zones, 10, 245);
    results::ApplyZones(set->beats, set->zones);
    ComputeSpontaneousResults(*set);
    ASSERT_EQ(set->right.count, 10);
    EXPECT_NE(r.out.find(R"("zones":[[10,245]])"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"("right":{"count":10,)"), std::string::npos) << r.out;
    EXPECT_FLOAT_EQ(Number(r.out, "velocity"), set->right.velocity);
    EXPECT_FLOAT_EQ(Number(r.out, "amplitude"), set->right.amplitude);
    EXPECT_FLOAT_EQ(Number(r.out, "frequency"), set->right.frequency);
    EXPECT_NE(r.out.find(R"("left":{"count":0,)"), std::string::npos) << r.out;

    // The stored zone file is read when no file is given.
    ASSERT_TRUE(results::SaveResultZones(*set));
    EXPECT_NE(Analyse(s).out.find(R"("zones":[[10,245]])"), std::string::npos);
}

TEST_F(AnalyseCli, RefusalsExitWithTheirStatus) {
    const char s = SaveSignal(Nystagmus(3), "Assis");
    EXPECT_EQ(Analyse('7').status, 4);
    EXPECT_EQ(Analyse('/').status, 2);
    EXPECT_EQ(Analyse(s, " --signal lv").status, 2);  // not recorded
    EXPECT_EQ(Analyse(s, " --zones '" + m_dir.File("none.csv") + "'").status, 1);
    m_dir.Write("bad.csv", "10;x\n");
    EXPECT_EQ(Analyse(s, " --zones '" + m_dir.File("bad.csv") + "'").status, 1);
    EXPECT_EQ(zel::testing::RunCli("--config-dir '" + m_dir.Path() + "' analyse caloric").status,
              2);
}

}  // namespace
}  // namespace zel::spontaneous
