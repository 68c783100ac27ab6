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
#include "video/session.h"

#include <algorithm>
#include <ctime>

namespace zel::examination {

namespace {

constexpr unsigned kFrameWaitMessage = 47;

}  // namespace

// ---- Recording ----

Recording::Recording() = default;

Recording::~Recording() {
    Stop();
}

void Recording::StartThread(Step step, const FrameWaitCodes& codes) {
    if (m_running.load()) return;
    m_step = std::move(step);
    m_codes = codes;
    m_running.store(true);
    core::SetMenuFlags(core::RecordingInProgress);
}

bool Recording::StartAcquisition(video::AcquisitionHost& host, const Config& config) {
    if (!m_running.load() || m_session) return false;
    m_system = config.system;
    video::SessionConfig sc;
    sc.eyes = config.eyes;
    sc.system = config.system;
    sc.samples = config.maxSamples;
    sc.stopCommand = config.stopCommand;
    sc.titleSuffix = config.titleSuffix;
    sc.storeAfterFrame = 0;  // the record command
    auto session = std::make_unique<video::RecordingSession>(host, sc);
    session->SetStep([this](const video::SessionFrame&) {
        // A record command given before the acquisition thread's first field was cleared by
        // its start: storing begins at this field then.
        if (m_storeWanted.load() && !video::Stream().recording.load())
            video::Stream().recording.store(1);
        if (m_running.load() && m_step) m_step();
    });
    if (!session->Start()) return false;
    m_session = std::move(session);
    // Without the frame event the thread cannot follow the fields.
    if (!platform::CreateNamedEvent("ONEMOREFRAME")) {
        const char* code = *m_codes.first ? m_codes.first : m_codes.loop;
        if (*code) core::ReportError(m_codes.severity, kFrameWaitMessage, code);
    }
    return true;
}

void Recording::StartStoring() {
    m_storeWanted.store(true);
    video::Stream().recording.store(1);
}

bool Recording::WaitSamples(std::chrono::steady_clock::time_point deadline) {
    return m_session && m_session->WaitSamples(deadline);
}

void Recording::Stop() {
    // The flag is cleared first, so the woken thread cannot wait again.
    if (m_running.exchange(false)) core::ClearMenuFlags(core::RecordingInProgress);
    if (!m_session) return;
    m_session->Stop();
    m_horizontal = m_session->Horizontal();
    m_vertical = m_session->Vertical();
    m_delivered = m_session->BoardAtStop().delivered;
    m_lost = m_session->BoardAtStop().lost;
    m_session.reset();
}

std::int32_t Recording::Stored() const {
    if (m_session) {
        const video::RecordingStream& s = video::Stream();
        return std::clamp<std::int32_t>(s.sampleIndex.load(), 0, s.capacity.load());
    }
    return static_cast<std::int32_t>(m_horizontal.size());
}

TraceArrays Recording::Arrays(std::uint32_t) const {
    TraceArrays a;
    a.firstH = m_horizontal.data();
    a.firstV = m_vertical.data();
    // The stream tracks one eye: the second eye's arrays of a two-eye test stay zero.
    a.available = m_horizontal.size();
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
