// simulate frames: a replay file or an eye video of the virtual camera. simulate saccades: a
// saccade test of the virtual lab saved under a patient, recorded through the examination's
// life cycle.
#include "common_options.h"
#include "storedtest.h"

#include "core/config.h"
#include "platform/files.h"
#include "saccade/hooks.h"
#include "saccade/sequences.h"
#include "saccade/virtualrun.h"
#include "sim/camera.h"
#include "sim/simulatedsource.h"
#include "video/sources.h"
#include "video/videofile.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

using zel::cli::Args;
using zel::cli::Fail;
using zel::cli::JsonObject;
namespace sim = zel::sim;
namespace video = zel::video;

int SimulateSaccades(const Args& args) {
    zel::examination::TestLocation where;
    if (int rc = zel::cli::PatientOption(args, where)) return rc;
    namespace sac = zel::saccade;
    sac::VirtualSaccadeOptions o;
    o.where = where;
    // The sequence proposed for a new test, else the first of the list.
    const std::vector<std::string> names = sac::ReadSequenceNames();
    std::string sequence =
        zel::core::ReadStringKey(sac::kSection, "default_sequence", "", 255,
                                 zel::core::ConfigPath(zel::core::kMainConfigFile));
    if (sequence.empty() && !names.empty()) sequence = names[0];
    sequence = args.Get("sequence", sequence);
    if (sac::ReadSequenceSteps(sequence).empty())
        zel::cli::RefuseOption(
            "sequence", "a sequence of " + sac::SequenceFilePath() + " with steps", sequence);
    o.sequence = sequence;
    o.samples = static_cast<std::int32_t>(zel::cli::IntOption(args, "samples", 2, 1800000, 1500));
    if (args.Has("seconds"))
        o.samples = static_cast<std::int32_t>(
            std::lround(zel::cli::NumberOption(args, "seconds", 0.04, 36000.0, 0.0) * 50));
    o.vertical = args.Has("vertical");
    if (auto file = args.Get("virtual-patient")) {
        std::string error;
        auto p = sim::LoadPatientFile(*file, &error);
        if (!p) return Fail("--virtual-patient " + *file + ": " + error, {}, zel::cli::kExitUsage);
        o.patient = *p;
    }
    const sac::VirtualSaccadeOutcome out = sac::RecordVirtualSaccades(o);
    if (!out.reachedLimit) return Fail(out.error);
    if (!out.saved) return zel::cli::TestFileFail(out.status, "sac test");
    JsonObject()
        .Add("suffix", std::string(1, out.suffix))
        .Add("sequence", sequence)
        .Add("patient", o.patient.name)
        .Add("samples", out.samples)
        .Add("jumps", out.jumps)
        .Add("factor", static_cast<double>(o.factor))
        .Print();
    return zel::cli::kExitOk;
}

// An eye video as a recording writes it: one frame a field.
int WriteEyeVideo(sim::VirtualCamera& camera, const std::string& out, long fields) {
    video::VideoWriter writer;
    writer.SetWaitForRoom(true);  // stored images, not a live acquisition
    std::string why;
    if (!writer.Open(out, why)) return Fail(why);
    std::vector<std::uint8_t> field(static_cast<std::size_t>(768) * sim::kCameraFieldLines);
    for (long i = 0; i < fields; ++i) {
        camera.RenderField(static_cast<std::uint64_t>(i), field.data());
        writer.OnStoredField(static_cast<std::int32_t>(i), field.data(), 0, 0);
    }
    if (!writer.Close()) return Fail("cannot write " + out + ": " + writer.Error());
    JsonObject()
        .Add("out", out)
        .Add("images", static_cast<long long>(fields))
        .Add("lines", sim::kCameraFieldLines)
        .Add("seconds", static_cast<double>(fields) / 50)
        .Print();
    return 0;
}

int Simulate(const Args& args) {
    const auto& pos = args.Positional();
    if (pos.size() == 1 && pos[0] == "pursuit") return zel::cli::SimulatePursuit(args);
    if (pos.size() == 1 && pos[0] == "calibration") return zel::cli::SimulateCalibration(args);
    if (pos.size() == 1 && pos[0] == "caloric") return zel::cli::SimulateCaloricCommand(args);
    if (pos.size() == 1 && (pos[0] == "saccades" || pos[0] == "saccade"))
        return SimulateSaccades(args);
    if (pos.size() != 1 || pos[0] != "frames" || !args.Has("out") || !args.Has("seconds"))
        return Fail(
            "usage: simulate frames --out FILE --seconds S [--fields] "
            "[--gaze-h DEG --gaze-v DEG | --virtual-patient FILE | --gaze-script FILE] | "
            "simulate calibration --db PATH --patient U --eye right|left --axis h|v "
            "[--system goggles|helmet|freefield] [--virtual-patient FILE]",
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
    if (video::IsEyeVideoPath(out)) return WriteEyeVideo(camera, out, fields ? images : 2 * images);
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
    "--virtual-patient FILE | --gaze-script FILE]: a replay file, or an eye video of fields "
    "when FILE ends in .mkv\n  "
    "simulate pursuit --db PATH --patient U [--virtual-patient FILE] [--pursuit-gain G] "
    "[--seconds S] [--amplitude DEG] [--period S] [--movement sin|lin|saw] [--vertical] "
    "[--eye right|left] [--pacing fast|realtime]: a pursuit test of the virtual lab recorded and "
    "saved under the patient, "
    "with an eye calibration first when the patient has none\n  "
    "simulate calibration --db PATH --patient U --eye right|left --axis h|v "
    "[--system goggles|helmet|freefield] [--virtual-patient FILE]: the patient's video "
    "settings from the virtual camera, then an eye calibration recorded on the virtual "
    "patient and saved as a .CAB test; prints its levels and factor\n  "
    "simulate caloric --db PATH --patient U --irrigation RW|RC|LW|LC [--sequence NAME] "
    "[--virtual-patient FILE]: one irrigation recorded through the examination life cycle and "
    "saved, with an eye calibration first when the patient has none\n  "
    "simulate saccades --db PATH --patient U [--sequence NAME] [--samples N | --seconds S] "
    "[--virtual-patient FILE] [--vertical]: a saccade test of the virtual lab saved under the "
    "patient",
    Simulate);

}  // namespace
