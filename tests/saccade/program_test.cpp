// The workstation opens a saved saccade test from "Ouvrir" into its six windows, adds the
// main-sequence window from the results dialog, runs the tolerance dialog and closes the
// result set, driven by its automation.
#include "common/runprogram.h"
#include "common/tempdir.h"
#include "examination/eventfile.h"
#include "examination/fixture.h"
#include "examination/lifecycle.h"
#include "examination/testfiles.h"
#include "patients/database.h"
#include "saccade/hooks.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace zel::saccade {
namespace {

using zel::testing::RunCommand;

using examination::testing::kUnique;

TEST(SaccadeProgram, OpenTheWindowsAddTheMainSequenceAndClose) {
    zel::testing::TempDir dir;
    dir.Write("zelenvironement.cfg", "[ENVIRONEMENT]\nlab=lab\n");
    dir.Write("lab/database/.keep", "");
    dir.Write("lab/zelmora.cfg",
              "[SYSTEM]\nglasses=on\nsizebufferinpoint=1000\n[DATABASE]\ncurrent=" +
                  dir.File("lab/database/p.bdm") +
                  "\n[DEVICEDLL]\ndir=" + zel::testing::BinaryDir() +
                  "/plugins\n[PRINTER]\noutput=pdf\n"
                  "pdfdir=" +
                  dir.File("pdf") + "\n");
    dir.Write("rt/.keep", "");
    std::filesystem::permissions(dir.File("rt"), std::filesystem::perms::owner_all);
    ASSERT_EQ(examination::testing::AddTestPatient(dir.File("lab/database/p.bdm")),
              patients::FileStatus::Ok);

    // Four saccades to and from the centre, saved as the recording saves them.
    testing::SignalBuilder b;
    b.Jump(0).Hold(100);
    b.Jump(10).Hold(11).Move(480).Hold(90).Jump(0).Hold(11).Move(-480).Hold(90);
    b.Jump(-10).Hold(11).Move(-480).Hold(90).Jump(0).Hold(11).Move(480).Hold(90);
    const SaccadeInput in = b.Input();
    examination::SaccadeTest t({dir.File("lab/database") + "/", kUnique});
    t.header.signalFlags = examination::kRightEye | examination::kHorizontal;
    t.header.factorRightH = testing::kFactor;
    examination::SetFieldText(t.block.sequence, sizeof t.block.sequence, "Centre");
    examination::EventList events;
    events.SetEvents(in.events.data(), static_cast<int>(in.events.size()));
    const std::vector<std::int16_t> vertical(b.Samples().size(), 100);
    examination::TraceArrays arrays{b.Samples().data(), vertical.data(), nullptr, nullptr,
                                    b.Samples().size()};
    t.header.sampleCount = static_cast<std::uint32_t>(b.Samples().size());
    ASSERT_EQ(examination::SaveTest(
                  t, arrays,
                  [&events](const examination::TestDescriptor& d) {
                      return SaccadeHooks().WriteTestFiles(d, events);
                  },
                  984398400),
              examination::TestFileStatus::Ok);

    dir.Write("run.zs",
              "auto-msgbox Warning OK\ndialog DLGINTRO\npress 1\ncommand OpenPatient\n"
              "dialog DLGLOADPAT\npress 1\nwait-title MARTIN\ncommand SaccadeOpen\n"
              "dialog DLGSACLOAD\nselect 1000 " +
                  examination::OpenListLine(t) +
                  "\npress 1\nwait-title Saccade - Pr\xC3\xA9"
                  "cision\n"
                  "command 40285\ndialog DLGRESSACCADE\ncheck 1099 1\npress 1\n"
                  "wait-title S\xC3\xA9quence principale\nscreenshot " +
                  dir.File("main.png") +
                  "\ncommand 40285\ndialog DLGRESSACCADE\npress 11\ndialog DLGTOLSAC\n"
                  "press 3\npress 1\nsleep 200\ndialog DLGRESSACCADE\npress 8\nsleep 200\nquit\n");
    auto r =
        RunCommand("QT_QPA_PLATFORM=offscreen ZELMORA_SYSTEM_DIR='" + dir.Path() +
                   "' XDG_RUNTIME_DIR='" + dir.File("rt") + "' '" + zel::testing::BinaryDir() +
                   "/bin/zelmora' -i lab --automation '" + dir.File("run.zs") + "' 2>/dev/null");
    EXPECT_EQ(r.status, 0) << r.out;
    // The six windows in their order, then ours.
    const char* titles[] = {"<0> Saccade - Trac\xC3\xA9",
                            "<0> Saccade - Rapport chiffr\xC3\xA9",
                            "<0> Saccade - Calcul",
                            "<0> Saccade - Vitesse",
                            "<0> Saccade - Latence",
                            "<0> Saccade - Pr\xC3\xA9"
                            "cision",
                            "<0> Saccade - S\xC3\xA9quence principale"};
    std::size_t at = 0;
    for (const char* title : titles) {
        const std::size_t found = r.out.find(std::string("window \"") + title + "\"", at);
        ASSERT_NE(found, std::string::npos) << title << "\n" << r.out;
        at = found;
    }
    EXPECT_NE(r.out.find("dialog DLGTOLSAC"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir.File("main.png")));
}

}  // namespace
}  // namespace zel::saccade
