#pragma once
// Option parsing and output shared by several commands.

#include "cli.h"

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

// record --stimulus ...: the VIRTUAL stimulator drives the target (cmd_virtualrecord.cpp).
int RecordWithStimulus(const Args& args);

}  // namespace zel::cli
