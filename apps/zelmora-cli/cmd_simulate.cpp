// simulate frames: a replay file of the virtual camera.
#include "common_options.h"

#include "platform/files.h"
#include "sim/camera.h"
#include "sim/simulatedsource.h"
#include "video/sources.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

using zel::cli::Args;
using zel::cli::Fail;
using zel::cli::JsonObject;
using zel::cli::ParseDouble;
namespace sim = zel::sim;
namespace video = zel::video;

int Simulate(const Args& args) {
    const auto& pos = args.Positional();
    double seconds = 0;
    if (pos.size() != 1 || pos[0] != "frames" || !args.Has("out") ||
        !ParseDouble(args.Get("seconds", ""), seconds) || seconds <= 0 || seconds > 3600)
        return Fail(
            "usage: simulate frames --out FILE --seconds S [--fields] "
            "[--gaze-h DEG --gaze-v DEG | --virtual-patient FILE | --gaze-script FILE]",
            {}, 2);
    std::string error;
    std::shared_ptr<sim::GazeSource> gaze = zel::cli::GazeFromOptions(args, error);
    if (!gaze) return Fail(error, {}, 2);
    sim::Lab().SetGazeSource(gaze);
    sim::VirtualCamera camera(sim::ConfiguredCameraParams());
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
    JsonObject()
        .Add("out", out)
        .Add("images", static_cast<long long>(images))
        .Add("lines", lines)
        .Add("seconds", seconds)
        .Print();
    return 0;
}

const zel::cli::Registration reg(
    "simulate",
    "simulate frames --out FILE --seconds S [--fields] [--gaze-h DEG --gaze-v DEG | "
    "--virtual-patient FILE | --gaze-script FILE]",
    Simulate);

}  // namespace
