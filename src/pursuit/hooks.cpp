#include "pursuit/hooks.h"

#include "pursuit/protocol.h"
#include "stimulation/device.h"
#include "video/acquisition.h"

namespace zel::pursuit {

using examination::PursuitTest;

namespace {

PursuitTest& AsPursuit(examination::TestDescriptor& d) {
    return static_cast<PursuitTest&>(d);
}

// The recording thread's host: the top is the last thing the list's step reads, and after the
// step the plug-in's pursuit entry point moves the target one field on.
class FieldHost : public examination::EventHost {
public:
    explicit FieldHost(examination::EventHost& recording) : m_recording(recording) {}
    std::int32_t StoredSamples() override { return m_recording.StoredSamples(); }
    std::int32_t FrameCount() override { return m_recording.FrameCount(); }
    std::int32_t ReadTop() override {
        const std::int32_t top = m_recording.ReadTop();
        if (stimulation::StimulatorDevice* device = stimulation::CurrentDevice().load())
            device->Call(stimulation::Entry::pursuit);
        return top;
    }

private:
    examination::EventHost& m_recording;
};

struct FieldHostMember {
    FieldHost field;
};

// The list of a recording, with its field host built before it.
class RecordingList : private FieldHostMember, public PursuitEventList {
public:
    explicit RecordingList(examination::EventHost& recording)
        : FieldHostMember{FieldHost(recording)}, PursuitEventList(&field) {}
};

}  // namespace

const examination::ExaminationTable& PursuitHooks::Table() const {
    return examination::TableOf(examination::TestType::Pursuit);
}

void PursuitHooks::ApplyDefaults(examination::TestDescriptor& d) const {
    ApplyPursuitDefaults(AsPursuit(d));
}

std::unique_ptr<examination::EventList> PursuitHooks::CreateEventList(
    examination::TestDescriptor&, examination::EventHost& host) const {
    return std::make_unique<RecordingList>(host);
}

std::int32_t PursuitHooks::StartEventList(examination::EventList& list,
                                          examination::TestDescriptor& d) const {
    PursuitTest& p = AsPursuit(d);
    StreamStimulus().ShowStimulus(false);
    p.block.topSide = TopSideOf(examination::ExaminationDeviceName(Table()));
    static_cast<PursuitEventList&>(list).BuildPursuitCurve(RecordedFactor(p.header), p.block.period,
                                                           p.block.amplitude, p.block.movement,
                                                           p.header.samplingRate, p.block.topSide);
    return 0;
}

void PursuitHooks::StartDevice(stimulation::StimulatorDevice& device,
                               examination::TestDescriptor& d) const {
    const InitPursuitArgs a = InitPursuitArguments(AsPursuit(d).block);
    device.InitDevice();
    device.Call(stimulation::Entry::initpursuit, a.period, a.amplitude, a.movement, a.vertical);
}

void PursuitHooks::StopDevice(stimulation::StimulatorDevice& device,
                              examination::TestDescriptor&) const {
    device.Call(stimulation::Entry::finitpursuit, 0, 0);
    device.FinitDevice();
}

void PursuitHooks::Record(examination::Recording& recording, examination::EventList& list,
                          examination::TestDescriptor&) const {
    recording.StartStoring();
    video::Stream().tracePen.store(video::kTracePenGreen);
    list.Release();
}

void PursuitHooks::FinishRecording(examination::TestDescriptor& d,
                                   examination::EventList& list) const {
    FinishPursuit(AsPursuit(d), list);
}

}  // namespace zel::pursuit
