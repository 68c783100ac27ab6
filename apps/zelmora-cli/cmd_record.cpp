// record: the acquisition path headless, through one recording session, and the stored
// samples as sample CSV.
#include "common_options.h"

#include "core/config.h"
#include "core/errors.h"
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
using zel::cli::ParseInts;
namespace video = zel::video;
namespace core = zel::core;

// Reports go to stderr as usual and are counted; none ends the process mid-acquisition.
class CountingPresenter : public core::ErrorPresenter {
public:
    void Present(const core::ErrorReport& r) override {
        ++count;
        m_headless.Present(r);
    }
    int count = 0;

private:
    core::HeadlessPresenter m_headless;
};

int Record(const Args& args) {
    if (args.Has("stimulus")) return zel::cli::RecordWithStimulus(args);
    const std::string usage =
        "usage: record --seconds S --out samples.csv [--source simulated|replay:FILE] "
        "[--pacing fast|realtime] [--gaze-h DEG --gaze-v DEG | --virtual-patient FILE | "
        "--gaze-script FILE] [--settings FILE | --box L,T,R,B --threshold T --diameter D] "
        "[--method contour|circle] [--eye right|left] [--system 0|1|2]";
    double seconds = 0;
    try {
        seconds = std::stod(args.Get("seconds", "0"));
    } catch (...) {
    }
    if (!(seconds > 0 && seconds <= 36000) || !args.Has("out")) return Fail(usage, {}, 2);
    const std::int32_t samples = static_cast<std::int32_t>(std::lround(seconds * 50));

    video::VideoSettings settings;
    zel::sim::SetSimulatedEyeBox(settings);
    if (args.Has("settings")) {
        if (!video::LoadVideoSettingsFile(settings, args.Get("settings", "")))
            return Fail("cannot read the video settings " + args.Get("settings", ""));
    }
    if (args.Has("box")) {
        int b[4];
        if (!ParseInts(args.Get("box", ""), b, 4)) return Fail(usage, {}, 2);
        settings.boxLeft = b[0], settings.boxTop = b[1], settings.boxRight = b[2],
        settings.boxBottom = b[3];
    }
    if (args.Has("threshold") && !ParseInts(args.Get("threshold", ""), &settings.threshold, 1))
        return Fail(usage, {}, 2);
    if (args.Has("diameter") && !ParseInts(args.Get("diameter", ""), &settings.diameter, 1))
        return Fail(usage, {}, 2);
    const std::string method = args.Get("method", "contour");
    if (method != "contour" && method != "circle") return Fail(usage, {}, 2);
    int system = 0;
    if (!ParseInts(args.Get("system", "0"), &system, 1) || system < 0 || system > 2)
        return Fail(usage, {}, 2);
    const std::uint32_t eye =
        args.Get("eye", "right") == "left" ? video::kLeftEyeBit : video::kRightEyeBit;

    const std::string cfg = core::ConfigPath(core::kMainConfigFile);
    const int capacity = core::ReadIntKey("SYSTEM", "sizebufferinpoint", 0, cfg);
    if (capacity <= samples)
        return Fail("[SYSTEM] sizebufferinpoint of " + cfg + " (" + std::to_string(capacity) +
                    ") must exceed the " + std::to_string(samples) + " samples asked for");

    std::string error;
    std::shared_ptr<zel::sim::GazeSource> gaze = zel::cli::GazeFromOptions(args, error);
    if (!gaze) return Fail(error, {}, 2);
    zel::sim::Lab().SetGazeSource(gaze);

    if (args.Has("source") || args.Has("pacing")) {
        const std::string source =
            args.Get("source", core::ReadStringKey("GRABBER", "board0", "simulated", 255, cfg));
        const std::string pacing = args.Get("pacing", "");
        if (args.Has("pacing") && pacing != "fast" && pacing != "realtime")
            return Fail("--pacing is fast or realtime, not " + pacing, {}, 2);
        const bool fast = args.Has("pacing") ? pacing == "fast" : video::ConfiguredFastPacing();
        // As on the command line: a relative replay path is taken from the working directory.
        video::SetFrameSourceFactory(
            [source, fast](int board) -> std::unique_ptr<video::FrameSource> {
                return board == 0 ? video::CreateFrameSource(source, board, fast) : nullptr;
            });
    }
    video::TrackingMethod().store(method == "circle" ? video::kCircleFitMethod
                                                     : video::kContourMethod);

    CountingPresenter presenter;
    core::SetErrorPresenter(&presenter);
    core::ContinueSwitch() = 1;
    video::StartGrabberBoards();
    if (!video::Grabber().started[0]) {
        video::StopGrabberBoards();
        core::SetErrorPresenter(nullptr);
        return Fail("board 0 could not be started", "SYS.DOM.STR.000");
    }
    video::HeadlessHost host(settings,
                             [cfg](bool on) { zel::stimulation::WriteSpotLamp(cfg, on); });
    video::SessionConfig config;
    config.eyes = eye;
    config.system = static_cast<std::uint32_t>(system);
    config.samples = samples;
    config.stopCommand = 1;
    video::RecordingSession session(host, config);
    session.Start();
    const bool full =
        session.WaitSamples(std::chrono::steady_clock::now() +
                            std::chrono::seconds(static_cast<long>(seconds * 3) + 30));
    session.Stop();
    video::StopGrabberBoards();
    video::FreeSampleArrays();
    core::SetErrorPresenter(nullptr);
    if (!full) return Fail("the acquisition did not reach its sample limit");

    const std::string out = args.Get("out", "");
    if (!session.WriteCsv(out)) return Fail("cannot write " + out);
    const video::DominoBoardStatus& status = session.BoardAtStop();
    JsonObject()
        .Add("out", out)
        .Add("samples", session.Stored())
        .Add("fields", static_cast<long long>(status.delivered))
        .Add("lost", static_cast<long long>(status.lost))
        .Add("delay_p50_ms", video::Timing().PercentileMs(50))
        .Add("delay_p99_ms", video::Timing().PercentileMs(99))
        .Add("reports", presenter.count)
        .Print();
    return 0;
}

const zel::cli::Registration reg(
    "record",
    "record --seconds S --out samples.csv [--source simulated|replay:FILE] [--pacing "
    "fast|realtime] "
    "[--gaze-h DEG --gaze-v DEG | --virtual-patient FILE | --gaze-script FILE] "
    "[--settings FILE | --box L,T,R,B --threshold T --diameter D] [--method contour|circle] "
    "[--eye right|left] [--system 0|1|2]: a sample CSV (sample,horizontal,vertical) | "
    "record --stimulus calib|saccade|pursuit|chair ... (see record-virtual)",
    Record);

}  // namespace
