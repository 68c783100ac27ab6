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
namespace sim = zel::sim;
namespace video = zel::video;

int Simulate(const Args& args) {
    const auto& pos = args.Positional();
    if (pos.size() == 1 && pos[0] == "pursuit") return zel::cli::SimulatePursuit(args);
    if (pos.size() != 1 || pos[0] != "frames" || !args.Has("out") || !args.Has("seconds"))
        return Fail(
            "usage: simulate frames --out FILE --seconds S [--fields] "
            "[--gaze-h DEG --gaze-v DEG | --virtual-patient FILE | --gaze-script FILE]",
            {}, zel::cli::kExitUsage);
    const bool fields = args.Has("fields");
    const double seconds = zel::cli::NumberOption(args, "seconds", 0.0, 3600, 0);
    const long images = std::lround(seconds * (fields ? 50 : 25));
    // A replay file without an image plays nothing: one image at least.
    if (images < 1)
        zel::cli::RefuseOption("seconds",
                               fields ? "seconds of one field at least (0.01 to 3600)"
                                      : "seconds of one frame at least (0.02 to 3600)",
                               args.Get("seconds", ""));
    std::string error;
    std::shared_ptr<sim::GazeSource> gaze = zel::cli::GazeFromOptions(args, error);
    if (!gaze) return Fail(error, {}, zel::cli::kExitUsage);
    sim::Lab().SetGazeSource(gaze);
    sim::VirtualCamera camera(sim::ConfiguredCameraParams());
    const int lines = fields ? sim::kCameraFieldLines : sim::kCameraFrameLines;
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
    "--virtual-patient FILE | --gaze-script FILE]\n  "
    "simulate pursuit --db PATH --patient U [--virtual-patient FILE] [--pursuit-gain G] "
    "[--seconds S] [--amplitude DEG] [--period S] [--movement sin|lin|saw] [--vertical] "
    "[--eye right|left] [--pacing fast|realtime]: a pursuit test of the virtual lab recorded and "
    "saved under the patient, "
    "with an eye calibration first when the patient has none",
    Simulate);

}  // namespace
