// simulate pursuit: a pursuit test of the virtual lab recorded through the examination's life
// cycle and saved under a patient (with an eye calibration first when the patient has none);
// analyse pursuit: the analysis of a stored pursuit test.
#include "common_options.h"
#include "storedtest.h"

#include "core/commandids.h"
#include "core/config.h"
#include "examination/eyecalibration.h"
#include "examination/lifecycle.h"
#include "examination/testfiles.h"
#include "pursuit/analysis.h"
#include "pursuit/hooks.h"
#include "pursuit/protocol.h"
#include "sim/control.h"
#include "sim/lab.h"
#include "sim/patient.h"
#include "sim/simulatedsource.h"
#include "stimulation/digitalline.h"
#include "video/acquisition.h"
#include "video/grabber.h"
#include "video/session.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace {

using zel::cli::Args;
using zel::cli::Fail;
using zel::cli::JsonObject;
namespace ex = zel::examination;
namespace sim = zel::sim;
namespace video = zel::video;

// The virtual camera's box for every eye; prompts declined (the command calibrates itself);
// the stop the acquisition posts at its limit is counted.
class CliHost : public ex::LifecycleHost, public video::HeadlessHost {
public:
    explicit CliHost(const video::VideoSettings& s)
        : HeadlessHost(s, [](bool on) {
              zel::stimulation::WriteSpotLamp(zel::core::ConfigPath(zel::core::kMainConfigFile),
                                              on);
          }) {}
    video::AcquisitionHost& Acquisition() override { return *this; }
    bool AskYesNo(const std::string&) override { return false; }
    void PostCommand(std::uint32_t command) override { HeadlessHost::PostCommand(command); }
    // Waits for the stop posted at the sample limit.
    bool WaitStop(int samples) const {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::seconds(samples / 10 + 60);
        while (Posted() == 0) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
};

// The recording stops at the asked sample count instead of the whole buffer.
class LimitedPursuit : public zel::pursuit::PursuitHooks {
public:
    explicit LimitedPursuit(std::int32_t samples) : m_samples(samples) {}
    std::int32_t StartEventList(ex::EventList& list, ex::TestDescriptor& d) const override {
        PursuitHooks::StartEventList(list, d);
        return m_samples;
    }
    void FinishRecording(ex::TestDescriptor& d, ex::EventList& list) const override {
        PursuitHooks::FinishRecording(d, list);
        for (const ex::EventRecord& e : list.Events()) m_tops.push_back(e.position);
    }
    const std::vector<std::int32_t>& Tops() const { return m_tops; }

private:
    std::int32_t m_samples;
    mutable std::vector<std::int32_t> m_tops;
};

int Calibrate(const ex::TestLocation& where, const ex::MenuSelection& menu,
              const video::VideoSettings& settings, std::string& suffix) {
    CliHost host(settings);
    ex::EyeCalibrationRun run(ex::NewCalibration(menu, where));
    if (!run.Start(host)) return Fail("the eye calibration could not start");
    run.Record();
    const bool full = host.WaitStop(ex::kCalibrationSamples);
    if (!run.Stop(host) || !full) return Fail("the eye calibration recorded nothing");
    const ex::TestFileStatus st = run.Accept();
    if (st != ex::TestFileStatus::Ok) return zel::cli::TestFileFail(st, "the calibration");
    suffix = std::string(1, run.Test().header.SuffixChar());
    return 0;
}

int SimulatePursuitRun(const Args& args) {
    ex::TestLocation where;
    if (int rc = zel::cli::PatientOption(args, where)) return rc;
    using zel::cli::NumberOption;
    const double seconds = NumberOption(args, "seconds", 1.0, 3600.0, 30.0);
    const auto samples = static_cast<std::int32_t>(std::lround(seconds * 50));
    const std::string eyeName = zel::cli::ChoiceOption(args, "eye", {"right", "left"}, "right");
    const std::uint32_t eye = eyeName == "left" ? ex::kLeftEye : ex::kRightEye;
    const bool vertical = args.Has("vertical");
    const std::uint32_t axis = vertical ? ex::kVertical : ex::kHorizontal;

    sim::PatientParameters patient;
    if (auto file = args.Get("virtual-patient")) {
        std::string error;
        auto p = sim::LoadPatientFile(*file, &error);
        if (!p) return Fail("--virtual-patient " + *file + ": " + error, {}, zel::cli::kExitUsage);
        patient = *p;
    }
    if (args.Has("pursuit-gain")) patient.pursuitGain = NumberOption(args, "pursuit-gain", 0, 2, 0);

    const LimitedPursuit hooks(samples);
    const ex::MenuSelection menu{eye, axis, ex::kGoggles, 1};
    auto d = ex::NewTest(hooks, menu, where);
    d->header.signalFlags = eye | axis;
    d->header.systemType = ex::kGoggles;
    auto& block = static_cast<ex::PursuitTest&>(*d).block;
    // Hundredths travel to the stimulator: the ranges keep them far inside 32 bits.
    block.amplitude =
        static_cast<float>(NumberOption(args, "amplitude", 0.01, 180.0, block.amplitude));
    block.period = static_cast<float>(NumberOption(args, "period", 0.1, 3600.0, block.period));
    block.measuredPeriod = block.period;
    if (args.Has("movement")) {
        const std::string m = zel::cli::ChoiceOption(args, "movement", {"sin", "lin", "saw"}, "");
        block.movement = m == "lin" ? ex::kLinear : m == "saw" ? ex::kSawtooth : ex::kSine;
    }
    if (vertical) block.orientation = ex::kOrientVertical;

    sim::Lab().Reset();
    sim::Control().Reset();
    sim::SeatPatient(patient);
    // Fast pacing films as fast as the machine goes; on a busy machine the recording thread
    // may then sleep through a whole cycle and miss its top: realtime keeps 50 fields a second.
    const bool fast =
        zel::cli::ChoiceOption(args, "pacing", {"fast", "realtime"}, "fast") == "fast";
    video::SetFrameSourceFactory([fast](int board) -> std::unique_ptr<video::FrameSource> {
        if (board != 0) return nullptr;
        return std::make_unique<sim::SimulatedSource>(sim::ConfiguredCameraParams(), fast);
    });
    video::StartGrabberBoards();
    struct Boards {
        ~Boards() {
            video::StopGrabberBoards();
            video::SetFrameSourceFactory({});
        }
    } boards;
    video::VideoSettings settings;
    sim::SetSimulatedEyeBox(settings);

    std::string calibration;
    if (!ex::FindCalibration(where, ex::kGoggles, eye, axis, settings.saved)) {
        if (int rc = Calibrate(where, menu, settings, calibration)) return rc;
    }
    CliHost host(settings);
    if (ex::FindCalibrations(*d, host) != 8) return Fail("no eye calibration for the test");
    ex::ExaminationRun run(hooks, std::move(d));
    run.Start(host);
    run.Record();
    const bool full = host.WaitStop(samples);
    const ex::TestFileStatus st = run.StopAndSave(host);
    if (!full) return Fail("the acquisition did not reach its sample limit");
    if (st != ex::TestFileStatus::Ok) return zel::cli::TestFileFail(st, "the pursuit test");
    if (!run.Saved()) return Fail("nothing was recorded");
    const auto& saved = static_cast<const ex::PursuitTest&>(run.Descriptor());
    JsonObject o;
    o.Add("suffix", std::string(1, saved.header.SuffixChar()))
        .Add("samples", static_cast<long long>(saved.header.sampleCount));
    if (!calibration.empty()) o.Add("calibration", calibration);
    o.Add("factor", static_cast<double>(zel::pursuit::RecordedFactor(saved.header)))
        .Add("amplitude", static_cast<double>(saved.block.amplitude))
        .Add("period", static_cast<double>(saved.block.period))
        .Add("measuredPeriod", static_cast<double>(saved.block.measuredPeriod))
        .Add("firstTop", static_cast<long long>(saved.block.firstTop))
        .AddRaw("tops", zel::cli::JsonIntArray(hooks.Tops()))
        .Add("movement", static_cast<long long>(saved.block.movement))
        .Add("topSide", static_cast<long long>(saved.block.topSide))
        .Add("patient", patient.name)
        .Add("pursuitGain", patient.pursuitGain)
        .Print();
    return 0;
}

int AnalysePursuitTest(const Args& args) {
    ex::TestLocation where;
    if (int rc = zel::cli::PatientOption(args, where)) return rc;
    const std::string suffix = args.Get("suffix", "");
    if (suffix.size() != 1 || ex::SuffixIndex(suffix[0]) < 0)
        return Fail("--suffix wants one character 0 to 9 or A to Z", {}, zel::cli::kExitUsage);
    const double g =
        zel::cli::NumberOption(args, "gain-factor", 0.01, 100.0, zel::pursuit::kDefaultGainFactor);
    ex::PursuitTest test(where);
    const ex::TestFileStatus st = ex::FindTestBySuffix(test, suffix[0]);
    if (st != ex::TestFileStatus::Ok) return zel::cli::TestFileFail(st, "pur test " + suffix);
    ex::Signal signal{};
    if (int rc = zel::cli::SignalOption(args, test.header, signal)) return rc;
    zel::pursuit::PursuitAnalysis a;
    a.gainFactor = static_cast<float>(g);
    if (!zel::pursuit::OpenPursuitAnalysis(test, signal, a))
        return Fail("cannot read the trace of pur test " + suffix);
    const auto& r = a.results;
    auto f = [](float v) { return static_cast<double>(v); };
    JsonObject ours;
    ours.Add("left", f(a.desaccaded.positive))
        .Add("right", f(a.desaccaded.negative))
        .Add("leftSamples", a.desaccaded.positiveCount)
        .Add("rightSamples", a.desaccaded.negativeCount)
        .Add("saccadeSamples", a.desaccaded.saccadeSamples);
    JsonObject()
        .Add("suffix", suffix)
        .Add("signal", zel::cli::SignalName(signal))
        .Add("movement", a.movementName)
        .Add("period", f(a.block.measuredPeriod))
        .Add("amplitude", f(a.block.amplitude))
        .Add("maxTargetVelocity", f(r.maxTargetVelocity))
        .Add("duration", f(zel::pursuit::RecordingDuration(a)))
        .Add("factor", f(a.factor))
        .Add("gainFactor", f(a.gainFactor))
        .Add("zones", a.zones.count)
        .Add("gainLeft", f(r.gainPositive))
        .Add("gainRight", f(r.gainNegative))
        .Add("meanVelocityLeft", f(r.meanPositive))
        .Add("meanVelocityRight", f(r.meanNegative))
        .Add("gainLeftSamples", r.gainPositiveCount)
        .Add("gainRightSamples", r.gainNegativeCount)
        .AddRaw("desaccadedGain", ours.Str())
        .Print();
    return 0;
}

}  // namespace

namespace zel::cli {
int SimulatePursuit(const Args& args) {
    return SimulatePursuitRun(args);
}
int AnalysePursuit(const Args& args) {
    return AnalysePursuitTest(args);
}
}  // namespace zel::cli
