#pragma once
// What the pursuit adds to the examination life cycle: its defaults, its event list with the
// expected target, the stimulator's pursuit calls, and the measured period at the stop.

#include "examination/lifecycle.h"

namespace zel::pursuit {

class PursuitHooks : public examination::ExaminationHooks {
public:
    const examination::ExaminationTable& Table() const override;
    void ApplyDefaults(examination::TestDescriptor& d) const override;
    std::unique_ptr<examination::EventList> CreateEventList(
        examination::TestDescriptor& d, examination::EventHost& host) const override;
    // The curve from the header's factor and the device's top side; the live stimulus line
    // stays off until the first top.
    std::int32_t StartEventList(examination::EventList& list,
                                examination::TestDescriptor& d) const override;
    // initdevice (0, 0, 0, 0), initpursuit; finitpursuit (0, 0), finitdevice (0, 0).
    void StartDevice(stimulation::StimulatorDevice& device,
                     examination::TestDescriptor& d) const override;
    void StopDevice(stimulation::StimulatorDevice& device,
                    examination::TestDescriptor& d) const override;
    // Storing on, the live trace green, the list released.
    void Record(examination::Recording& recording, examination::EventList& list,
                examination::TestDescriptor& d) const override;
    void FinishRecording(examination::TestDescriptor& d,
                         examination::EventList& list) const override;
};

}  // namespace zel::pursuit
