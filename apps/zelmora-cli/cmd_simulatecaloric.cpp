// simulate caloric: one irrigation of the virtual patient recorded headless through the
// examination life cycle and the caloric hooks, exactly as the workstation records it, at fast
// pacing, and saved under the patient. An eye calibration of the test's eye and axis is made
// first (the virtual patient follows the calibration target) when the patient has none.
#include "common_options.h"
#include "storedtest.h"

#include "caloric/defaults.h"
#include "caloric/hooks.h"
#include "caloric/sequence.h"
#include "core/commandids.h"
#include "core/config.h"
#include "examination/eyecalibration.h"
#include "examination/lifecycle.h"
#include "platform/sync.h"
#include "sim/control.h"
#include "sim/lab.h"
#include "sim/patient.h"
#include "sim/simulatedsource.h"
#include "stimulation/digitalline.h"
#include "video/acquisition.h"
#include "video/grabber.h"
#include "video/session.h"
#include "video/sources.h"
#include "video/videosettings.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace zel::cli {
namespace {

namespace ex = zel::examination;

// The video settings of every eye are the virtual camera's box, saved at one fixed time, so
// that a calibration made by an earlier run is found again.
constexpr std::uint32_t kVideoSaveTime = 1;

class CliHost : public ex::LifecycleHost, public video::HeadlessHost {
public:
    explicit CliHost(ex::TestLocation where)
        : HeadlessHost(Settings(),
                       [](bool on) {
                           stimulation::WriteSpotLamp(core::ConfigPath(core::kMainConfigFile), on);
                       }),
          m_where(std::move(where)) {}
    video::AcquisitionHost& Acquisition() override { return *this; }
    // The patient's video settings as the workstation reads them (simulate calibration saves
    // them); without a file, the virtual camera's box.
    bool LoadVideoSettings(video::VideoSettings& s) override {
        if (video::LoadVideoSettingsFile(
                s, video::VideoSettingsPath(m_where.directory, m_where.unique, s.eye, s.system)))
            return true;
        return HeadlessHost::LoadVideoSettings(s);
    }
    // A missing calibration is made here rather than asked for.
    bool AskYesNo(const std::string&) override { return false; }
    void PostCommand(std::uint32_t command) override {
        std::lock_guard lock(m_mutex);
        m_commands.push_back(command);
        m_cv.notify_all();
    }
    // The first command posted after `from` posted ones, waiting at most `seconds`.
    std::optional<std::uint32_t> WaitCommand(std::size_t from, int seconds) {
        std::unique_lock lock(m_mutex);
        if (!m_cv.wait_for(lock, std::chrono::seconds(seconds),
                           [&] { return m_commands.size() > from; }))
            return std::nullopt;
        return m_commands[from];
    }
    std::size_t Posted() {
        std::lock_guard lock(m_mutex);
        return m_commands.size();
    }

private:
    static video::VideoSettings Settings() {
        video::VideoSettings s;
        sim::SetSimulatedEyeBox(s);
        s.saved = kVideoSaveTime;
        return s;
    }
    ex::TestLocation m_where;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::uint32_t> m_commands;
};

struct Irrigation {
    const char* word;
    std::uint32_t value;
};
constexpr Irrigation kIrrigations[] = {
    {"RW", ex::kRightWarm}, {"RC", ex::kRightCold}, {"LW", ex::kLeftWarm}, {"LC", ex::kLeftCold}};

// The eye calibration of one eye and axis, recorded and accepted with its own levels.
int Calibrate(CliHost& host, const ex::TestLocation& where, std::uint32_t eye, std::uint32_t axis,
              std::uint32_t system, int device) {
    ex::EyeCalibrationRun run(
        ex::NewCalibration(ex::MenuSelection{eye, axis, system, device}, where));
    const std::size_t before = host.Posted();
    if (!run.Start(host)) return Fail("the eye calibration did not start");
    run.Record();
    const auto stop = host.WaitCommand(before, 120);
    if (!run.Stop(host) || !stop) return Fail("the eye calibration stored no sample");
    return TestFileFail(run.Accept(), "eye calibration");
}

int SimulateCaloric(const Args& args) {
    ex::TestLocation where;
    if (int rc = PatientOption(args, where)) return rc;
    const std::string word = ChoiceOption(args, "irrigation", {"RW", "RC", "LW", "LC"}, "");
    if (word.empty()) return Fail("--irrigation is missing (RW, RC, LW or LC)", {}, kExitUsage);
    std::uint32_t irrigation = 0;
    for (const Irrigation& i : kIrrigations)
        if (word == i.word) irrigation = i.value;

    sim::PatientParameters patient;
    if (auto file = args.Get("virtual-patient")) {
        std::string error;
        auto p = sim::LoadPatientFile(*file, &error);
        if (!p) return Fail("--virtual-patient " + *file + ": " + error, {}, kExitUsage);
        patient = *p;
    }

    caloric::CaloricHooks hooks;  // no loudspeaker here
    std::unique_ptr<ex::TestDescriptor> d = ex::NewTest(hooks, ex::MenuSelection{}, where);
    auto& test = static_cast<ex::CaloricTest&>(*d);
    test.block.irrigation = irrigation;
    if (auto t = caloric::DefaultTemperature(irrigation)) test.block.temperature = *t;
    if (auto name = args.Get("sequence")) {
        const std::vector<std::string> names = caloric::SequenceNames();
        if (std::find(names.begin(), names.end(), *name) == names.end())
            return Fail("--sequence " + *name + " is not in [LIST] of " + caloric::SequencesPath(),
                        {}, kExitUsage);
        if (name->size() >= sizeof test.block.sequence)
            return Fail("--sequence " + *name + " is longer than 27 characters", {}, kExitUsage);
        ex::SetFieldText(test.block.sequence, sizeof test.block.sequence, *name);
    }
    hooks.prepareIrrigator = [](const ex::CaloricBlock& b) {
        const bool left = b.irrigation == ex::kLeftWarm || b.irrigation == ex::kLeftCold;
        sim::Control().SetIrrigator(left ? sim::Ear::Left : sim::Ear::Right,
                                    static_cast<float>(b.temperature));
    };

    sim::Lab().Reset();
    sim::Control().Reset();
    sim::SeatPatient(patient);
    StartVirtualCamera();
    struct Boards {
        ~Boards() { StopVirtualCamera(); }
    } boards;

    CliHost host(where);
    if (ex::CheckVideoSettings(*d, host) != 0) return Fail("no video settings for the test's eye");
    bool calibrated = false;
    for (;;) {
        const int found = ex::FindCalibrations(*d, host);
        if (found == 8) break;
        if (calibrated) return Fail("the eye calibration just made is not found");
        const ex::MenuSelection wanted = ex::CurrentMenuSelection();
        if (int rc = Calibrate(host, where, wanted.eyes, wanted.axes, d->header.systemType,
                               d->calibrationDevice))
            return rc;
        calibrated = true;
        sim::Lab().Reset();
        sim::Control().Reset();
        sim::SeatPatient(patient);
    }

    const auto started = std::chrono::steady_clock::now();
    ex::ExaminationRun run(hooks, std::move(d));
    const std::size_t before = host.Posted();
    run.Start(host);
    // The operator presses record once the live trace runs: the pause is then stored whole.
    if (auto field = platform::CreateNamedEvent("ONEMOREFRAME"))
        for (int k = 0; k < 200 && video::Stream().frameCounter.load() < 2; ++k) field->Wait(50);
    run.Record();
    const auto stop = host.WaitCommand(before, 600);
    const ex::TestFileStatus st = run.StopAndSave(host);
    if (!stop) return Fail("the recording did not reach the end of its sequence");
    if (int rc = TestFileFail(st, "caloric test")) return rc;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!run.Saved()) return Fail("the recording stored no sample: nothing was saved");
    const ex::TestDescriptor& saved = run.Descriptor();
    const std::string description = ex::OpenListLine(saved);
    JsonObject()
        .Add("patient", where.unique)
        .Add("irrigation", word)
        .Add("suffix", std::string(1, saved.header.SuffixChar()))
        .Add("samples", static_cast<long long>(saved.header.sampleCount))
        .Add("sequence", ex::FieldText(static_cast<const ex::CaloricTest&>(saved).block.sequence,
                                       sizeof test.block.sequence))
        .Add("virtual_patient", patient.name)
        .Add("calibrated", calibrated)
        .Add("description", description)
        .Add("seconds", seconds)
        .Print();
    return 0;
}

}  // namespace

int SimulateCaloricCommand(const Args& args) {
    return SimulateCaloric(args);
}

}  // namespace zel::cli
