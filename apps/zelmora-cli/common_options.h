#pragma once
// Option parsing and output shared by several commands.

#include "cli.h"

#include "patients/lockedfile.h"
#include "sim/lab.h"
#include "sim/patient.h"
#include "video/samplecsv.h"
#include "video/videosettings.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zel::cli {

// Strict numbers: the whole text in decimal, an optional sign, no blanks, no hexadecimal;
// integers within the type's range, numbers finite.
template <class T>
bool ParseInteger(std::string_view text, T& out) {
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size();
}
bool ParseNumber(std::string_view text, double& out);

// Exactly n integers separated by commas ("L,T,R,B"), nothing after the last.
bool ParseInts(std::string_view text, int* out, int n);

// The option readers of the commands. An absent option gives def; a value outside the range or
// the vocabulary throws UsageError with a message naming the option and what it accepts.
long long IntOption(const Args& args, const std::string& name, long long lo, long long hi,
                    long long def);
double NumberOption(const Args& args, const std::string& name, double lo, double hi, double def);
std::string ChoiceOption(const Args& args, const std::string& name,
                         const std::vector<std::string>& accepted, const std::string& def);
// The usage error for an option whose value is wrong; `accepted` says what it takes.
[[noreturn]] void RefuseOption(const std::string& name, const std::string& accepted,
                               const std::string& value);

// --box L,T,R,B: a tracking box inside an image of width x frameLines (the 768 x 576 camera
// image unless the command reads a smaller one; a field of n lines spans 2n frame lines).
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
};
Box BoxOption(const Args& args, const std::string& name, int width = 768, int frameLines = 576);

// The video settings of --settings FILE (48 bytes of settings), then --box, --threshold and
// --diameter over them, starting from start; false with an error message when the file cannot
// be used. A wrong value throws UsageError.
bool SettingsOptions(const Args& args, video::VideoSettings& settings, std::string& error);

// The samples of a sample CSV (or of a file of one sample a line): the eye position by the
// header, or the column --column names (a number from 0 or a header name). A --column the file
// does not have throws UsageError naming the columns it has.
video::SampleRead ReadSampleOption(const Args& args, std::string_view text);

// [1,-2,3]
std::string JsonIntArray(const std::vector<std::int32_t>& values);

// The gaze the options ask for: fixed (--gaze-h, --gaze-v), a virtual patient file
// (--virtual-patient) or a scripted gaze file (--gaze-script); null with an error message when
// a file cannot be used. A wrong value throws UsageError.
std::shared_ptr<sim::GazeSource> GazeFromOptions(const Args& args, std::string& error);

// The failure of a patient database operation: its message and exit status (3 when another
// process holds the lock, 4 for a patient that is not there, 2 for a malformed unique name).
int PatientFileFail(patients::FileStatus status, const std::string& path);

// The virtual camera on board 0 at fast pacing whatever the configuration says, and the boards
// started; StopVirtualCamera undoes it.
void StartVirtualCamera();
void StopVirtualCamera();

// record --stimulus ...: the VIRTUAL stimulator drives the target (cmd_virtualrecord.cpp).
int RecordWithStimulus(const Args& args);
// simulate calibration (cmd_simcalibration.cpp).
int SimulateCalibration(const Args& args);
// simulate caloric ...: one irrigation recorded through the life cycle (cmd_simulatecaloric.cpp).
int SimulateCaloricCommand(const Args& args);
// analyse caloric ...: the figures of the caloric report (cmd_analysecaloric.cpp).
int AnalyseCaloricCommand(const Args& args);
#ifdef ZEL_HAVE_PRINTING_QT
// Qt's PDF writer needs a GUI application; headless, it runs on the offscreen platform.
void EnsureGuiApplication();
// report --exam caloric ...: one caloric day's result pages (cmd_reportcaloric.cpp).
int ReportCaloricDay(const Args& args);
#endif

// simulate pursuit ...: a pursuit test of the virtual lab saved under a patient (cmd_pursuit.cpp).
int SimulatePursuit(const Args& args);
// analyse pursuit ...: the analysis of a stored pursuit test (cmd_pursuit.cpp).
int AnalysePursuit(const Args& args);

}  // namespace zel::cli
