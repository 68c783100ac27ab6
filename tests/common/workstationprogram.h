#pragma once
// The workstation program run by a test under automation, on an instance "lab" of the test's
// own directory: a patient MARTIN Paul whose right eye has the virtual camera's video settings
// and an eye calibration of the camera's 48 tracker units a degree, and the script runner.

#include "common/runprogram.h"
#include "common/tempdir.h"
#include "examination/lifecycle.h"
#include "patients/database.h"
#include "sim/simulatedsource.h"
#include "video/videosettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zel::testing {

inline constexpr const char* kProgramPatient = "KQWMRTZBALXHPEN";

// The database file of the instance.
inline std::string ProgramDatabase(const TempDir& dir) {
    return dir.File("lab/database/p.bdm");
}

// zelenvironement.cfg naming "lab", lab/zelmora.cfg with the text given, the runtime
// directory, the patient with its video settings and calibration; where its tests go.
inline examination::TestLocation PrepareProgram(const TempDir& dir, const std::string& config) {
    dir.Write("zelenvironement.cfg", "[ENVIRONEMENT]\nlab=lab\n");
    dir.Write("lab/zelmora.cfg", config);
    dir.Write("rt/.keep", "");
    std::filesystem::permissions(dir.File("rt"), std::filesystem::perms::owner_all);
    patients::Patient p;
    p.record.SetName("MARTIN");
    p.record.SetFirstName("Paul");
    std::filesystem::create_directories(dir.File("lab/database"));
    EXPECT_EQ(patients::AppendNewRecord(patients::SplitDatabasePath(ProgramDatabase(dir)), p, 1000,
                                        [] { return std::string(kProgramPatient); }),
              patients::FileStatus::Ok);
    const examination::TestLocation where =
        examination::LocationInDatabase(ProgramDatabase(dir), kProgramPatient);
    video::VideoSettings v;
    sim::SetSimulatedEyeBox(v);
    EXPECT_TRUE(video::SaveVideoSettingsFile(
        v, video::VideoSettingsPath(where.directory, kProgramPatient, video::kRightEyeBit,
                                    video::kGoggles)));
    examination::CalibrationTest c(where);
    c.header.signalFlags = examination::kRightEye | examination::kHorizontal;
    c.header.sampleCount = 1;
    c.block.videoSaveTime = v.saved;
    c.block.amplitude = 30.0f;
    c.block.amplitudeUnits = 30 * 48;
    c.block.calibrationType = 2;
    const std::int16_t one = 0;
    EXPECT_EQ(examination::SaveTest(c, {&one, &one, nullptr, nullptr, 1}, {}, 984398400),
              examination::TestFileStatus::Ok);
    return where;
}

// Runs the workstation on the instance: the patient opened, the virtual patient of the file
// seated, then the lines, then quit. Message boxes of the captions given are answered OK.
inline ProgramResult RunWorkstation(const TempDir& dir, const std::string& virtualPatient,
                                    const std::vector<std::string>& lines,
                                    const std::vector<std::string>& answeredCaptions = {
                                        "Warning"}) {
    std::string script;
    for (const std::string& c : answeredCaptions) script += "auto-msgbox " + c + " OK\n";
    script +=
        "dialog DLGINTRO\npress 1\ncommand OpenPatient\ndialog DLGLOADPAT\nset 1012 MARTIN\n"
        "press 1\nwait-title Zelmora - MARTIN Paul\nvirtual-patient " +
        virtualPatient + "\n";
    for (const std::string& l : lines) script += l + "\n";
    script += "quit\n";
    dir.Write("run.zs", script);
    return RunCommand("TZ=UTC0 QT_QPA_PLATFORM=offscreen ZELMORA_SYSTEM_DIR='" + dir.Path() +
                      "' XDG_RUNTIME_DIR='" + dir.File("rt") + "' timeout 300 '" + BinaryDir() +
                      "/bin/zelmora' -i lab --automation '" + dir.File("run.zs") + "' 2>&1");
}

}  // namespace zel::testing
