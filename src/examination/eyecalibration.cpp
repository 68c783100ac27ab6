#include "examination/eyecalibration.h"

#include "core/commandids.h"
#include "core/config.h"
#include "core/errors.h"
#include "stimulation/device.h"
#include "video/acquisition.h"
#include "video/videosettings.h"

#include <ctime>

namespace zel::examination {

namespace {

std::string MainConfig() {
    return core::ConfigPath(core::kMainConfigFile);
}

// "%f" of a text key, the default when the key is missing or holds no number.
float ReadNumberText(std::string_view section, const std::string& key, float def) {
    const std::string text = core::ReadStringKey(section, key, "", 39, MainConfig());
    float v = def;
    if (text.empty() || !core::ScanFloat(text, v)) return def;
    return v;
}

constexpr float kDefaultPeriods[kCalibrationDeviceCount] = {2.0f, 2.0f, 20.0f, 2.0f};
constexpr const char* kPeriodDefaults[3] = {"1.0", "2.0", "4.0"};
constexpr const char* kAmplitudeDefaults[3] = {"20.0", "30.0", "40.0"};

}  // namespace

CalibrationDeviceSettings ReadCalibrationDevice(int device) {
    CalibrationDeviceSettings s;
    if (device < 1 || device > kCalibrationDeviceCount) return s;
    const std::string i = std::to_string(device - 1);
    s.title = core::ReadStringKey("CALIBRATION", "device_title_" + i, "off", 39, MainConfig());
    s.driver = core::ReadStringKey("CALIBRATION", "device_drv_" + i, "VIRTUAL", 19, MainConfig());
    s.amplitude = ReadNumberText("CALIBRATION", "def_amp_" + i, 30.0f);
    s.period = ReadNumberText("CALIBRATION", "def_per_" + i, kDefaultPeriods[device - 1]);
    return s;
}

CalibrationCapabilities ReadCalibrationCapabilities(const std::string& driver) {
    CalibrationCapabilities c;
    for (int k = 0; k < 3; ++k) {
        const std::string n = std::to_string(k + 1);
        c.period[k] = stimulation::ReadCapabilityText(driver, "cap_cab_per_" + n, "");
        c.amplitude[k] = stimulation::ReadCapabilityText(driver, "cap_cab_amp_" + n, "");
    }
    c.customPeriod = stimulation::ReadCapability(driver, "cap_cab_per_cust") != 0;
    c.customAmplitude = stimulation::ReadCapability(driver, "cap_cab_amp_cust") != 0;
    c.typeNormal = stimulation::ReadCapability(driver, "cap_cab_type_bi") != 0;
    c.typeByCentre = stimulation::ReadCapability(driver, "cap_cab_type_tri") != 0;
    c.horizontal = stimulation::ReadCapability(driver, "cap_cab_orient_hor") != 0;
    c.vertical = stimulation::ReadCapability(driver, "cap_cab_orient_ver") != 0;
    return c;
}

std::string CapabilityPeriodText(const std::string& driver, int k) {
    return stimulation::ReadCapabilityText(driver, "cap_cab_per_" + std::to_string(k + 1),
                                           kPeriodDefaults[k]);
}

std::string CapabilityAmplitudeText(const std::string& driver, int k) {
    return stimulation::ReadCapabilityText(driver, "cap_cab_amp_" + std::to_string(k + 1),
                                           kAmplitudeDefaults[k]);
}

void ChooseCalibrationDevice(CalibrationTest& c, int device) {
    c.device = device;
    c.calibrationDevice = device;
    const CalibrationDeviceSettings s = ReadCalibrationDevice(device);
    c.block.period = s.period;
    c.block.amplitude = s.amplitude;
}

std::unique_ptr<CalibrationTest> NewCalibration(const MenuSelection& menu,
                                                const TestLocation& where) {
    auto c = std::make_unique<CalibrationTest>(where);
    const std::uint32_t eye = (menu.eyes & kRightEye) || !menu.eyes ? kRightEye : kLeftEye;
    const std::uint32_t axis = (menu.axes & kVertical) && !(menu.axes & kHorizontal)
                                   ? std::uint32_t{kVertical}
                                   : std::uint32_t{kHorizontal};
    c->header.signalFlags = eye | axis;
    c->header.systemType = menu.system.value_or(kGoggles);
    ChooseCalibrationDevice(*c, menu.device);
    c->block.calibrationType = kTypeNormal;
    return c;
}

// ---- The run ----

EyeCalibrationRun::EyeCalibrationRun(std::unique_ptr<CalibrationTest> c) : m_test(std::move(c)) {}

EyeCalibrationRun::~EyeCalibrationRun() {
    m_recording.Stop();
    if (m_device) {
        stimulation::CurrentDevice().store(nullptr);
        stimulation::DestroyStimulatorDevice(std::move(m_device));
    }
}

bool EyeCalibrationRun::Start(LifecycleHost& host) {
    if (m_started) return false;
    CalibrationTest& c = *m_test;
    if (c.device < 1 || c.device > kCalibrationDeviceCount) {
        core::ReportError(core::kCritical, 48, "CAB.ITS.LOC.000");
        return false;
    }
    m_started = true;
    host.HideInfoWindow();
    host.CreateToolBar(kCalibrationToolBarBitmap,
                       {0, core::kCmdCalibRecord, core::kCmdCalibStop, 0});
    m_device = stimulation::CreateStimulatorDevice(ReadCalibrationDevice(c.device).driver);
    stimulation::CurrentDevice().store(m_device.get());
    m_recording.SetDevice(m_device.get());
    stimulation::StimulatorDevice* device = m_device.get();
    m_recording.StartThread([device] { device->Call(stimulation::Entry::calib); },
                            {core::kCritical, "CAB.TPA.OMF.000", "CAB.TPA.OMF.001"});
    m_device->InitDevice();
    stimulation::InitCalib(*m_device, c.block.period, c.block.amplitude,
                           (c.header.signalFlags & kVertical) != 0);
    Recording::Config config;
    config.eyes = c.header.signalFlags & (kRightEye | kLeftEye);
    config.system = c.header.systemType;
    config.stopCommand = core::kCmdCalibStop;
    config.maxSamples = kCalibrationSamples;
    m_recording.StartAcquisition(host.Acquisition(), config);
    return true;
}

void EyeCalibrationRun::Record() {
    if (!m_started || m_stopped) return;
    m_recording.StartStoring();
    video::Stream().tracePen.store(video::kTracePenGreen);
}

bool EyeCalibrationRun::Stop(LifecycleHost& host) {
    if (!m_started || m_stopped) return false;
    m_stopped = true;
    m_recording.Stop();
    host.DestroyToolBar();
    m_device->Call(stimulation::Entry::finitcalib, 0, 0);
    m_device->FinitDevice();
    video::Stream().tracePen.store(video::kTracePenWhite);
    const std::int32_t n = m_recording.Stored();
    if (n > 0) {
        CalibrationTest& c = *m_test;
        m_horizontal = m_recording.Horizontal();
        m_vertical = m_recording.Vertical();
        video::VideoSettings v;
        v.eye = c.header.signalFlags & (kRightEye | kLeftEye);
        v.system = c.header.systemType;
        v.board = video::BoardFor(v.eye, v.system);
        v.input = video::InputFor(v.eye, v.system);
        host.Acquisition().LoadVideoSettings(v);
        c.block.videoSaveTime = v.saved;
        c.block.box[0] = v.boxLeft;
        c.block.box[1] = v.boxTop;
        c.block.box[2] = v.boxRight;
        c.block.box[3] = v.boxBottom;
        c.header.sampleCount = static_cast<std::uint32_t>(n);
        m_signal = (c.header.signalFlags & kHorizontal) ? m_horizontal : m_vertical;
        stimulation::SmoothCalibrationSignal(m_signal);
        m_levels = stimulation::FindCalibrationLevels(m_signal, Span());
        c.level1 = m_levels.level1;
        c.level2 = m_levels.level2;
    }
    m_recording.SetDevice(nullptr);
    stimulation::CurrentDevice().store(nullptr);
    stimulation::DestroyStimulatorDevice(std::move(m_device));
    return n > 0;
}

int EyeCalibrationRun::Span() const {
    const CalibrationBlock& b = m_test->block;
    const int extent =
        (m_test->header.signalFlags & kHorizontal) ? b.box[2] - b.box[0] : b.box[3] - b.box[1];
    return 8 * extent;
}

void EyeCalibrationRun::SetLevels(int level1, int level2) {
    m_test->level1 = level1;
    m_test->level2 = level2;
}

TestFileStatus EyeCalibrationRun::Accept(std::uint32_t now) {
    CalibrationTest& c = *m_test;
    if (!m_stopped || m_signal.empty()) return TestFileStatus::Ok;
    c.block.amplitudeUnits = stimulation::AmplitudeUnits(c.level1, c.level2);
    c.block.centreLevel = stimulation::CentreLevel(c.level1, c.level2);
    const bool horizontal = c.header.signalFlags & kHorizontal;
    TraceArrays arrays;
    arrays.firstH = horizontal ? m_signal.data() : m_horizontal.data();
    arrays.firstV = horizontal ? m_vertical.data() : m_signal.data();
    arrays.available = m_signal.size();
    const TestFileStatus st = SaveTest(c, arrays, {}, now);
    video::FreeSampleArrays();
    return st;
}

TestFileStatus EyeCalibrationRun::Accept() {
    return Accept(static_cast<std::uint32_t>(std::time(nullptr)));
}

}  // namespace zel::examination
