#pragma once
// A saccade test recorded on the virtual lab without windows, through the examination's life
// cycle: the VIRTUAL stimulator steps the target through a sequence, the seated virtual patient
// follows it, the virtual camera films the eye at fast pacing, and the test is saved under the
// patient with its trace, jumps and zones, as the workstation saves it.

#include "examination/testfiles.h"
#include "sim/patient.h"

#include <cstdint>
#include <string>

namespace zel::saccade {

// The virtual camera's factor: eighths of a pixel, 6 pixels a degree.
inline constexpr float kVirtualCameraFactor = 1.0f / 48.0f;

struct VirtualSaccadeOptions {
    examination::TestLocation where;
    sim::PatientParameters patient;
    std::string sequence;      // a section of the sequence file
    std::string sequenceFile;  // empty: zelsaccade.cfg of the configuration directory
    std::int32_t samples = 1500;
    std::int32_t settleFrames = 50;  // the live phase before the record command
    bool vertical = false;
    float factor = kVirtualCameraFactor;  // the header's factor of the recorded signal
};

struct VirtualSaccadeOutcome {
    examination::TestFileStatus status = examination::TestFileStatus::Ok;
    bool saved = false;
    bool reachedLimit = false;  // the acquisition stored its samples before the deadline
    char suffix = 0;
    std::int32_t samples = 0;
    std::int32_t jumps = 0;
    std::string error;
};

// Needs [SYSTEM] sizebufferinpoint above the samples, the stimulator of [SACCADE] device and its
// plug-in directory ([DEVICEDLL] dir) and the simulated camera on board 0 (it is set up here at
// fast pacing).
VirtualSaccadeOutcome RecordVirtualSaccades(const VirtualSaccadeOptions& o);

}  // namespace zel::saccade
