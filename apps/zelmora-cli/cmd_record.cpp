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
using zel::cli::ParseInts;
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
    video::SetSimulatedEyeBox(settings);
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
        const bool fast =
            args.Has("pacing") ? args.Get("pacing", "") == "fast" : video::ConfiguredFastPacing();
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

    CountingPresenter presenter;
    core::SetErrorPresenter(&presenter);
    core::ContinueSwitch() = 1;
    video::StartGrabberBoards();
    if (!video::Grabber().started[0]) {
        video::StopGrabberBoards();
        core::SetErrorPresenter(nullptr);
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
    core::SetErrorPresenter(nullptr);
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
        .Add("reports", presenter.count)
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
