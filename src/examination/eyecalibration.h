#pragma once
// The eye calibration: a target moved between two positions a known angle apart by a
// calibration device, the recording of one eye and axis through the life cycle's Recording,
// the levels of its plateaus (stimulation/calibresolution.h) and the save of the .CAB test.
// The windows are in ui/eyecalibrationwindows.h; zelmora-cli records the same run headless.

#include "examination/lifecycle.h"
#include "stimulation/calibresolution.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zel::examination {

inline constexpr int kCalibrationDeviceCount = 4;
inline constexpr std::int32_t kCalibrationSamples = 500;  // 10 s at 50 per second
inline constexpr int kCalibrationToolBarBitmap = 120;
inline constexpr int kResolutionToolBarBitmap = 121;
inline constexpr std::uint32_t kTypeNormal = 2;
inline constexpr std::uint32_t kTypeByCentre = 3;

// A calibration device of [CALIBRATION], 1 to 4.
struct CalibrationDeviceSettings {
    std::string title;        // device_title_i, "off" when missing
    std::string driver;       // device_drv_i, "VIRTUAL"
    float amplitude = 30.0f;  // def_amp_i, degrees
    float period = 2.0f;      // def_per_i, seconds: 2, 2, 20, 2
};
CalibrationDeviceSettings ReadCalibrationDevice(int device);

// What zeldevice.cfg says the device's plug-in offers in DLGCALIBPARAM.
struct CalibrationCapabilities {
    std::string period[3];     // cap_cab_per_1..3 ("" or "0": none)
    std::string amplitude[3];  // cap_cab_amp_1..3
    bool customPeriod = false, customAmplitude = false;
    bool typeNormal = false, typeByCentre = false;
    bool horizontal = false, vertical = false;  // read, no visible effect
};
CalibrationCapabilities ReadCalibrationCapabilities(const std::string& driver);
// The text of choice k (0 to 2) as the button reads it again: the key, or its default
// ("1.0", "2.0", "4.0"; "20.0", "30.0", "40.0").
std::string CapabilityPeriodText(const std::string& driver, int k);
std::string CapabilityAmplitudeText(const std::string& driver, int k);

// A new calibration from the menus: eye, axis and mounting; the chosen device's period and
// amplitude; type "Normal".
std::unique_ptr<CalibrationTest> NewCalibration(const MenuSelection& menu,
                                                const TestLocation& where);
// Chooses device 1 to 4 and takes its default period and amplitude.
void ChooseCalibrationDevice(CalibrationTest& c, int device);

// One calibration from its recording window to its save or discard. One at a time.
class EyeCalibrationRun {
public:
    explicit EyeCalibrationRun(std::unique_ptr<CalibrationTest> c);
    ~EyeCalibrationRun();
    EyeCalibrationRun(const EyeCalibrationRun&) = delete;
    EyeCalibrationRun& operator=(const EyeCalibrationRun&) = delete;

    // Tool bar, plug-in, thread, initdevice and initcalib, the acquisition of 500 samples. A
    // device outside 1 to 4 is reported (8, 48, "CAB.ITS.LOC.000") and nothing starts.
    bool Start(LifecycleHost& host);
    // Storing on, the live trace green.
    void Record();
    // The recording ends: finitcalib, finitdevice. True when samples were stored: the block
    // then holds the video settings' save time and box and the resolution follows (smoothed
    // signal, levels).
    bool Stop(LifecycleHost& host);
    bool Started() const { return m_started; }
    bool Stopped() const { return m_stopped; }

    // The resolution: the calibrated axis smoothed, its logical height and levels.
    const std::vector<std::int16_t>& Signal() const { return m_signal; }
    int Span() const;
    const stimulation::CalibrationLevels& Levels() const { return m_levels; }
    // The operator's levels (dragged lines).
    void SetLevels(int level1, int level2);

    // Amplitude and centre from the levels, then the save: suffix, trace (the smoothed axis),
    // header and block.
    TestFileStatus Accept(std::uint32_t now);
    TestFileStatus Accept();

    CalibrationTest& Test() { return *m_test; }
    Recording& TheRecording() { return m_recording; }

private:
    std::unique_ptr<CalibrationTest> m_test;
    std::unique_ptr<stimulation::StimulatorDevice> m_device;
    Recording m_recording;
    bool m_started = false;
    bool m_stopped = false;
    std::vector<std::int16_t> m_horizontal, m_vertical, m_signal;
    stimulation::CalibrationLevels m_levels;
};

}  // namespace zel::examination
