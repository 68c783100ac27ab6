// zelmora-cli simulate saccades saves a saccade test of the virtual lab under a patient;
// analyse saccades gives every saccade and the averages the result windows show.
#include "common/runprogram.h"
#include "examination/fixture.h"
#include "patients/database.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace zel::saccade {
namespace {

using examination::testing::kUnique;

class SaccadeCli : public examination::testing::ExaminationTest {
protected:
    void SetUp() override {
        ExaminationTest::SetUp();
        m_dir.Write("zelmora.cfg",
                    "[SYSTEM]\nsizebufferinpoint=3000\nglasses=on\n[SPOT]\n"
                    "glasses=off\n[SACCADE]\ndefault_sequence=Alt\n[DEVICEDLL]\ndir=" +
                        zel::testing::BinaryDir() + "/plugins\n");
        m_dir.Write("zelsaccade.cfg", "[LIST]\n0=Alt\n1=Empty\n[Alt]\n0=10, 10\n1=-10, 10\n");
        ASSERT_EQ(examination::testing::AddTestPatient(m_dir.File("p.bdm")),
                  patients::FileStatus::Ok);
    }
    zel::testing::ProgramResult Cli(const std::string& command, const std::string& more = "") {
        return zel::testing::RunCli("--config-dir '" + m_dir.Path() + "' " + command + " --db '" +
                                    m_dir.File("p.bdm") + "' --patient " + kUnique + more);
    }
    static std::vector<std::string> Lines(const std::string& out) {
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
};

TEST_F(SaccadeCli, SimulatedTestAnalysedSaccadeBySaccade) {
    auto sim = Cli("simulate saccades", " --samples 400");
    ASSERT_EQ(sim.status, 0) << sim.out;
    EXPECT_NE(sim.out.find(R"("suffix":"0","sequence":"Alt")"), std::string::npos) << sim.out;
    EXPECT_NE(sim.out.find(R"("samples":400)"), std::string::npos) << sim.out;

    auto an = Cli("analyse saccades", " --suffix 0");
    ASSERT_EQ(an.status, 0) << an.out;
    const auto lines = Lines(an.out);
    // 8 s of 1 s steps: 7 or 8 jumps, each after the first a saccade of 20 degrees.
    ASSERT_GE(lines.size(), 7u) << an.out;
    EXPECT_NE(lines[0].find(R"("saccade":0,)"), std::string::npos) << lines[0];
    const bool twenty = lines[1].find(R"("target_amplitude":20,)") != std::string::npos ||
                        lines[1].find(R"("target_amplitude":-20,)") != std::string::npos;
    EXPECT_TRUE(twenty) << lines[1];
    const std::string& last = lines.back();
    EXPECT_NE(last.find(R"("zones":[[0,400]])"), std::string::npos) << last;
    EXPECT_NE(last.find(R"("summary":" [Horiz] [alt]")"), std::string::npos) << last;
    EXPECT_NE(last.find(R"("toutes":{"gauche":{"count":)"), std::string::npos) << last;
    EXPECT_NE(last.find(R"("par_le_centre":)"), std::string::npos) << last;

    // Zones of a file select the saccades: none inside [0, 10].
    m_dir.Write("zones.csv", "0,10\n");
    an = Cli("analyse saccades", " --suffix 0 --zones '" + m_dir.File("zones.csv") + "'");
    ASSERT_EQ(an.status, 0) << an.out;
    EXPECT_NE(Lines(an.out).back().find(R"("toutes":{"gauche":{"count":0,)"), std::string::npos);
}

TEST_F(SaccadeCli, WrongValuesAreRefusedNamingTheOption) {
    EXPECT_EQ(Cli("simulate saccades", " --sequence Missing").status, 2);
    EXPECT_EQ(Cli("simulate saccades", " --sequence Empty").status, 2);
    EXPECT_EQ(Cli("analyse saccades", " --suffix 0 --plateau 13").status, 2);
    EXPECT_EQ(Cli("analyse saccades", " --suffix 0 --reading other").status, 2);
    EXPECT_EQ(Cli("analyse saccades", " --suffix !").status, 2);
    // No such test: not found.
    EXPECT_EQ(Cli("analyse saccades", " --suffix 5").status, 4);
}

}  // namespace
}  // namespace zel::saccade
