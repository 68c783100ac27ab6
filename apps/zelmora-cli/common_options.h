#pragma once
// Option parsing and output shared by several commands.

#include "cli.h"

#include "patients/lockedfile.h"
#include "patients/record.h"
#include "sim/lab.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zel::cli {

// Exactly n decimal integers separated by commas ("L,T,R,B"), nothing after the last.
bool ParseInts(const std::string& text, int* out, int n);
inline bool ParseInt(const std::string& text, int& out) {
    return ParseInts(text, &out, 1);
}

// A finite number, the whole text.
bool ParseDouble(const std::string& text, double& out);

// [1,-2,3]
std::string JsonIntArray(const std::vector<std::int32_t>& values);

// The gaze the options ask for: fixed (--gaze-h, --gaze-v), a virtual patient file
// (--virtual-patient) or a scripted gaze file (--gaze-script); null with an error message when
// an option is wrong.
std::shared_ptr<sim::GazeSource> GazeFromOptions(const Args& args, std::string& error);

// The first record of that unique name in the database, deleted ones included; false with
// the exit code of the failure in rc (4 when there is no such patient).
bool FindPatient(const std::string& dbPath, const std::string& unique, patients::Patient& out,
                 int& rc);
// The failure of a database file: 3 when another process holds its lock, 1 otherwise.
int PatientFileFail(patients::FileStatus status, const std::string& path);

// record --stimulus ...: the VIRTUAL stimulator drives the target (cmd_virtualrecord.cpp).
int RecordWithStimulus(const Args& args);

}  // namespace zel::cli
