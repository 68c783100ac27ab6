// The pursuit examination end to end in the workstation program, driven as an operator drives
// it: a virtual patient of a known pursuit gain follows the VIRTUAL target; the test is set
// up in DLGPURPARAM, recorded, opened into its four windows, and printed from DLGRESPURSUIT.
// The stored test gives our desaccaded gain of the patient and a PDF print-out.
#include "common/workstationprogram.h"
#include "examination/lifecycle.h"
#include "pursuit/analysis.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace zel::pursuit {
namespace {

using zel::testing::TempDir;

constexpr int kSamples = 1500;  // 30 seconds

class PursuitProgram : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        m_where = zel::testing::PrepareProgram(
            m_dir, "[SYSTEM]\nglasses=on\ntest=pur\nsizebufferinpoint=" + std::to_string(kSamples) +
                       "\n[DEVICEDLL]\ndir=" + zel::testing::BinaryDir() +
                       "/plugins\n[GRABBER]\npacing=fast\nfastsleep=0\n[SPOT]\nglasses=off\n"
                       "[PRINTER]\noutput=pdf\npdfdir=" +
                       m_dir.File("pdf") +
                       "\n[DATABASE]\ncurrent=" + zel::testing::ProgramDatabase(m_dir) +
                       "\n[PURSUIT]\ndefault_y=RH\ndefault_c=G\ndefault_amp=20\n");
        // The stimulator offers the three amplitudes and periods of the dialog.
        m_dir.Write("lab/zeldevice.cfg",
                    "[VIRTUAL]\ncap_pur_orient_hor=1\ncap_pur_orient_ver=1\ncap_pur_type_sin=1\n"
                    "cap_pur_type_lin=1\ncap_pur_type_saw=1\ncap_pur_amp_1=16\ncap_pur_amp_2=24\n"
                    "cap_pur_amp_3=32\ncap_pur_per_1=2.0\ncap_pur_per_2=2.5\ncap_pur_per_3=4.0\n"
                    "toponwichside=right\n");
        m_dir.Write("patient.cfg", "[PATIENT]\nname=Poursuite\n[PURSUIT]\ngain=" +
                                       std::to_string(GetParam()) + "\n");
    }

    std::string Workstation(const std::vector<std::string>& lines) {
        const auto r = zel::testing::RunWorkstation(m_dir, m_dir.File("patient.cfg"), lines,
                                                    {"Warning", "Impression"});
        EXPECT_EQ(r.status, 0) << r.out;
        return r.out;
    }

    TempDir m_dir;
    examination::TestLocation m_where;
};

TEST_P(PursuitProgram, RecordedOpenedAndPrintedWithThePatientsGain) {
    // "Modifier": 32 degrees and 2.5 seconds from the stimulator's buttons.
    Workstation({"command PursuitNew", "dialog DLGPURNEW", "press 3", "dialog DLGPURPARAM",
                 "press 4", "press 9", "press 1", "dialog DLGPURNEW", "press 1",
                 "command PursuitRecord", "time-limit 240000", "wait-recorded"});
    const auto saved = examination::ListTests(examination::TestType::Pursuit, m_where);
    ASSERT_EQ(saved.size(), 1u);
    const auto& t = static_cast<const examination::PursuitTest&>(*saved[0]);
    // The buffer holds its size less the one sample the limit leaves.
    EXPECT_EQ(t.header.sampleCount, static_cast<std::uint32_t>(kSamples - 1));
    EXPECT_FLOAT_EQ(t.block.amplitude, 32.0f);
    EXPECT_FLOAT_EQ(t.block.period, 2.5f);
    EXPECT_NEAR(t.block.measuredPeriod, 2.5f, 0.01f);
    EXPECT_EQ(t.block.topSide, 2u);

    // Opened into its four windows; then each alone, tiled over the main window, for its
    // picture; then printed from the results dialog.
    std::vector<std::string> open{"command PursuitOpen", "dialog DLGPURLOAD",
                                  "select 1000 " + examination::OpenListLine(t), "press 1"};
    const struct {
        int box;
        const char* title;
        const char* png;
    } windows[] = {{1100, "<0> Poursuite - Trace", "trace.png"},
                   {1101, "<0> Poursuite - Vitesse", "velocity.png"},
                   {1102, "<0> Résultats Poursuite - Rapport chiffré", "report.png"},
                   {1103, "<0> Résultats Poursuite - Nuage", "cloud.png"}};
    for (const auto& w : windows) open.push_back(std::string("wait-window ") + w.title);
    for (const auto& w : windows) {
        open.insert(open.end(), {"menu 40272", "dialog DLGRESPURSUIT"});
        for (const auto& other : windows)
            open.push_back("check " + std::to_string(other.box) +
                           (other.box == w.box ? " 1" : " 0"));
        open.insert(open.end(), {"press 1", std::string("wait-window ") + w.title, "command Tile",
                                 std::string("screenshot ") + w.title + " " + m_dir.File(w.png)});
    }
    open.insert(open.end(), {"menu 40272", "dialog DLGRESPURSUIT",
                             "screenshot " + m_dir.File("dialog.png"), "press 1077", "sleep 500"});
    const std::string log = Workstation(open);

    PursuitAnalysis a;
    ASSERT_TRUE(OpenPursuitAnalysis(t, examination::Signal::RightH, a));
    EXPECT_NEAR(a.desaccaded.positive, GetParam(), 0.05);
    EXPECT_NEAR(a.desaccaded.negative, GetParam(), 0.05);
    std::vector<std::string> pdfs;
    if (std::filesystem::exists(m_dir.File("pdf")))
        for (const auto& e : std::filesystem::directory_iterator(m_dir.File("pdf")))
            pdfs.push_back(e.path().string());
    ASSERT_EQ(pdfs.size(), 1u) << log;
    EXPECT_GT(std::filesystem::file_size(pdfs[0]), 1000u);
    for (const char* png : {"trace.png", "velocity.png", "report.png", "cloud.png", "dialog.png"})
        EXPECT_TRUE(std::filesystem::exists(m_dir.File(png))) << png << "\n" << log;
    if (const char* keep = std::getenv("ZEL_KEEP_SCREENSHOTS")) {
        const std::string tag = std::to_string(static_cast<int>(GetParam() * 100));
        for (const char* png :
             {"trace.png", "velocity.png", "report.png", "cloud.png", "dialog.png"})
            std::filesystem::copy_file(m_dir.File(png), std::string(keep) + "/" + tag + "-" + png,
                                       std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(pdfs[0], std::string(keep) + "/" + tag + ".pdf",
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

// Quitting during a recording saves nothing and ends cleanly: the live windows went with the
// main window before the recording is abandoned.
TEST_P(PursuitProgram, QuittingWhileRecordingEndsCleanly) {
    Workstation({"command PursuitNew", "dialog DLGPURNEW", "press 1", "command PursuitRecord",
                 "sleep 1000"});
    EXPECT_TRUE(examination::ListTests(examination::TestType::Pursuit, m_where).empty());
}

INSTANTIATE_TEST_SUITE_P(Gains, PursuitProgram, ::testing::Values(0.9, 0.5), [](const auto& info) {
    return "Gain" + std::to_string(static_cast<int>(info.param * 100));
});

}  // namespace
}  // namespace zel::pursuit
