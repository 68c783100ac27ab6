#pragma once
// The caloric examination in the life cycle: its defaults, its sequence as the recording's
// event list, the first step on the record command, the finishing of a recording and its
// per-test files.

#include "caloric/sequencelist.h"
#include "examination/lifecycle.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace zel::platform {
class AudioPlayer;
}

namespace zel::caloric {

// The list of a recording, with what its steps do to the recording and the manual count typed
// after it.
class CaloricRecordingList;

class CaloricHooks : public examination::ExaminationHooks {
public:
    // prompts: the player of the sequence's prompts, or null for none. Not owned.
    explicit CaloricHooks(platform::AudioPlayer* prompts = nullptr) : m_prompts(prompts) {}

    const examination::ExaminationTable& Table() const override;
    void ApplyDefaults(examination::TestDescriptor& d) const override;
    std::unique_ptr<examination::EventList> CreateEventList(
        examination::TestDescriptor& d, examination::EventHost& host) const override;
    // Starts the list and loads the sequence: the samples it needs.
    std::int32_t StartEventList(examination::EventList& list,
                                examination::TestDescriptor& d) const override;
    std::string TraceTitleSuffix(const examination::TestDescriptor& d) const override;
    void StartDevice(stimulation::StimulatorDevice& device,
                     examination::TestDescriptor& d) const override;
    // The sequence's first step, which starts the storing.
    void Record(examination::Recording& recording, examination::EventList& list,
                examination::TestDescriptor& d) const override;
    // Note marks dropped, the manual count asked for, the leading pause cut from the stream.
    void FinishRecording(examination::TestDescriptor& d,
                         examination::EventList& list) const override;
    // The event file, the sequence's zones, the manual count, then [CALORIC] lastdone.
    bool WriteTestFiles(const examination::TestDescriptor& d,
                        const examination::EventList& list) const override;

    // "DLGMANUALCOUNT" when [CALORIC] askformanualnystcount is on: the number typed, -1 when
    // it is not one. Without it no count is asked.
    std::function<std::int32_t()> askManualCount;
    // The recording is about to start with the test's irrigation (the operator puts the
    // irrigator in that ear at that temperature; the virtual lab follows it).
    std::function<void(const examination::CaloricBlock&)> prepareIrrigator;

private:
    platform::AudioPlayer* m_prompts;
};

}  // namespace zel::caloric
