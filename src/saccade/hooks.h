#pragma once
// What the saccade examination adds to the common life cycle: its defaults of [SACCADE], the
// event list that steps the target through the sequence, the stimulator's saccade start and
// end, the top watch from the record command on, and its files written even without samples.

#include "examination/lifecycle.h"
#include "saccade/eventlist.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zel::saccade {

// Section [SACCADE] of zelmora.cfg.
inline constexpr const char* kSection = "SACCADE";

// default_orient: "hor" 0, "ver" 1, nothing for another word.
std::optional<std::int32_t> ParseOrientation(std::string_view word);

// The defaults of [SACCADE] on a new test: orientation, and the sequence of default_sequence
// (critical error SAC.DEF.EMP.000 when it is missing; the name then stays "touf").
void ApplySaccadeDefaults(examination::SaccadeTest& d);

// The orientations the saccade device can show: cap_sac_orient_hor and cap_sac_orient_ver of
// its section in zeldevice.cfg (0 or missing: not offered).
struct OrientationCapabilities {
    bool horizontal = false, vertical = false;
};
OrientationCapabilities ReadOrientationCapabilities();

// The factor of the recorded signal: right horizontal, left horizontal, right vertical or
// left vertical, the first whose eye and axis bits are set.
float RecordedFactor(const examination::TestHeader& h);

// The stimulator's saccade entry on the device of the running recording.
class DeviceTargetDriver : public TargetDriver {
public:
    void Saccade(std::int32_t current, std::int32_t next) override;
    void ShowTarget(std::int32_t trackerUnits) override;
};

class SaccadeHooks : public examination::ExaminationHooks {
public:
    SaccadeHooks();
    const examination::ExaminationTable& Table() const override { return m_table; }
    void ApplyDefaults(examination::TestDescriptor& d) const override;
    std::unique_ptr<examination::EventList> CreateEventList(
        examination::TestDescriptor& d, examination::EventHost& host) const override;
    // Loads the sequence and resets the list; its first step is commanded once the
    // stimulator has started (StartDevice). The recording takes the whole buffer.
    std::int32_t StartEventList(examination::EventList& list,
                                examination::TestDescriptor& d) const override;
    // initdevice, initsaccade with the vertical flag (no fixationoff), then the first step.
    void StartDevice(stimulation::StimulatorDevice& device,
                     examination::TestDescriptor& d) const override;
    // finitsaccade(0, 0), finitdevice(0, 0).
    void StopDevice(stimulation::StimulatorDevice& device,
                    examination::TestDescriptor& d) const override;
    // Storing on, and every top from now on is a target jump.
    void Record(examination::Recording& recording, examination::EventList& list,
                examination::TestDescriptor& d) const override;
    bool FilesWithoutSamples() const override { return true; }

    // The sequence file the event lists read (zelsaccade.cfg of the configuration directory).
    void SetSequenceFile(std::string path) { m_file = std::move(path); }

private:
    const examination::ExaminationTable& m_table;
    std::string m_file;
    mutable DeviceTargetDriver m_driver;
    // The list of the one saccade recording, between its creation and the stimulator's start.
    mutable SaccadeEventList* m_list = nullptr;
};

}  // namespace zel::saccade
