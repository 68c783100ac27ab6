// simulate frames: a replay file of the virtual camera.
#include "cli.h"

#include "platform/files.h"
#include "sim/camera.h"
#include "sim/patient.h"
#include "sim/scriptedgaze.h"
#include "video/sources.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

using zel::cli::Args;
using zel::cli::Fail;
using zel::cli::JsonObject;
namespace sim = zel::sim;
namespace video = zel::video;

bool ParseDouble(const std::string& text, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && std::isfinite(out);
    } catch (...) {
        return false;
    }
}

}  // namespace

namespace zel::cli {

// The gaze the options ask for: fixed, a virtual patient file, or a scripted gaze file; null
// with an error message when an option is wrong. Shared with `record`.
std::shared_ptr<sim::GazeSource> GazeFromOptions(const Args& args, std::string& error) {
    if (args.Has("virtual-patient")) {
        const std::string path = args.Get("virtual-patient", "");
        std::string why;
        std::optional<sim::PatientParameters> p = sim::LoadPatientFile(path, &why);
        if (!p) {
            error = "cannot read the virtual patient " + path + (why.empty() ? "" : ": " + why);
            return nullptr;
        }
        return sim::SeatPatient(*p);
    }
    if (args.Has("gaze-script")) {
        const std::string path = args.Get("gaze-script", "");
        std::optional<std::string> text = platform::ReadWholeFile(path);
        std::optional<sim::ScriptedGaze> g = text ? sim::ScriptedGaze::Parse(*text) : std::nullopt;
        if (!g) {
            error = "cannot read a gaze script from " + path;
            return nullptr;
        }
        return std::make_shared<sim::ScriptedGaze>(std::move(*g));
    }
    double h = 0, v = 0;
    if ((args.Has("gaze-h") && !ParseDouble(args.Get("gaze-h", ""), h)) ||
        (args.Has("gaze-v") && !ParseDouble(args.Get("gaze-v", ""), v))) {
        error = "--gaze-h and --gaze-v take degrees";
        return nullptr;
    }
    sim::EyeState e;
    e.horizontalDeg = static_cast<float>(h);
    e.verticalDeg = static_cast<float>(v);
    return std::make_shared<sim::FixedGaze>(e);
}

}  // namespace zel::cli

namespace {

int Simulate(const Args& args) {
    const auto& pos = args.Positional();
    double seconds = 0;
    if (pos.size() != 1 || pos[0] != "frames" || !args.Has("out") || !ParseDouble(args.Get("seconds", ""), seconds) ||
        seconds <= 0 || seconds > 3600)
        return Fail("usage: simulate frames --out FILE --seconds S [--fields] "
                    "[--gaze-h DEG --gaze-v DEG | --virtual-patient FILE | --gaze-script FILE]",
                    {}, 2);
    std::string error;
    std::shared_ptr<sim::GazeSource> gaze = zel::cli::GazeFromOptions(args, error);
    if (!gaze) return Fail(error, {}, 2);
    sim::Lab().SetGazeSource(gaze);
    sim::VirtualCamera camera(video::ConfiguredCameraParams());
    const bool fields = args.Has("fields");
    const int lines = fields ? sim::kCameraFieldLines : sim::kCameraFrameLines;
    const long images = std::lround(seconds * (fields ? 50 : 25));
    const std::string out = args.Get("out", "");
    video::ReplayWriter writer;
    if (!writer.Open(out, lines)) return Fail("cannot write " + out);
    std::vector<std::uint8_t> img(static_cast<std::size_t>(768) * lines);
    for (long i = 0; i < images; ++i) {
        if (fields)
            camera.RenderField(static_cast<std::uint64_t>(i), img.data());
        else
            camera.RenderFrame(static_cast<std::uint64_t>(i), img.data());
        if (!writer.Append(img.data())) return Fail("cannot write " + out);
    }
    if (!writer.Close()) return Fail("cannot write " + out);
    JsonObject().Add("out", out).Add("images", static_cast<long long>(images)).Add("lines", lines)
        .Add("seconds", seconds).Print();
    return 0;
}

const zel::cli::Registration reg(
    "simulate",
    "simulate frames --out FILE --seconds S [--fields] [--gaze-h DEG --gaze-v DEG | "
    "--virtual-patient FILE | --gaze-script FILE]",
    Simulate);

}  // namespace
