// record-virtual: a recording of the virtual lab without an examination. The stimulator (VIRTUAL
// by default) drives the target or the chair field by field, the seated virtual patient follows,
// the virtual camera films it at fast pacing and the acquisition tracks and stores the samples.
#include "common_options.h"
#include "core/commandids.h"

#include "core/config.h"
#include "core/errors.h"
#include "sim/control.h"
#include "sim/lab.h"
#include "sim/patient.h"
#include "sim/simulatedsource.h"
#include "stimulation/device.h"
#include "stimulation/digitalline.h"
#include "stimulation/stimulusdriver.h"
#include "video/grabber.h"
#include "video/session.h"

#include <chrono>
#include <cmath>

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
    "[--chair-period S] [--box L,T,R,B] [--threshold T] [--out FILE.csv]: the stimulator's "
    "calls as JSON, the samples as sample CSV (with the chair readings for chair)";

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

    // The virtual camera's eye, straight ahead, lies well inside this box.
    zel::video::VideoSettings settings;
    zel::sim::SetSimulatedEyeBox(settings);
    settings.threshold =
        static_cast<int>(zel::cli::IntOption(args, "threshold", 0, zel::video::kMaxThreshold, 65));
    if (args.Has("box")) {
        const zel::cli::Box b = zel::cli::BoxOption(args, "box");
        settings.boxLeft = b.left;
        settings.boxTop = b.top;
        settings.boxRight = b.right;
        settings.boxBottom = b.bottom;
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
        return std::make_unique<zel::sim::SimulatedSource>(zel::sim::ConfiguredCameraParams(),
                                                           true);
    });
    zel::video::StartGrabberBoards();

    const std::string cfg = zel::core::ConfigPath(zel::core::kMainConfigFile);
    zel::video::HeadlessHost host(settings,
                                  [cfg](bool on) { zel::stimulation::WriteSpotLamp(cfg, on); });
    zel::video::SessionConfig config;
    config.samples = n;
    config.stopCommand = zel::core::kCmdCalibStop;
    zel::video::RecordingSession session(host, config);
    stim::StimulusDriver driver(*device, *kind, o);
    // The stimulus starts on the first field, as storing does; each later field steps it.
    const bool irrigate = args.Has("irrigate");
    session.SetStep([&](const zel::video::SessionFrame& f) {
        if (f.frame == 1) {
            driver.Start();
            if (irrigate) device->Call(stim::Entry::irrigationon);
            return;
        }
        driver.OnFrame(f.frame, f.samples);
    });
    session.Start();
    const bool full =
        session.WaitSamples(std::chrono::steady_clock::now() + std::chrono::seconds(n / 10 + 60));
    session.Stop();
    driver.Stop();
    stim::DestroyStimulatorDevice(std::move(device));
    zel::video::StopGrabberBoards();
    zel::video::SetFrameSourceFactory({});
    zel::video::FreeSampleArrays();

    if (!full) return Fail("the acquisition did not reach its sample limit");
    const int stored = session.Stored();
    for (const auto& c : driver.Calls())
        JsonObject()
            .Add("frame", c.frame)
            .Add("sample", c.sample)
            .Add("entry", stim::EntryName(c.entry))
            .AddRaw("args", JsonIntArray(c.args))
            .Add("result", static_cast<long long>(c.result))
            .Print();
    if (auto out = args.Get("out")) {
        std::vector<zel::video::SampleColumn> more;
        if (*kind == stim::StimulusKind::Chair) {
            // One reading a sample; a reading missing at the end repeats the last one.
            std::vector<std::int32_t> chair = driver.ChairReadings();
            chair.resize(static_cast<std::size_t>(stored), chair.empty() ? 0 : chair.back());
            more.push_back({"chair", std::move(chair)});
        }
        if (!session.WriteCsv(*out, more)) return Fail("cannot write " + *out);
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
