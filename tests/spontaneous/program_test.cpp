// The spontaneous examination end to end in the workstation program, driven as an operator
// drives it: a virtual patient with a right-beating spontaneous nystagmus is recorded in two
// positions; each test is opened, a compute zone dragged on its trace and the "Droite"
// figures accepted. The stored slow-phase velocity is the patient's, and so is the summary.
#include "common/workstationprogram.h"
#include "examination/lifecycle.h"
#include "examination/testlisting.h"
#include "spontaneous/analysis.h"
#include "spontaneous/positions.h"
#include "video/videosettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace zel::spontaneous {
namespace {

using zel::testing::TempDir;

constexpr int kSamples = 1500;  // 30 seconds

class SpontaneousProgram : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        m_where = zel::testing::PrepareProgram(
            m_dir, "[SYSTEM]\nglasses=on\ntest=spo\nsizebufferinpoint=" + std::to_string(kSamples) +
                       "\n[DEVICEDLL]\ndir=" + zel::testing::BinaryDir() +
                       "/plugins\n[GRABBER]\npacing=fast\nfastsleep=0\n[SPOT]\nglasses=off\n"
                       "[DATABASE]\ncurrent=" +
                       zel::testing::ProgramDatabase(m_dir) +
                       "\n[SPONTANOUS]\ndefault_y=RH\ndefault_c=G\n"
                       "[SPONTANEOUS]\ndefault_position=Assis *\n");
        m_dir.Write("lab/zelposition.cfg", "[POSITION]\nlist=Assis *, Couché dos *\n");
        // Slow phases towards the positive side (the fast phases beat to the right), seen in
        // darkness; a target would leave 30 % of them.
        m_dir.Write("patient.cfg", "[PATIENT]\nname=Nystagmus droit\n[SPONTANEOUS]\nspv=" +
                                       std::to_string(GetParam()) + "\n[FIXATION]\nindex=0.30\n");
    }

    // Runs the workstation on the script; its automation log.
    std::string Workstation(const std::vector<std::string>& lines) {
        const auto r = zel::testing::RunWorkstation(m_dir, m_dir.File("patient.cfg"), lines);
        EXPECT_EQ(r.status, 0) << r.out;
        return r.out;
    }

    TempDir m_dir;
    examination::TestLocation m_where;
};

TEST_P(SpontaneousProgram, TheAcceptedVelocityIsThePatientsAndTheSummaryShowsIt) {
    const double truth = GetParam();
    // Two positions recorded one after the other, each to the end of the buffer.
    std::vector<std::string> record;
    for (const char* position : {"Assis *", "Couché dos *"}) {
        record.insert(record.end(),
                      {std::string("head-position ") + position, "command SpontaneousNew",
                       "dialog DLGSPONTANENEW", "press 3", "dialog DLGSPONTPARAM",
                       std::string("select 1040 ") + position, "press 1", "dialog DLGSPONTANENEW",
                       "press 1", "command SpontaneousRecord", "time-limit 240000", "wait-recorded",
                       "time-limit 10000"});
    }
    Workstation(record);
    const auto saved = examination::ListTests(examination::TestType::Spontaneous, m_where);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0]->header.sampleCount, static_cast<std::uint32_t>(kSamples));
    EXPECT_EQ(SpontaneousSummary(static_cast<examination::SpontaneousTest&>(*saved[1])),
              "[Couché dos *] [Pas calculé]");

    // Each opened into the next slot, a zone of 12 seconds dragged in the event band of its
    // trace, "Droite" retained and accepted.
    std::vector<std::string> open;
    for (std::size_t k = 0; k < saved.size(); ++k) {
        const std::string trace = "<" + std::to_string(k) + "> Spontané - Nystagmus";
        open.insert(open.end(),
                    {"command SpontaneousOpen", "dialog DLGSPONTANELOAD",
                     "select 1000 " + examination::OpenListLine(*saved[k]), "press 1",
                     "wait-window " + trace, "data-press " + trace + " 50 2950",
                     "data-drag " + trace + " 300 2950", "data-release " + trace + " 650 2950",
                     "menu " + std::to_string(40211 + k), "dialog DLGRESSPONTANE", "press 1113",
                     "press 1115",
                     "screenshot " + m_dir.File("dialog" + std::to_string(k) + ".png"), "press 2"});
    }
    open.push_back("screenshot <0> Spontané - Nystagmus " + m_dir.File("trace.png"));
    open.push_back("screenshot <0> Spontané - Rapport chiffré " + m_dir.File("report.png"));
    const std::string log = Workstation(open);

    const auto accepted = examination::ListTests(examination::TestType::Spontaneous, m_where);
    ASSERT_EQ(accepted.size(), 2u);
    const auto listed =
        examination::ListTestsForDisplay(examination::TestType::Spontaneous, m_where);
    for (std::size_t k = 0; k < accepted.size(); ++k) {
        const auto& t = static_cast<const examination::SpontaneousTest&>(*accepted[k]);
        EXPECT_EQ(t.block.resultState, 1u) << log;
        EXPECT_NEAR(t.block.velocity, truth, 0.10 * truth) << PositionOf(t.block);
        EXPECT_GT(t.block.beatCount, 10);
        const std::string summary = SpontaneousSummary(t);
        const std::size_t at = summary.find("[V: ");
        ASSERT_NE(at, std::string::npos) << summary;
        EXPECT_NEAR(std::strtod(summary.c_str() + at + 4, nullptr), truth, 0.10 * truth + 0.05);
        ASSERT_EQ(listed.size(), 2u);
        EXPECT_NE(listed[k].text.find(summary), std::string::npos) << listed[k].text;
    }
    if (const char* keep = std::getenv("ZEL_KEEP_SCREENSHOTS"))
        for (const char* png : {"trace.png", "report.png", "dialog0.png"})
            std::filesystem::copy_file(
                m_dir.File(png), std::string(keep) + "/" + std::to_string(int(truth)) + "-" + png,
                std::filesystem::copy_options::overwrite_existing);
}

INSTANTIATE_TEST_SUITE_P(SlowPhaseVelocity, SpontaneousProgram, ::testing::Values(3.0, 8.0, 15.0),
                         [](const auto& info) {
                             return std::to_string(static_cast<int>(info.param)) + "DegPerS";
                         });

}  // namespace
}  // namespace zel::spontaneous
