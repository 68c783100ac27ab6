// record: the acquisition path headless (StartAcquisition, recording on, StopAcquisition) and
// the stored samples as CSV.
#include "common_options.h"

#include "core/config.h"
#include "core/errors.h"
#include "platform/files.h"
#include "platform/sync.h"
#include "sim/lab.h"
#include "video/acquisition.h"
#include "video/grabber.h"
#include "video/sources.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace {

using zel::cli::Args;
using zel::cli::Fail;
using zel::cli::JsonObject;
namespace video = zel::video;
namespace core = zel::core;

class HeadlessHost : public video::AcquisitionHost {
public:
    explicit HeadlessHost(video::VideoSettings s) : m_settings(s) {}
    bool LoadVideoSettings(video::VideoSettings& s) override {
        const std::uint32_t eye = s.eye, system = s.system;
        const std::int32_t board = s.board, input = s.input;
        s = m_settings;
        s.eye = eye;
        s.system = system;
        s.board = board;
        s.input = input;
        return true;
    }
    void PostCommand(std::uint32_t) override {
        std::lock_guard lock(m_mutex);
        m_posted = true;
        m_cv.notify_all();
    }
    bool WaitStop(std::chrono::seconds timeout) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, timeout, [this] { return m_posted; });
    }

private:
    video::VideoSettings m_settings;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_posted = false;
};

int Record(const Args& args) {
    if (args.Has("stimulus")) return zel::cli::RecordWithStimulus(args);
    const std::string usage =
        "usage: record --seconds S --out samples.csv [--source simulated|replay:FILE] "
        "[--pacing fast|realtime] [--gaze-h DEG --gaze-v DEG | --virtual-patient FILE | "
        "--gaze-script FILE] [--settings FILE | --box L,T,R,B --threshold T --diameter D] "
        "[--method contour|circle] [--eye right|left] [--system 0|1|2]";
    if (!args.Has("seconds") || !args.Has("out")) return Fail(usage, {}, zel::cli::kExitUsage);
    // A recording holds at least one field (20 ms).
    const double seconds = zel::cli::NumberOption(args, "seconds", 0.02, 36000, 0);
    const std::int32_t samples = static_cast<std::int32_t>(std::lround(seconds * 50));

    video::VideoSettings settings;
    video::SetSimulatedEyeBox(settings);
    if (args.Has("settings")) {
        const std::string path = args.Get("settings", "");
        const zel::platform::FileContents file = zel::platform::ReadRegularFile(path);
        if (file.result != zel::platform::FileResult::Ok)
            return Fail("the video settings " + path + " " +
                        zel::platform::DescribeFileResult(file.result));
        if (!video::LoadVideoSettingsFile(settings, path))
            return Fail("cannot use the video settings " + path +
                        ": not 48 bytes of settings with a box inside the image, a threshold "
                        "and a diameter the tracker can use");
    }
    if (args.Has("box")) {
        const zel::cli::Box b = zel::cli::BoxOption(args, "box");
        settings.boxLeft = b.left, settings.boxTop = b.top, settings.boxRight = b.right,
        settings.boxBottom = b.bottom;
    }
    settings.threshold = static_cast<std::int32_t>(
        zel::cli::IntOption(args, "threshold", 0, video::kMaxThreshold, settings.threshold));
    settings.diameter = static_cast<std::int32_t>(zel::cli::IntOption(
        args, "diameter", video::kMinDiameter, video::kMaxDiameter, settings.diameter));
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
        if (args.Has("source") && source != "simulated" &&
            (source.rfind("replay:", 0) != 0 || source.size() == 7))
            zel::cli::RefuseOption("source", "simulated|replay:FILE", source);
        const bool fast =
            args.Has("pacing")
                ? zel::cli::ChoiceOption(args, "pacing", {"fast", "realtime"}, "") == "fast"
                : video::ConfiguredFastPacing();
        video::SetFrameSourceFactory(
            [source, fast](int board) -> std::unique_ptr<video::FrameSource> {
                if (board != 0) return nullptr;
                if (source == "simulated")
                    return std::make_unique<video::SimulatedSource>(video::ConfiguredCameraParams(),
                                                                    fast);
                if (source.rfind("replay:", 0) == 0)
                    return video::ReplaySource::Open(source.substr(7), fast);
                return nullptr;
            });
    }
    video::TrackingMethod().store(method == "circle" ? video::kCircleFitMethod
                                                     : video::kContourMethod);

    video::StartGrabberBoards();
    if (!video::Grabber().started[0]) {
        video::StopGrabberBoards();
        return Fail("board 0 could not be started", "SYS.DOM.STR.000");
    }
    HeadlessHost host(settings);
    video::StartAcquisition(host, eye, static_cast<std::uint32_t>(system), 1, samples, "");
    auto frame = zel::platform::CreateNamedEvent("ONEMOREFRAME");
    const auto startWait = std::chrono::steady_clock::now();
    while (video::Stream().frameCounter.load() < 1 &&
           std::chrono::steady_clock::now() - startWait < std::chrono::seconds(10))
        frame->Wait(100);
    video::Stream().recording.store(1);
    const bool stopped = host.WaitStop(std::chrono::seconds(static_cast<long>(seconds * 3) + 30));
    const video::DominoBoardStatus status = video::DominoStatus(video::BoardHandle(0));
    video::StopAcquisition(static_cast<std::uint32_t>(system));
    video::StopGrabberBoards();
    if (!stopped) return Fail("the acquisition did not reach its sample limit");

    const video::RecordingStream& s = video::Stream();
    const std::int32_t n = s.sampleIndex.load();
    std::string csv = "sample,x,y\n";
    for (std::int32_t i = 0; i < n; ++i)
        csv += std::to_string(i) + "," + std::to_string(s.horizontal[i]) + "," +
               std::to_string(s.vertical[i]) + "\n";
    const std::string out = args.Get("out", "");
    if (!zel::platform::WriteFileAtomic(out, csv)) return Fail("cannot write " + out);
    JsonObject()
        .Add("out", out)
        .Add("samples", n)
        .Add("fields", static_cast<long long>(status.delivered))
        .Add("lost", static_cast<long long>(status.lost))
        .Add("delay_p50_ms", video::Timing().PercentileMs(50))
        .Add("delay_p99_ms", video::Timing().PercentileMs(99))
        .Add("reports", zel::cli::ReportCount())
        .Print();
    video::FreeSampleArrays();
    return 0;
}

const zel::cli::Registration reg(
    "record",
    "record --seconds S --out samples.csv [--source simulated|replay:FILE] [--pacing "
    "fast|realtime] "
    "[--gaze-h DEG --gaze-v DEG | --virtual-patient FILE | --gaze-script FILE] "
    "[--settings FILE | --box L,T,R,B --threshold T --diameter D] [--method contour|circle] | "
    "record --stimulus calib|saccade|pursuit|chair ... (see record-virtual)",
    Record);

}  // namespace
