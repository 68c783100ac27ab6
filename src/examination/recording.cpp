// The recording of the life cycle: the recording thread, the start and the stop-and-save of an
// examination, and the hooks' common behaviour.
#include "core/appstate.h"
#include "core/config.h"
#include "core/errors.h"
#include "examination/eventfile.h"
#include "examination/lifecycle.h"
#include "examination/zonefile.h"
#include "platform/sync.h"
#include "stimulation/device.h"
#include "video/acquisition.h"

#include <algorithm>
#include <ctime>

namespace zel::examination {

namespace {

constexpr unsigned kFrameWaitMessage = 47;
// How long the thread sleeps between looks at the published field count.
constexpr int kWakeMs = 20;

}  // namespace

// ---- Recording ----

Recording::~Recording() {
    Stop();
}

void Recording::StartThread(Step step, const FrameWaitCodes& codes) {
    if (m_running.load()) return;
    m_running.store(true);
    core::SetMenuFlags(core::RecordingInProgress);
    m_thread = std::thread([this, step = std::move(step), codes] { Run(step, codes); });
}

void Recording::Run(Step step, FrameWaitCodes codes) {
    platform::SetCurrentThreadPriority(platform::ThreadPriority::TimeCritical);
    const std::shared_ptr<platform::AutoResetEvent> frame =
        platform::CreateNamedEvent("ONEMOREFRAME");
    // Without the event the thread cannot follow the fields: reported as a failed wait.
    if (!frame) {
        if (*codes.first && core::TestFlag(core::AcquisitionRunning))
            core::ReportError(codes.severity, kFrameWaitMessage, codes.first);
        return;
    }
    // The fields are told apart by the published count, so that a wake another waiter of the
    // auto-reset event took is not a field lost; the event only paces the loop. The first
    // field starts the loop without a step.
    std::int32_t last = video::PublishedFrame();
    while (m_running.load() && video::PublishedFrame() == last) frame->Wait(kWakeMs);
    last = video::PublishedFrame();
    video::ReleaseFrame(last);
    while (m_running.load()) {
        frame->Wait(kWakeMs);
        if (!m_running.load()) break;
        const std::int32_t field = video::PublishedFrame();
        if (field == last) continue;
        last = field;
        // A record command given before the acquisition thread's first field was cleared by
        // its start: storing begins at this field then.
        if (m_storeWanted.load() && !video::Stream().recording.load())
            video::Stream().recording.store(1);
        if (step) step();
        // At fast pacing the next field waits for this step: the step's stimulator calls and
        // stamps belong to the field it saw, whatever the load of the machine.
        video::ReleaseFrame(field);
    }
}

void Recording::StartAcquisition(video::AcquisitionHost& host, const Config& config) {
    m_system = config.system;
    video::AttachFrameFollower();
    video::StartAcquisition(host, config.eyes, config.system, config.stopCommand, config.maxSamples,
                            config.titleSuffix);
    m_acquiring = true;
}

void Recording::StartStoring() {
    m_storeWanted.store(true);
    video::Stream().recording.store(1);
}

void Recording::Stop() {
    if (m_running.exchange(false)) {
        core::ClearMenuFlags(core::RecordingInProgress);
        // The acquisition no longer waits for a thread that is ending.
        video::DetachFrameFollower();
        // The flag is cleared first, so the woken thread cannot wait again.
        if (auto frame = platform::CreateNamedEvent("ONEMOREFRAME")) frame->Set();
    }
    if (m_thread.joinable()) m_thread.join();
    if (m_acquiring) {
        video::StopAcquisition(m_system);
        m_acquiring = false;
    }
}

std::int32_t Recording::Stored() const {
    const video::RecordingStream& s = video::Stream();
    return std::clamp<std::int32_t>(s.sampleIndex.load(), 0,
                                    static_cast<std::int32_t>(s.horizontal.size()));
}

TraceArrays Recording::Arrays(std::uint32_t) const {
    const video::RecordingStream& s = video::Stream();
    TraceArrays a;
    a.firstH = s.horizontal.data();
    a.firstV = s.vertical.data();
    // The stream tracks one eye: the second eye's arrays of a two-eye test stay zero.
    a.available = static_cast<std::size_t>(Stored());
    return a;
}

std::int32_t Recording::StoredSamples() {
    return video::Stream().sampleIndex.load();
}

std::int32_t Recording::FrameCount() {
    return video::Stream().frameCounter.load();
}

std::int32_t Recording::ReadTop() {
    stimulation::StimulatorDevice* device = m_device.load();
    return device ? device->ReadTop() : 0;
}

// ---- The hooks' common behaviour ----

std::unique_ptr<TestDescriptor> ExaminationHooks::CreateDescriptor(
    const TestLocation& where) const {
    return CreateTestDescriptor(Table().type, where);
}

std::unique_ptr<EventList> ExaminationHooks::CreateEventList(TestDescriptor&,
                                                             EventHost& host) const {
    return std::make_unique<EventList>(&host);
}

std::int32_t ExaminationHooks::StartEventList(EventList& list, TestDescriptor&) const {
    list.Start();
    return 0;
}

void ExaminationHooks::StartDevice(stimulation::StimulatorDevice& device, TestDescriptor&) const {
    device.InitDevice();
    device.Call(stimulation::Entry::fixationoff);
}

void ExaminationHooks::StopDevice(stimulation::StimulatorDevice& device, TestDescriptor&) const {
    device.Call(stimulation::Entry::fixationoff);
    device.FinitDevice();
}

void ExaminationHooks::Record(Recording& recording, EventList& list, TestDescriptor&) const {
    recording.StartStoring();
    list.Release();
}

bool ExaminationHooks::WriteTestFiles(const TestDescriptor& d, const EventList& list) const {
    const TestType type = Table().type;
    const char suffix = d.header.SuffixChar();
    bool ok = true;
    if (Info(type).eventFile)
        ok = WriteEventFile(list, d.location, d.Extension(FileKind::Events), suffix) && ok;
    // The caloric zones come from its sequence, the spontaneous ones from its result window.
    if (type == TestType::Pendular || type == TestType::Saccade || type == TestType::Pursuit) {
        for (FileKind kind : RecordedZoneFiles(d.header.signalFlags)) {
            ZoneList zones = WholeRecordingZones(static_cast<std::int32_t>(d.header.sampleCount));
            ok = WriteZoneFile(zones, d.location, d.Extension(kind), suffix) && ok;
        }
    }
    return ok;
}

std::string ExaminationDeviceName(const ExaminationTable& table) {
    return core::ReadStringKey(Info(table.type).section, "device", "VIRTUAL", 19,
                               core::ConfigPath(core::kMainConfigFile));
}

// ---- One test from its start to its save ----

ExaminationRun::ExaminationRun(const ExaminationHooks& hooks, std::unique_ptr<TestDescriptor> d)
    : m_hooks(hooks), m_descriptor(std::move(d)) {}

ExaminationRun::~ExaminationRun() {
    m_recording.Stop();
    if (m_device) {
        stimulation::CurrentDevice().store(nullptr);
        stimulation::DestroyStimulatorDevice(std::move(m_device));
    }
}

void ExaminationRun::Start(LifecycleHost& host) {
    if (m_started) return;
    m_started = true;
    const ExaminationTable& t = m_hooks.Table();
    TestDescriptor& d = *m_descriptor;
    d.commands = {t.record, t.stop, t.rejectUp, t.noteMark};
    host.HideInfoWindow();
    std::vector<std::uint32_t> buttons{0, t.record, t.stop};
    for (std::uint32_t b : t.furtherButtons) {
        buttons.push_back(0);
        buttons.push_back(b);
    }
    host.CreateToolBar(t.toolBarBitmap, buttons);
    m_events = m_hooks.CreateEventList(d, m_recording);
    EventList* events = m_events.get();
    m_recording.StartThread([events] { events->OnFrame(); }, t.frameWait);
    const std::int32_t needed = m_hooks.StartEventList(*m_events, d);
    if (t.stimulator) {
        m_device = stimulation::CreateStimulatorDevice(ExaminationDeviceName(t));
        stimulation::CurrentDevice().store(m_device.get());
        m_recording.SetDevice(m_device.get());
        m_hooks.StartDevice(*m_device, d);
    }
    Recording::Config c;
    c.eyes = d.header.signalFlags & (kRightEye | kLeftEye);
    c.system = d.header.systemType;
    c.stopCommand = t.stop;
    c.maxSamples = needed;
    c.titleSuffix = m_hooks.TraceTitleSuffix(d);
    c.frameWait = t.frameWait;
    m_recording.StartAcquisition(host.Acquisition(), c);
}

void ExaminationRun::Record() {
    if (m_started && !m_stopped && m_events) m_hooks.Record(m_recording, *m_events, *m_descriptor);
}

void ExaminationRun::NoteMark(LifecycleHost& host) {
    if (!m_started || m_stopped || !m_events) return;
    m_events->RequestMark(kMarkNote);
    const TestType type = m_hooks.Table().type;
    if (type == TestType::Caloric || type == TestType::Spontaneous) host.Beep();
}

void ExaminationRun::Fixation() {
    if (m_started && !m_stopped && m_events) m_events->RequestMark(kMarkFixation);
}

void ExaminationRun::StopRecording(LifecycleHost& host) {
    m_recording.Stop();
    host.DestroyToolBar();
    if (m_device) {
        m_hooks.StopDevice(*m_device, *m_descriptor);
        m_recording.SetDevice(nullptr);
        stimulation::CurrentDevice().store(nullptr);
        stimulation::DestroyStimulatorDevice(std::move(m_device));
    }
}

TestFileStatus ExaminationRun::StopAndSave(LifecycleHost& host, std::uint32_t now) {
    if (!m_started || m_stopped) return TestFileStatus::Ok;
    m_stopped = true;
    StopRecording(host);
    TestDescriptor& d = *m_descriptor;
    m_hooks.FinishRecording(d, *m_events);
    const std::int32_t stored = m_recording.Stored();
    d.header.sampleCount = static_cast<std::uint32_t>(stored);
    TestFileStatus st = TestFileStatus::Ok;
    if (stored > 0) {
        const EventList& events = *m_events;
        st = SaveTest(
            d, m_recording.Arrays(d.header.signalFlags),
            [this, &events](const TestDescriptor& saved) {
                return m_hooks.WriteTestFiles(saved, events);
            },
            now);
        m_saved = st == TestFileStatus::Ok;
        video::FreeSampleArrays();
    } else if (m_hooks.FilesWithoutSamples()) {
        m_hooks.WriteTestFiles(d, *m_events);
    }
    m_events.reset();
    return st;
}

TestFileStatus ExaminationRun::StopAndSave(LifecycleHost& host) {
    return StopAndSave(host, static_cast<std::uint32_t>(std::time(nullptr)));
}

}  // namespace zel::examination
