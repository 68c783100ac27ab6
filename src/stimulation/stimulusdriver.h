#pragma once
// Drives a stimulator through one kind of stimulus field by field, as the examinations do, and
// keeps every call it made: for recordings without an examination (zelmora-cli, tests).

#include "stimulation/device.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::stimulation {

enum class StimulusKind { Calib, Saccade, Pursuit, Chair };

std::optional<StimulusKind> ParseStimulusKind(
    std::string_view name);  // calib|saccade|pursuit|chair
const char* StimulusName(StimulusKind kind);

struct StimulusOptions {
    float period = 2.0f;      // s: calibration and pursuit cycle; saccade step length is half
    float amplitude = 20.0f;  // deg between the two extreme positions
    int movement = kSine;     // pursuit
    bool vertical = false;
    int rate = 50;  // samples per second
};

struct StimulusCall {
    int frame = 0;
    int sample = 0;
    Entry entry = Entry::initdevice;
    std::vector<std::int32_t> args;
    std::int32_t result = 0;
};

class StimulusDriver {
public:
    StimulusDriver(StimulatorDevice& device, StimulusKind kind, StimulusOptions options);

    // initdevice and the stimulus's init (fixationoff for the chair).
    void Start();
    // One field: the per-field call (calib, pursuit, readval), the saccade steps, readtop.
    void OnFrame(int frame, int sample);
    // The stimulus's finit, then finitdevice.
    void Stop();

    const std::vector<StimulusCall>& Calls() const { return m_calls; }
    // Samples at which readtop gave 1, and the chair readings of each field.
    const std::vector<int>& Tops() const { return m_tops; }
    const std::vector<std::int32_t>& ChairReadings() const { return m_chair; }

private:
    std::int32_t Call(Entry e, std::vector<std::int32_t> args, int frame = 0, int sample = 0,
                      bool keep = true);

    StimulatorDevice& m_device;
    StimulusKind m_kind;
    StimulusOptions m_options;
    std::vector<StimulusCall> m_calls;
    std::vector<int> m_tops;
    std::vector<std::int32_t> m_chair;
    int m_nextStep = 0;
    int m_frameTarget = -1;
};

}  // namespace zel::stimulation
