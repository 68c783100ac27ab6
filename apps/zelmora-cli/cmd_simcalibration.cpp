// simulate calibration: the video calibration of a patient's eye and system on the virtual
// camera, then an eye calibration of one axis on the virtual patient, recorded headless at fast
// pacing through the workstation's recording, its levels found and the .CAB test saved.
#include "common_options.h"
#include "storedtest.h"

#include "core/config.h"
#include "examination/eyecalibration.h"
#include "sim/camera.h"
#include "sim/control.h"
#include "sim/lab.h"
#include "sim/patient.h"
#include "sim/simulatedsource.h"
#include "stimulation/device.h"
#include "stimulation/digitalline.h"
#include "video/acquisition.h"
#include "video/autoadjust.h"
#include "video/grabber.h"
#include "video/sources.h"
#include "video/videosettings.h"

#include <chrono>
#include <ctime>
#include <vector>

namespace zel::cli {

namespace {

namespace ex = examination;

constexpr const char* kUsage =
    "simulate calibration --db PATH --patient U --eye right|left --axis h|v "
    "[--system goggles|helmet|freefield] [--virtual-patient FILE]";

// The patient's video settings files, the spot lamp on its configured line; nothing asks.
class CliCalibrationHost : public ex::LifecycleHost, public video::AcquisitionHost {
public:
    explicit CliCalibrationHost(ex::TestLocation where) : m_where(std::move(where)) {}
    video::AcquisitionHost& Acquisition() override { return *this; }
    bool AskYesNo(const std::string&) override { return false; }
    bool LoadVideoSettings(video::VideoSettings& s) override {
        return video::LoadVideoSettingsFile(
            s, video::VideoSettingsPath(m_where.directory, m_where.unique, s.eye, s.system));
    }
    void SwitchSpotLamp(bool on) override {
        stimulation::WriteSpotLamp(core::ConfigPath(core::kMainConfigFile), on);
    }
    void PostCommand(std::uint32_t) override {}

private:
    ex::TestLocation m_where;
};

// The video calibration's automatic tools on the virtual camera's picture: the box search with
// its threshold and diameter, the box checked as a save checks it, then saved as the patient's
// settings of that eye and system. Empty text when all went well, else what failed.
std::string CalibrateVideo(const ex::TestLocation& where, std::uint32_t eye, std::uint32_t system,
                           video::VideoSettings& s) {
    s = ex::VideoSettingsRecord(eye, system);
    video::ResetVideoSettings(s);
    sim::VirtualCamera camera(sim::ConfiguredCameraParams());
    std::vector<std::uint8_t> image(video::kCalibrationFrameSize);
    camera.RenderFrame(0, image.data());
    const std::vector<std::uint8_t> frame = video::CalibrationFrameFromImage(
        image.data(), video::kCalibrationWidth, video::kCalibrationLines);
    const video::SearchOutcome found = video::SearchBox(frame.data(), s, 1000);
    if (!found.converged) return "the box search found no pupil in the virtual camera's picture";
    if (video::CheckBox(s) != video::BoxCheck::Ok) return "the box found cannot be saved";
    if (!video::SaveVideoSettingsFile(
            s, video::VideoSettingsPath(where.directory, where.unique, eye, system)))
        return "cannot write the video settings of " + where.unique;
    return {};
}

}  // namespace

int SimulateCalibration(const Args& args) {
    if (!args.Has("eye") || !args.Has("axis"))
        return Fail(std::string("usage: ") + kUsage, {}, kExitUsage);
    const std::uint32_t eye = ChoiceOption(args, "eye", {"right", "left"}, "right") == "left"
                                  ? ex::kLeftEye
                                  : ex::kRightEye;
    const std::uint32_t axis =
        ChoiceOption(args, "axis", {"h", "v"}, "h") == "v" ? ex::kVertical : ex::kHorizontal;
    const std::string systemName =
        ChoiceOption(args, "system", {"goggles", "helmet", "freefield"}, "goggles");
    const std::uint32_t system = systemName == "helmet"      ? ex::kHelmet
                                 : systemName == "freefield" ? ex::kFreeField
                                                             : ex::kGoggles;
    ex::TestLocation where;
    if (int rc = PatientOption(args, where)) return rc;

    sim::PatientParameters patient;
    if (auto file = args.Get("virtual-patient")) {
        std::string error;
        auto p = sim::LoadPatientFile(*file, &error);
        if (!p) return Fail("--virtual-patient " + *file + ": " + error, {}, kExitUsage);
        patient = *p;
    }

    auto c = ex::NewCalibration(ex::MenuSelection{eye, axis, system, 1}, where);
    const std::string driver = ex::ReadCalibrationDevice(c->device).driver;
    {
        // Without its plug-in the target would not move: nothing to calibrate on.
        auto probe = stimulation::CreateStimulatorDevice(driver);
        const bool loaded = probe->Loaded();
        stimulation::DestroyStimulatorDevice(std::move(probe));
        if (!loaded)
            return Fail("cannot load the calibration device " + driver + " from " +
                            stimulation::DeviceDirectory(),
                        "SYS.STM.DLL.000");
    }

    // The patient looks straight ahead at the target's centre while the video is calibrated.
    sim::Lab().Reset();
    sim::Control().Reset();
    sim::SeatPatient(patient);
    video::VideoSettings settings;
    if (const std::string error = CalibrateVideo(where, eye, system, settings); !error.empty())
        return Fail(error);
    // Fast pacing whatever the configuration says: the virtual camera on board 0.
    video::SetFrameSourceFactory([](int board) -> std::unique_ptr<video::FrameSource> {
        if (board != 0) return nullptr;
        return std::make_unique<sim::SimulatedSource>(sim::ConfiguredCameraParams(), true);
    });
    video::StartGrabberBoards();

    CliCalibrationHost host(where);
    ex::EyeCalibrationRun run(std::move(c));
    bool full = false, stored = false;
    if (run.Start(host)) {
        run.Record();
        full = run.TheRecording().WaitSamples(std::chrono::steady_clock::now() +
                                              std::chrono::minutes(5));
        stored = run.Stop(host);
    }
    video::StopGrabberBoards();
    video::SetFrameSourceFactory({});
    if (!full || !stored) {
        video::FreeSampleArrays();
        return Fail("the calibration recording did not reach its 500 samples");
    }
    const stimulation::CalibrationLevels& levels = run.Levels();
    if (!levels.fromJumps) {
        video::FreeSampleArrays();
        return Fail("fewer than three usable target jumps: " + std::to_string(levels.jumps) +
                    "; nothing saved");
    }
    const ex::TestFileStatus st = run.Accept(static_cast<std::uint32_t>(std::time(nullptr)));
    if (st != ex::TestFileStatus::Ok) return TestFileFail(st, "the calibration test");
    const ex::CalibrationTest& t = run.Test();
    JsonObject()
        .Add("patient", where.unique)
        .Add("suffix", std::string(1, t.header.SuffixChar()))
        .Add("eye", eye == ex::kLeftEye ? "left" : "right")
        .Add("axis", axis == ex::kVertical ? "v" : "h")
        .Add("system", systemName)
        .AddRaw("box", JsonIntArray({settings.boxLeft, settings.boxTop, settings.boxRight,
                                     settings.boxBottom}))
        .Add("threshold", settings.threshold)
        .Add("diameter", settings.diameter)
        .Add("video_saved", static_cast<long long>(settings.saved))
        .Add("samples", static_cast<long long>(t.header.sampleCount))
        .Add("jumps", levels.jumps)
        .Add("level1", t.level1)
        .Add("level2", t.level2)
        .Add("amplitude_units", t.block.amplitudeUnits)
        .Add("centre", t.block.centreLevel)
        .Add("amplitude", static_cast<double>(t.block.amplitude))
        .Add("factor", static_cast<double>(t.Factor()))
        .Print();
    return 0;
}

}  // namespace zel::cli
