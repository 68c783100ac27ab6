// record: the acquisition path headless, through one recording session, and the stored
// samples as sample CSV.
#include "common_options.h"

#include "core/config.h"
#include "core/errors.h"
#include "platform/files.h"
#include "sim/lab.h"
#include "sim/simulatedsource.h"
#include "stimulation/digitalline.h"
#include "video/grabber.h"
#include "video/session.h"
#include "video/sources.h"

#include <chrono>
#include <cmath>

namespace {

using zel::cli::Args;
using zel::cli::Fail;
using zel::cli::JsonObject;
namespace video = zel::video;
namespace core = zel::core;

int Record(const Args& args) {
    if (args.Has("stimulus")) return zel::cli::RecordWithStimulus(args);
    const std::string usage =
        "usage: record --seconds S --out samples.csv [--source "
        "simulated|replay:FILE|camera:DEVICE] "
        "[--pacing fast|realtime] [--gaze-h DEG --gaze-v DEG | --virtual-patient FILE | "
        "--gaze-script FILE] [--settings FILE | --box L,T,R,B --threshold T --diameter D] "
        "[--method contour|circle] [--eye right|left] [--system 0|1|2] [--video OUT.mkv]";
    if (!args.Has("seconds") || !args.Has("out")) return Fail(usage, {}, zel::cli::kExitUsage);
    // A recording holds at least one field (20 ms).
    const double seconds = zel::cli::NumberOption(args, "seconds", 0.02, 36000, 0);
    const std::int32_t samples = static_cast<std::int32_t>(std::lround(seconds * 50));

    video::VideoSettings settings;
    zel::sim::SetSimulatedEyeBox(settings);
    std::string settingsError;
    if (!zel::cli::SettingsOptions(args, settings, settingsError)) return Fail(settingsError);
    const std::string method =
        zel::cli::ChoiceOption(args, "method", {"contour", "circle"}, "contour");
    const int system = static_cast<int>(zel::cli::IntOption(args, "system", 0, 2, 0));
    const std::uint32_t eye =
        zel::cli::ChoiceOption(args, "eye", {"right", "left"}, "right") == "left"
            ? video::kLeftEyeBit
            : video::kRightEyeBit;

    const std::string cfg = core::ConfigPath(core::kMainConfigFile);
    const int capacity = core::ReadIntKey("SYSTEM", "sizebufferinpoint", 0, cfg);
    if (capacity <= samples)
        return Fail("[SYSTEM] sizebufferinpoint of " + cfg + " (" + std::to_string(capacity) +
                    ") must exceed the " + std::to_string(samples) + " samples asked for");

    std::string error;
    std::shared_ptr<zel::sim::GazeSource> gaze = zel::cli::GazeFromOptions(args, error);
    if (!gaze) return Fail(error, {}, zel::cli::kExitUsage);
    zel::sim::Lab().SetGazeSource(gaze);

    if (args.Has("source") || args.Has("pacing")) {
        const std::string source =
            args.Get("source", core::ReadStringKey("GRABBER", "board0", "simulated", 255, cfg));
        const bool withArgument = (source.rfind("replay:", 0) == 0 && source.size() > 7) ||
                                  (source.rfind("camera:", 0) == 0 && source.size() > 7);
        if (args.Has("source") && source != "simulated" && !withArgument)
            zel::cli::RefuseOption("source", "simulated|replay:FILE|camera:DEVICE", source);
        const bool fast =
            args.Has("pacing")
                ? zel::cli::ChoiceOption(args, "pacing", {"fast", "realtime"}, "") == "fast"
                : video::ConfiguredFastPacing();
        // As on the command line: a relative replay path is taken from the working directory.
        video::SetFrameSourceFactory(
            [source, fast](int board) -> std::unique_ptr<video::FrameSource> {
                return board == 0 ? video::CreateFrameSource(source, board, fast) : nullptr;
            });
    }
    video::TrackingMethod().store(method == "circle" ? video::kCircleFitMethod
                                                     : video::kContourMethod);

    video::StartGrabberBoards();
    if (!video::Grabber().started[0]) {
        video::StopGrabberBoards();
        return Fail("board 0 could not be started", "SYS.DOM.STR.000");
    }
    video::HeadlessHost host(settings,
                             [cfg](bool on) { zel::stimulation::WriteSpotLamp(cfg, on); });
    video::SessionConfig config;
    config.eyes = eye;
    config.system = static_cast<std::uint32_t>(system);
    config.samples = samples;
    config.stopCommand = 1;
    config.videoPath = args.Get("video", "");
    // Fast: the video is what the recording is made for; every frame waits for the writer.
    config.videoWaitsAtFastPacing = true;
    video::RecordingSession session(host, config);
    session.Start();
    const bool full =
        session.WaitSamples(std::chrono::steady_clock::now() +
                            std::chrono::seconds(static_cast<long>(seconds * 3) + 30));
    session.Stop();
    video::StopGrabberBoards();
    video::FreeSampleArrays();
    // A camera that has gone leaves the samples up to its last picture: they are written.
    const std::string failure = session.SourceFailure();
    if (!full && failure.empty()) return Fail("the acquisition did not reach its sample limit");

    const std::string out = args.Get("out", "");
    if (!session.WriteCsv(out)) return Fail("cannot write " + out);
    const video::DominoBoardStatus& status = session.BoardAtStop();
    JsonObject o;
    o.Add("out", out)
        .Add("samples", session.Stored())
        .Add("fields", static_cast<long long>(status.delivered))
        .Add("lost", static_cast<long long>(status.lost))
        .Add("delay_p50_ms", video::Timing().PercentileMs(50))
        .Add("delay_p99_ms", video::Timing().PercentileMs(99));
    const video::SessionVideo& v = session.Video();
    if (v.asked)
        o.Add("video", config.videoPath)
            .Add("video_frames", static_cast<long long>(v.written))
            .Add("video_dropped", static_cast<long long>(v.dropped));
    o.Add("reports", zel::cli::ReportCount()).Print();
    if (!failure.empty()) return Fail(failure, "SYS.CAM.LOS.000");
    if (v.asked && !v.complete)
        return Fail("the video " + config.videoPath + " is not complete" +
                    (v.error.empty() ? std::string() : ": " + v.error));
    return 0;
}

const zel::cli::Registration reg(
    "record",
    "record --seconds S --out samples.csv [--source simulated|replay:FILE|camera:DEVICE] [--pacing "
    "fast|realtime] "
    "[--gaze-h DEG --gaze-v DEG | --virtual-patient FILE | --gaze-script FILE] "
    "[--settings FILE | --box L,T,R,B --threshold T --diameter D] [--method contour|circle] "
    "[--eye right|left] [--system 0|1|2] [--video OUT.mkv]: a sample CSV "
    "(sample,horizontal,vertical) | "
    "record --stimulus calib|saccade|pursuit|chair ... (see record-virtual)",
    Record);

}  // namespace
