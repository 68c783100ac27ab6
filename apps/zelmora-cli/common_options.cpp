#include "common_options.h"
#include "sim/simulatedsource.h"
#include "video/grabber.h"
#include "video/sources.h"

#include "patients/database.h"
#include "platform/files.h"
#include "sim/patient.h"
#include "sim/scriptedgaze.h"
#include "video/videosettings.h"

#ifdef ZEL_HAVE_PRINTING_QT
#include <QGuiApplication>
#endif

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

namespace zel::cli {

namespace {

std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

int PatientFileFail(patients::FileStatus st, const std::string& path) {
    switch (st) {
        case patients::FileStatus::Busy:
            return Fail("database file is locked by another process: " + path, {}, 3);
        case patients::FileStatus::NotFound:
            return Fail("no such patient in " + path, {}, 4);
        case patients::FileStatus::InvalidName:
            return Fail("a unique name is 15 capital letters A to Z", {}, 2);
        case patients::FileStatus::NotRegular:
            return Fail(path + " is not a regular file");
        case patients::FileStatus::NotDatabase:
            return Fail(path + " is not a patient database; it was left unchanged");
        case patients::FileStatus::TooLarge:
            return Fail(path +
                        " is full: a new record would lie beyond the 4 GiB its positions "
                        "can address");
        case patients::FileStatus::SameFile:
            return Fail("the export target is the database itself: " + path, {}, 2);
        default:
            return Fail("cannot open or write " + path);
    }
}

bool ParseNumber(std::string_view text, double& out) {
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    // Hexadecimal ("0x10") and words ("inf", "nan") are not numbers of ours.
    for (char c : text)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == 'e' ||
              c == 'E' || c == '+'))
            return false;
    double v = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() ||
        !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool ParseInts(std::string_view text, int* out, int n) {
    for (int i = 0; i < n; ++i) {
        const std::size_t comma = i + 1 < n ? text.find(',') : std::string_view::npos;
        if (i + 1 < n && comma == std::string_view::npos) return false;
        if (!ParseInteger(text.substr(0, comma), out[i])) return false;
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return true;
}

void RefuseOption(const std::string& name, const std::string& accepted, const std::string& value) {
    throw UsageError("--" + name + " takes " + accepted + ", not \"" + value + "\"");
}

long long IntOption(const Args& args, const std::string& name, long long lo, long long hi,
                    long long def) {
    const std::optional<std::string> text = args.Get(name);
    if (!text) return def;
    long long v = 0;
    if (!ParseInteger(*text, v) || v < lo || v > hi)
        RefuseOption(name, "an integer from " + std::to_string(lo) + " to " + std::to_string(hi),
                     *text);
    return v;
}

double NumberOption(const Args& args, const std::string& name, double lo, double hi, double def) {
    const std::optional<std::string> text = args.Get(name);
    if (!text) return def;
    double v = 0.0;
    if (!ParseNumber(*text, v) || v < lo || v > hi)
        RefuseOption(name, "a number from " + Number(lo) + " to " + Number(hi), *text);
    return v;
}

std::string ChoiceOption(const Args& args, const std::string& name,
                         const std::vector<std::string>& accepted, const std::string& def) {
    const std::optional<std::string> text = args.Get(name);
    if (!text) return def;
    std::string list;
    for (const std::string& a : accepted) {
        if (*text == a) return a;
        list += (list.empty() ? "" : "|") + a;
    }
    RefuseOption(name, list, *text);
}

bool SettingsOptions(const Args& args, video::VideoSettings& settings, std::string& error) {
    if (args.Has("settings")) {
        const std::string path = args.Get("settings", "");
        const platform::FileContents file = platform::ReadRegularFile(path);
        if (file.result != platform::FileResult::Ok) {
            error = "the video settings " + path + " " + platform::DescribeFileResult(file.result);
            return false;
        }
        if (!video::LoadVideoSettingsFile(settings, path)) {
            error = "cannot use the video settings " + path +
                    ": not 48 bytes of settings with a box inside the image, a threshold "
                    "and a diameter the tracker can use";
            return false;
        }
    }
    if (args.Has("box")) {
        const Box b = BoxOption(args, "box");
        settings.boxLeft = b.left, settings.boxTop = b.top, settings.boxRight = b.right,
        settings.boxBottom = b.bottom;
    }
    settings.threshold = static_cast<std::int32_t>(
        IntOption(args, "threshold", 0, video::kMaxThreshold, settings.threshold));
    settings.diameter = static_cast<std::int32_t>(
        IntOption(args, "diameter", video::kMinDiameter, video::kMaxDiameter, settings.diameter));
    return true;
}

Box BoxOption(const Args& args, const std::string& name, int width, int frameLines) {
    const std::string text = args.Get(name, "");
    int b[4];
    const std::string accepted =
        "L,T,R,B inside the image (0 <= L < R <= " + std::to_string(width) +
        ", 0 <= T < B <= " + std::to_string(frameLines) + " frame lines)";
    if (!ParseInts(text, b, 4) || !video::BoxInImage(b[0], b[1], b[2], b[3], width, frameLines))
        RefuseOption(name, accepted, text);
    return Box{b[0], b[1], b[2], b[3]};
}

video::SampleRead ReadSampleOption(const Args& args, std::string_view text) {
    const std::optional<std::string> column = args.Get("column");
    const std::string accepted = "a column of the file";
    if (column && column->empty()) RefuseOption("column", accepted, "");
    video::SampleRead r = video::ReadSampleColumn(text, column.value_or(""));
    if (r.badColumn) {
        std::string names;
        for (const std::string& name : r.header) names += (names.empty() ? "" : "|") + name;
        RefuseOption("column",
                     accepted + ": 0 to " + std::to_string(r.columns ? r.columns - 1 : 0) +
                         (names.empty() ? "" : " or " + names),
                     *column);
    }
    return r;
}

std::string JsonIntArray(const std::vector<std::int32_t>& values) {
    std::string s = "[";
    for (std::size_t i = 0; i < values.size(); ++i) s += (i ? "," : "") + std::to_string(values[i]);
    return s + "]";
}

std::shared_ptr<sim::GazeSource> GazeFromOptions(const Args& args, std::string& error) {
    if (args.Has("virtual-patient")) {
        const std::string path = args.Get("virtual-patient", "");
        std::string why;
        std::optional<sim::PatientParameters> p = sim::LoadPatientFile(path, &why);
        if (!p) {
            error =
                "--virtual-patient " + path + ": " + (why.empty() ? "not a virtual patient" : why);
            return nullptr;
        }
        return sim::SeatPatient(*p);
    }
    if (args.Has("gaze-script")) {
        const std::string path = args.Get("gaze-script", "");
        const platform::FileContents file = platform::ReadRegularFile(path);
        if (file.result != platform::FileResult::Ok) {
            error = "--gaze-script " + path + " " + platform::DescribeFileResult(file.result);
            return nullptr;
        }
        std::optional<sim::ScriptedGaze> g = sim::ScriptedGaze::Parse(file.data);
        if (!g) {
            error = "--gaze-script " + path +
                    ": not a gaze script (seconds h v [scale [blink]] a "
                    "line)";
            return nullptr;
        }
        return std::make_shared<sim::ScriptedGaze>(std::move(*g));
    }
    sim::EyeState e;
    e.horizontalDeg = static_cast<float>(NumberOption(args, "gaze-h", -90.0, 90.0, 0.0));
    e.verticalDeg = static_cast<float>(NumberOption(args, "gaze-v", -90.0, 90.0, 0.0));
    return std::make_shared<sim::FixedGaze>(e);
}

void StartVirtualCamera() {
    video::SetFrameSourceFactory([](int board) -> std::unique_ptr<video::FrameSource> {
        if (board != 0) return nullptr;
        return std::make_unique<sim::SimulatedSource>(sim::ConfiguredCameraParams(), true);
    });
    video::StartGrabberBoards();
}

void StopVirtualCamera() {
    video::StopGrabberBoards();
    video::SetFrameSourceFactory({});
}

#ifdef ZEL_HAVE_PRINTING_QT
void EnsureGuiApplication() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "zelmora-cli";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}
#endif

}  // namespace zel::cli
