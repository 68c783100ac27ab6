// zelmora-cli on a patient's caloric day, run as a user would: the report's figures as JSON,
// the print-out as PDF, and the refusals of what the commands cannot take.
#include "../examination/fixture.h"
#include "caloric/testing/synthetic.h"
#include "common/runprogram.h"
#include "patients/database.h"

#include <gtest/gtest.h>

namespace zel::caloric {
namespace {

using examination::testing::kUnique;
using testing::SaveIrrigation;
using testing::Sawtooth;

constexpr std::uint32_t kDay = 984398400;  // Monday 12 March 2001, noon UTC

class CaloricCli : public examination::testing::ExaminationTest {
protected:
    void SetUp() override {
        ExaminationTest::SetUp();
        m_dir.Write("zelcaloric.cfg", "[StdCOMPUTE]\n0=COMPUTE,140\n");
        patients::Patient p;
        p.record.SetName("MARTIN");
        p.record.SetFirstName("Paul");
        ASSERT_EQ(patients::AppendNewRecord(patients::SplitDatabasePath(m_dir.File("p.bdm")), p,
                                            1000, [] { return std::string(kUnique); }),
                  patients::FileStatus::Ok);
    }
    void Save(std::uint32_t irrigation, double peak, std::uint32_t at = kDay) {
        ASSERT_EQ(SaveIrrigation(m_where, irrigation, Sawtooth(7000, {.peak = peak}),
                                 {{0, 100, 0}, {1500, 102, 0}, {7000, 104, 0}}, "Std", 0.1f, at),
                  examination::TestFileStatus::Ok);
    }
    zel::testing::ProgramResult Cli(const std::string& args) {
        return zel::testing::RunCli("--config-dir '" + m_dir.Path() + "' " + args + " --db '" +
                                    m_dir.File("p.bdm") + "'");
    }
};

TEST_F(CaloricCli, AnalyseGivesTheFiguresOfTheLastDay) {
    Save(examination::kRightWarm, 5.0, kDay - 86400);  // the day before: not opened
    Save(examination::kRightWarm, 5.0);
    Save(examination::kLeftWarm, -3.0);
    const auto r = Cli(std::string("analyse caloric --patient ") + kUnique);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"day\":\"2001-03-12\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"irrigation\":\"DC\",\"name\":\"Droite Chaud\",\"suffix\":\"1\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"irrigation\":\"GC\""), std::string::npos);
    EXPECT_EQ(r.out.find("\"irrigation\":\"DF\""), std::string::npos);
    // Right warm 25 and left warm 15 degrees a second: the left ear the weaker by 25 %.
    EXPECT_NE(r.out.find("\"text\":\"25 %  Gauche\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"window_seconds\":30"), std::string::npos);
    const auto narrow =
        Cli(std::string("analyse caloric --window 20 --day 2001-03-11 --patient ") + kUnique);
    ASSERT_EQ(narrow.status, 0) << narrow.out;
    EXPECT_NE(narrow.out.find("\"window_seconds\":20"), std::string::npos);
    EXPECT_NE(narrow.out.find("\"day\":\"2001-03-11\""), std::string::npos);
}

TEST_F(CaloricCli, AnIrrigationWithoutCulminationHasNoLatencyAndNoIndexOfNothing) {
    Save(examination::kRightCold, 0.0);  // no beat at all
    const auto r = Cli(std::string("analyse caloric --patient ") + kUnique);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"latency\":null"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"asymmetry_f\":{\"value\":null,\"text\":\"—\"}"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("nan"), std::string::npos);
}

TEST_F(CaloricCli, ReportPrintsTheDaysPages) {
    Save(examination::kRightWarm, 5.0);
    const auto r =
        Cli("report --pdf '" + m_dir.File("c.pdf") + "' --exam caloric --patient " + kUnique);
    ASSERT_EQ(r.status, 0) << r.out;
    // Report, a trace strip a 1000 samples of the 7000 and the title of an eighth, plot,
    // butterfly, culmination traces.
    EXPECT_NE(r.out.find("\"halfPages\":12"), std::string::npos) << r.out;
    EXPECT_EQ(m_dir.Read("c.pdf").rfind("%PDF", 0), 0u);
}

struct Refusal {
    const char* args;
    int status;
};

class CaloricCliRefusal : public CaloricCli, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CaloricCliRefusal, ExitsWithItsStatus) {
    Save(examination::kRightWarm, 5.0);
    std::string args = GetParam().args;
    const auto at = args.find("PATIENT");
    if (at != std::string::npos) args.replace(at, 7, kUnique);
    EXPECT_EQ(Cli(args).status, GetParam().status) << args;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaloricCliRefusal,
    ::testing::Values(Refusal{"simulate caloric --patient PATIENT --irrigation XX", 2},
                      Refusal{"simulate caloric --patient PATIENT", 2},
                      Refusal{"simulate caloric --patient PATIENT --irrigation RW --sequence Nope",
                              2},
                      Refusal{"simulate caloric --patient AAAAAAAAAAAAAAA --irrigation RW", 4},
                      Refusal{"analyse caloric --patient PATIENT --day 2001-02-30", 2},
                      Refusal{"analyse caloric --patient PATIENT --window 25", 2},
                      Refusal{"analyse caloric --patient PATIENT --day 2001-03-13", 4},
                      Refusal{"analyse caloric --patient PATIENT --spontaneous 7", 4},
                      Refusal{"analyse pendular --patient PATIENT", 2},
                      Refusal{"report --exam spo --pdf x.pdf --patient PATIENT", 2}));

}  // namespace
}  // namespace zel::caloric
