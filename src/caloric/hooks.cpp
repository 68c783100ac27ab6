#include "caloric/hooks.h"

#include "caloric/defaults.h"
#include "caloric/recording.h"
#include "stimulation/device.h"
#include "video/acquisition.h"

#include <algorithm>

namespace zel::caloric {
namespace {

// A step's storing goes through the recording, which also stores when the record command came
// before the acquisition's first field.
class RecordingActions : public CaloricStepActions {
public:
    explicit RecordingActions(examination::Recording* recording) : m_recording(recording) {}
    void SetTracePen(std::uint32_t rgb) override { AcquisitionStepActions().SetTracePen(rgb); }
    void StartStoring() override {
        if (m_recording)
            m_recording->StartStoring();
        else
            AcquisitionStepActions().StartStoring();
    }
    void IrrigationOn() override { AcquisitionStepActions().IrrigationOn(); }
    void IrrigationOff() override { AcquisitionStepActions().IrrigationOff(); }
    void FixationOn() override { AcquisitionStepActions().FixationOn(); }
    void FixationOff() override { AcquisitionStepActions().FixationOff(); }

private:
    examination::Recording* m_recording;
};

struct ActionsHolder {
    explicit ActionsHolder(examination::Recording* r) : actions(r) {}
    RecordingActions actions;
};

const examination::CaloricTest& Caloric(const examination::TestDescriptor& d) {
    return static_cast<const examination::CaloricTest&>(d);
}

std::string SequenceOf(const examination::TestDescriptor& d) {
    const examination::CaloricBlock& b = Caloric(d).block;
    return examination::FieldText(b.sequence, sizeof b.sequence);
}

}  // namespace

class CaloricRecordingList : private ActionsHolder, public CaloricSequenceList {
public:
    CaloricRecordingList(examination::EventHost& host, platform::AudioPlayer* prompts,
                         std::string sequence)
        : ActionsHolder(dynamic_cast<examination::Recording*>(&host)),
          CaloricSequenceList(&host, actions, prompts, std::move(sequence)),
          recording(dynamic_cast<examination::Recording*>(&host)) {}
    std::optional<std::int32_t> manualCount;
    examination::Recording* recording;  // null on another host
};

const examination::ExaminationTable& CaloricHooks::Table() const {
    return examination::TableOf(examination::TestType::Caloric);
}

void CaloricHooks::ApplyDefaults(examination::TestDescriptor& d) const {
    ApplyCaloricDefaults(static_cast<examination::CaloricTest&>(d));
}

std::unique_ptr<examination::EventList> CaloricHooks::CreateEventList(
    examination::TestDescriptor& d, examination::EventHost& host) const {
    return std::make_unique<CaloricRecordingList>(host, m_prompts, SequenceOf(d));
}

std::int32_t CaloricHooks::StartEventList(examination::EventList& list,
                                          examination::TestDescriptor&) const {
    list.Start();
    return list.Load();
}

std::string CaloricHooks::TraceTitleSuffix(const examination::TestDescriptor& d) const {
    return CaloricTraceTitle(Caloric(d).block);
}

void CaloricHooks::StartDevice(stimulation::StimulatorDevice& device,
                               examination::TestDescriptor& d) const {
    if (prepareIrrigator) prepareIrrigator(Caloric(d).block);
    ExaminationHooks::StartDevice(device, d);
}

void CaloricHooks::Record(examination::Recording&, examination::EventList& list,
                          examination::TestDescriptor&) const {
    if (auto* l = dynamic_cast<CaloricSequenceList*>(&list)) l->Record();
}

void CaloricHooks::FinishRecording(examination::TestDescriptor&,
                                   examination::EventList& list) const {
    auto* caloric = dynamic_cast<CaloricRecordingList*>(&list);
    examination::Recording* recording = caloric ? caloric->recording : nullptr;
    // The samples the recording kept at its stop, or the stream's on another host.
    std::int32_t count = 0;
    if (recording) {
        count = recording->Stored();
    } else {
        const video::RecordingStream& s = video::Stream();
        count =
            std::clamp(s.sampleIndex.load(), 0,
                       static_cast<std::int32_t>(std::min(s.horizontal.size(), s.vertical.size())));
    }
    if (count == 0) return;
    if (caloric && askManualCount && AskForManualCount()) caloric->manualCount = askManualCount();
    if (recording) {
        // The events are finished here; the samples are cut from the recording's own arrays.
        const std::int32_t cut = FinishCaloricRecording(list, {}, {}, count);
        recording->TrimSamples(cut, count);
        return;
    }
    video::RecordingStream& s = video::Stream();
    FinishCaloricRecording(list, s.horizontal, s.vertical, count);
    s.sampleIndex.store(count);
}

bool CaloricHooks::WriteTestFiles(const examination::TestDescriptor& d,
                                  const examination::EventList& list) const {
    const auto* recording = dynamic_cast<const CaloricRecordingList*>(&list);
    if (!WriteCaloricTestFiles(d, list, SequenceOf(d),
                               recording ? recording->manualCount : std::nullopt))
        return false;
    WriteLastDone(Caloric(d).block.irrigation);
    return true;
}

}  // namespace zel::caloric
