// record-virtual: a recording of the virtual lab without an examination. The stimulator (VIRTUAL
// by default) drives the target or the chair field by field, the seated virtual patient follows,
// the virtual camera films it at fast pacing and the acquisition tracks and stores the samples.
#include "common_options.h"
#include "core/commandids.h"

#include "core/config.h"
#include "core/errors.h"
#include "platform/sync.h"
#include "sim/control.h"
#include "sim/lab.h"
#include "sim/patient.h"
#include "stimulation/device.h"
#include "stimulation/stimulusdriver.h"
#include "video/acquisition.h"
#include "video/grabber.h"
#include "video/sources.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>

namespace {

using zel::cli::Args;
using zel::cli::Fail;
using zel::cli::JsonIntArray;
using zel::cli::JsonObject;
namespace stim = zel::stimulation;

const char* kUsage =
    "record-virtual --stimulus calib|saccade|pursuit|chair [--virtual-patient FILE] [--samples N | "
    "--seconds S] "
    "[--period S] [--amplitude DEG] [--movement sin|lin|saw] [--vertical] [--device NAME] "
    "[--ear right|left] [--temperature C] [--irrigate] [--head-position P] [--chair-amplitude DEG] "
    "[--chair-period S] [--box L,T,R,B] [--threshold T] [--out FILE.csv]";

// The virtual camera's eye, straight ahead, lies well inside this box.
class Host : public zel::video::AcquisitionHost {
public:
    bool LoadVideoSettings(zel::video::VideoSettings& s) override {
        s = settings;
        return true;
    }
    void PostCommand(std::uint32_t) override { posted = true; }
    zel::video::VideoSettings settings;
    std::atomic<bool> posted{false};
};

int RecordVirtual(const Args& args) {
    auto kind = stim::ParseStimulusKind(args.Get("stimulus", ""));
    if (!kind)
        zel::cli::RefuseOption("stimulus", "calib|saccade|pursuit|chair", args.Get("stimulus", ""));
    using zel::cli::NumberOption;
    stim::StimulusOptions o;
    // Periods and amplitudes travel to the stimulator in hundredths (32-bit): the ranges keep
    // them far inside.
    o.period = static_cast<float>(NumberOption(args, "period", 0.02, 3600.0, o.period));
    o.amplitude = static_cast<float>(NumberOption(args, "amplitude", -180.0, 180.0, o.amplitude));
    const float temperature =
        static_cast<float>(NumberOption(args, "temperature", 0.0, 100.0, 44.0));
    const float chairAmp =
        static_cast<float>(NumberOption(args, "chair-amplitude", -720.0, 720.0, 60.0));
    const float chairPeriod =
        static_cast<float>(NumberOption(args, "chair-period", 0.02, 3600.0, 10.0));
    const std::string movement =
        zel::cli::ChoiceOption(args, "movement", {"sin", "lin", "saw"}, "sin");
    o.movement = movement == "lin"   ? stim::kLinear
                 : movement == "saw" ? stim::kSawtooth
                                     : stim::kSine;
    o.vertical = args.Has("vertical");
    const std::string ear = zel::cli::ChoiceOption(args, "ear", {"right", "left"}, "right");
    // --seconds, as record takes it, counts 50 samples a second. The acquisition's sample
    // limit cannot be the first sample (a maximum of 0 means none): two at least.
    int n = static_cast<int>(zel::cli::IntOption(args, "samples", 2, 1800000, 500));
    if (args.Has("seconds"))
        n = static_cast<int>(std::lround(NumberOption(args, "seconds", 0.04, 36000.0, 0.0) * 50));

    Host host;
    zel::video::SetSimulatedEyeBox(host.settings);
    host.settings.threshold =
        static_cast<int>(zel::cli::IntOption(args, "threshold", 0, zel::video::kMaxThreshold, 65));
    if (args.Has("box")) {
        const zel::cli::Box b = zel::cli::BoxOption(args, "box");
        host.settings.boxLeft = b.left;
        host.settings.boxTop = b.top;
        host.settings.boxRight = b.right;
        host.settings.boxBottom = b.bottom;
    }

    // The lab as the operator sets it up.
    zel::sim::PatientParameters patient;
    if (auto file = args.Get("virtual-patient")) {
        std::string error;
        auto p = zel::sim::LoadPatientFile(*file, &error);
        if (!p) return Fail("--virtual-patient " + *file + ": " + error, {}, zel::cli::kExitUsage);
        patient = *p;
    }
    zel::sim::Lab().Reset();
    zel::sim::Control().Reset();
    zel::sim::SeatPatient(patient);
    zel::sim::Control().SetIrrigator(ear == "left" ? zel::sim::Ear::Left : zel::sim::Ear::Right,
                                     temperature);
    zel::sim::Control().SetHeadPosition(args.Get("head-position", ""));
    if (*kind == stim::StimulusKind::Chair) {
        zel::sim::ChairMotion chair;
        chair.kind = zel::sim::ChairMotion::Sine;
        chair.amplitude = chairAmp;
        chair.period = chairPeriod;
        zel::sim::Control().SetChair(chair);
    }

    const std::string deviceName = args.Get("device", "VIRTUAL");
    auto device = stim::CreateStimulatorDevice(deviceName);
    if (!device->Loaded()) {
        stim::DestroyStimulatorDevice(std::move(device));
        return Fail("cannot load the stimulator " + deviceName + " from " + stim::DeviceDirectory(),
                    "SYS.STM.DLL.000");
    }

    // Fast pacing whatever the configuration says: the virtual camera on board 0.
    zel::video::SetFrameSourceFactory([](int board) -> std::unique_ptr<zel::video::FrameSource> {
        if (board != 0) return nullptr;
        return std::make_unique<zel::video::SimulatedSource>(zel::video::ConfiguredCameraParams(),
                                                             true);
    });
    zel::video::StartGrabberBoards();

    stim::StimulusDriver driver(*device, *kind, o);
    auto frameEvent = zel::platform::CreateNamedEvent("ONEMOREFRAME");
    auto& stream = zel::video::Stream();
    zel::video::StartAcquisition(host, zel::video::kRightEyeBit, zel::video::kGoggles,
                                 zel::core::kCmdCalibStop, n - 1, "");
    // Every wait is bounded: an acquisition that delivers no field for this long has failed.
    constexpr auto kStall = std::chrono::seconds(10);
    auto lastProgress = std::chrono::steady_clock::now();
    bool stalled = false;
    // The acquisition thread clears the recording flag as it starts.
    while (stream.frameCounter.load() < 1 && !stalled) {
        frameEvent->Wait(50);
        stalled = std::chrono::steady_clock::now() - lastProgress > kStall;
    }
    driver.Start();
    stream.recording.store(1);
    if (args.Has("irrigate")) device->Call(stim::Entry::irrigationon);
    int lastFrame = -1;
    while (!stalled && !host.posted.load() && stream.frameCounter.load() < 2 * n + 100) {
        frameEvent->Wait(50);
        const int frame = stream.frameCounter.load();
        if (frame == lastFrame) {
            stalled = std::chrono::steady_clock::now() - lastProgress > kStall;
            continue;
        }
        lastFrame = frame;
        lastProgress = std::chrono::steady_clock::now();
        driver.OnFrame(frame, stream.sampleIndex.load());
    }
    zel::video::StopAcquisition(zel::video::kGoggles);
    driver.Stop();
    stim::DestroyStimulatorDevice(std::move(device));
    zel::video::StopGrabberBoards();
    zel::video::SetFrameSourceFactory({});
    if (stalled) return Fail("the acquisition delivered no field for 10 s");
    if (!host.posted.load()) return Fail("the acquisition did not reach its sample limit");

    const int stored = std::min<int>(stream.sampleIndex.load() + (host.posted.load() ? 1 : 0),
                                     static_cast<int>(stream.horizontal.size()));
    for (const auto& c : driver.Calls())
        JsonObject()
            .Add("frame", c.frame)
            .Add("sample", c.sample)
            .Add("entry", stim::EntryName(c.entry))
            .AddRaw("args", JsonIntArray(c.args))
            .Add("result", static_cast<long long>(c.result))
            .Print();
    if (auto out = args.Get("out")) {
        std::ofstream f(*out, std::ios::binary);
        f << "sample,horizontal,vertical" << (*kind == stim::StimulusKind::Chair ? ",chair" : "")
          << "\n";
        const auto& chair = driver.ChairReadings();
        for (int i = 0; i < stored; ++i) {
            f << i << "," << stream.horizontal[static_cast<std::size_t>(i)] << ","
              << stream.vertical[static_cast<std::size_t>(i)];
            if (*kind == stim::StimulusKind::Chair)
                f << ","
                  << (static_cast<std::size_t>(i) < chair.size()
                          ? chair[static_cast<std::size_t>(i)]
                      : chair.empty() ? 0
                                      : chair.back());
            f << "\n";
        }
        if (!f) return Fail("cannot write " + *out);
    }
    JsonObject()
        .Add("stimulus", stim::StimulusName(*kind))
        .Add("patient", patient.name)
        .Add("samples", stored)
        .AddRaw("tops", JsonIntArray(driver.Tops()))
        .Print();
    return 0;
}

const zel::cli::Registration reg("record-virtual", kUsage, RecordVirtual);

}  // namespace

namespace zel::cli {
// record --stimulus ... comes here.
int RecordWithStimulus(const Args& args) {
    return RecordVirtual(args);
}
}  // namespace zel::cli
