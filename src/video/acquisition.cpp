#include "video/acquisition.h"

#include "core/appstate.h"
#include "core/config.h"
#include "core/errors.h"
#include "platform/sync.h"
#include "video/grabber.h"
#include "video/videofile.h"

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace zel::video {

namespace {

using platform::AutoResetEvent;

// Process-wide, as the stream is: one acquisition at a time. The threads stop on their own
// stop tokens.
struct Acquisition {
    AcquisitionHost* host = nullptr;
    std::shared_ptr<AutoResetEvent> oneMoreFrame;
    std::shared_ptr<AutoResetEvent> oneMoreControl;
    bool active = false;
    bool fast = false;  // lock-step with a follower; set before the threads start
    // The frame follower's gate.
    std::mutex gateMutex;
    std::condition_variable_any gateCv;
    bool followed = false;
    std::int32_t released = 0;
    std::atomic<std::int32_t> published{0};
    std::atomic<FieldRecorder*> recorder{nullptr};
    // The live picture draws a copy of buffer 0: the grabber writes into buffer 0 again two
    // fields later, while the idle-priority live thread may still be drawing it.
    std::mutex liveMutex;
    std::vector<std::uint8_t> liveField;  // guarded by liveMutex, as is liveSerial
    std::uint32_t liveSerial = 0;
    // Last: destroyed first, so that a thread still running at exit stops before the rest goes.
    std::jthread grabThread;
    std::jthread liveThread;
};

Acquisition& TheAcquisition() {
    static Acquisition a;
    return a;
}

std::string Cfg() {
    return core::ConfigPath(core::kMainConfigFile);
}

// Never waits: while the live thread draws, it keeps the copy it has.
void CopyLiveField(Acquisition* acq, const std::uint8_t* image, const GrabberBuffer& buffer) {
    std::unique_lock lock(acq->liveMutex, std::try_to_lock);
    if (!lock.owns_lock()) return;
    const std::size_t bytes = buffer.size - static_cast<std::size_t>(image - buffer.block.get());
    acq->liveField.assign(image, image + bytes);
    ++acq->liveSerial;
}

// At fast pacing the next field waits for an attached follower to release this one.
void WaitForFollower(Acquisition* acq, std::int32_t frame, const std::stop_token& stop) {
    if (!acq->fast) return;
    std::unique_lock lock(acq->gateMutex);
    acq->gateCv.wait(lock, stop, [&] { return !acq->followed || acq->released >= frame; });
}

void AcquisitionThread(const std::stop_token& stop, Acquisition* acq, int sleepMs) {
    RecordingStream& s = Stream();
    s.sampleIndex.store(0);
    s.frameCounter.store(0);
    s.tracePosition.store(1);
    s.recording.store(0);
    const VideoSettings box = VideoSettingsSlots()[0];
    const TrackerParameters params = PrepareTracking(box);
    UpperRejection().store(0);
    OverlaySink* overlay = EyeTraceMode().load() ? acq->host->Overlay() : nullptr;
    if (!platform::SetCurrentThreadPriority(platform::ThreadPriority::TimeCritical))
        platform::NotePriorityRefused("the time-critical priority of the acquisition thread");

    const std::int32_t board = BoardHandle(0);
    GrabberState& g = Grabber();
    const std::int32_t capacity = s.capacity.load();
    const std::int32_t limit = s.sampleLimit.load();
    AcquisitionTiming& timing = Timing();
    FieldRecorder* const recorder = acq->recorder.load();
    bool atLimit = false;

    while (!stop.stop_requested()) {
        // Left open: how a pending wait ends at the stop. Our driver wakes it with an error
        // when the board is stopped; that field is skipped and the loop looks at the stop
        // token again, after a pause, so that a board that keeps failing is never spun on.
        if (DominoWaitTransferEnd(board) != 0) {
            // A source that can deliver no more (a camera unplugged) ends the acquisition
            // as its sample limit would: the samples stored so far are kept, and whoever
            // stops it reports why.
            if (!DominoStatus(board).failure.empty()) {
                s.boardFailed.store(1);
                atLimit = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        std::int32_t current = 0;
        DominoGetCurrentBuffer(board, &current);
        const std::uint8_t* base = g.buffers[current == 1 ? 0 : 1].image;
        s.bufferCounter[current == 1 ? 1 : 0].fetch_add(1);
        TrackResult raw;
        if (base && params.Usable()) {
            raw = TrackPupil(params, base + params.origin, overlay,
                             TrackingMethod().load(std::memory_order_relaxed),
                             UpperRejection().load(std::memory_order_relaxed));
            if (current == 1) CopyLiveField(acq, base, g.buffers[0]);
        }
        const std::int32_t priorX = s.publishedX.load(), priorY = s.publishedY.load();
        const std::int32_t x = SmoothAxis(priorX, raw.rawX);
        const std::int32_t y = SmoothAxis(priorY, raw.rawY);
        s.publishedX.store(x);
        s.publishedY.store(y);
        s.tracePosition.fetch_add(1);
        const std::int32_t frame = s.frameCounter.fetch_add(1) + 1;
        if (s.recording.load()) {
            const std::int32_t i = s.sampleIndex.load();
            // Arrays missing (no sizebufferinpoint) store nothing.
            if (i >= 0 && i < capacity) {
                s.horizontal[i] = static_cast<std::int16_t>(x);
                s.vertical[i] = static_cast<std::int16_t>(y);
                if (i >= limit) {
                    atLimit = true;
                    break;
                }
                if (recorder && base) recorder->OnStoredField(i, base, priorX, priorY);
                s.sampleIndex.store(i + 1);
            }
        }
        acq->host->InvalidateTrace();
        acq->published.store(frame);
        acq->oneMoreFrame->Set();
        const std::int64_t end = DominoLastTransferEnd(board);
        const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count();
        const std::int64_t bin = (now - end) / 10000;
        timing
            .delayBins[static_cast<std::size_t>(
                bin < 0 ? 0
                        : (bin >= AcquisitionTiming::kBins ? AcquisitionTiming::kBins - 1 : bin))]
            .fetch_add(1, std::memory_order_relaxed);
        timing.fields.fetch_add(1, std::memory_order_relaxed);
        WaitForFollower(acq, frame, stop);
        if (sleepMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
        else
            std::this_thread::yield();
        acq->oneMoreControl->Set();
    }
    if (atLimit) acq->host->PostCommand(s.stopCommand.load());
}

void LiveImageThread(const std::stop_token& stop, Acquisition* acq) {
    if (!platform::SetCurrentThreadPriority(platform::ThreadPriority::Idle))
        platform::NotePriorityRefused("the idle priority of the live image thread");
    const VideoSettings box = VideoSettingsSlots()[0];
    std::uint32_t drawn = 0;
    while (!stop.stop_requested()) {
        acq->oneMoreControl->Wait();
        if (stop.stop_requested()) break;
        std::lock_guard lock(acq->liveMutex);
        if (acq->liveSerial == drawn) continue;  // buffer 0 unchanged: skip
        drawn = acq->liveSerial;
        acq->host->DrawLiveImage(acq->liveField.data(), box);
    }
}

}  // namespace

RecordingStream& Stream() {
    static RecordingStream s;
    return s;
}

void ResetStream() {
    RecordingStream& s = Stream();
    s.horizontal.clear();
    s.vertical.clear();
    s.capacity = 0;
    s.sampleLimit = 0;
    s.sampleIndex = 0;
    s.recording = 0;
    s.publishedX = 0;
    s.publishedY = 0;
    s.frameCounter = 0;
    s.tracePosition = 1;
    s.bufferCounter[0] = 0;
    s.bufferCounter[1] = 0;
    s.stopCommand = 0;
    s.stimulusTrace = 0;
    s.stimulusValue = 0;
    s.tracePen = kTracePenWhite;
    s.boardFailed = 0;
}

std::int32_t SmoothAxis(std::int32_t published, std::int32_t raw) {
    if (raw == 0) raw = published;  // no measurement: hold
    if (std::abs(published - raw) < 40) return (published + raw) >> 1;
    return raw;
}

std::string DurationText(std::int32_t sampleIndex, std::int32_t samplingRate) {
    const double seconds = samplingRate ? static_cast<double>(sampleIndex) / samplingRate : 0.0;
    // Independent of the process locale, as the decimal point of the original is.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed, 1);
    return "  Durée de l'enregist. : " + std::string(buf, r.ptr) + " sec  ";
}

std::string TraceTitle(std::uint32_t eyes, std::uint32_t system, const std::string& suffix) {
    std::string t = (eyes & kRightEyeBit) ? "Trace - (Oeil droit, " : "Trace - (Oeil gauche, ";
    t += system == kGoggles ? "Lunettes) " : (system == kHelmet ? "Casque) " : "Champ libre) ");
    return t + suffix;
}

bool SpotLampUsed(std::uint32_t system) {
    static const char* const kKeys[3] = {"glasses", "helmet", "freefield"};
    if (system > 2) {
        core::ReportError(core::kWarning, 99, "SYS.SMG.CAM.000");
        return false;
    }
    return core::EqualsNoCase(core::ReadStringKey("SPOT", kKeys[system], "on", 39, Cfg()), "on");
}

void SwitchSpot(AcquisitionHost& host, std::uint32_t system, bool on) {
    if (SpotLampUsed(system)) host.SwitchSpotLamp(on);
}

void AttachFrameFollower() {
    Acquisition& a = TheAcquisition();
    {
        std::lock_guard lock(a.gateMutex);
        a.followed = true;
        a.released = a.published.load();
    }
    a.gateCv.notify_all();
}

void DetachFrameFollower() {
    Acquisition& a = TheAcquisition();
    {
        std::lock_guard lock(a.gateMutex);
        a.followed = false;
    }
    a.gateCv.notify_all();
}

void SetFieldRecorder(FieldRecorder* recorder) {
    TheAcquisition().recorder.store(recorder);
}

std::int32_t PublishedFrame() {
    return TheAcquisition().published.load();
}

void ReleaseFrame(std::int32_t frame) {
    Acquisition& a = TheAcquisition();
    {
        std::lock_guard lock(a.gateMutex);
        if (frame > a.released) a.released = frame;
    }
    a.gateCv.notify_all();
}

void StartAcquisition(AcquisitionHost& host, std::uint32_t eyes, std::uint32_t system,
                      std::uint32_t stopCommand, std::int32_t maximumSamples,
                      const std::string& titleSuffix) {
    Acquisition& acq = TheAcquisition();
    if (acq.active) return;  // only one acquisition at a time
    acq.host = &host;
    RecordingStream& s = Stream();
    s.stopCommand.store(stopCommand);

    const bool both = (eyes & kRightEyeBit) && (eyes & kLeftEyeBit);
    const std::uint32_t firstEye =
        both ? kRightEyeBit : ((eyes & kLeftEyeBit) ? kLeftEyeBit : kRightEyeBit);
    SetupGrabberBuffers(kFieldTimingSelector, 2, 0, InputFor(firstEye, system), 0);

    // Left open: with both eyes the second eye's settings are loaded and applied to its board,
    // but only the first eye is grabbed and tracked.
    auto& slots = VideoSettingsSlots();
    slots[0] = VideoSettings{};
    slots[0].eye = firstEye;
    slots[0].system = system;
    host.LoadVideoSettings(slots[0]);
    ApplyVideoSettings(slots[0]);
    if (both) {
        slots[1] = VideoSettings{};
        slots[1].eye = kLeftEyeBit;
        slots[1].system = system;
        host.LoadVideoSettings(slots[1]);
        ApplyVideoSettings(slots[1]);
        // The tracker follows the first eye: its thresholds were overwritten by the second.
        FillColumnThresholds(slots[0].threshold);
    }

    SwitchSpot(host, system, true);

    acq.oneMoreFrame = platform::CreateNamedEvent("ONEMOREFRAME");
    if (!acq.oneMoreFrame) core::ReportError(core::kCritical, 44, "SYS.IAQ.OMF.000");
    acq.oneMoreControl = platform::CreateNamedEvent("ONEMORECONTROL");
    if (!acq.oneMoreControl) core::ReportError(core::kCritical, 46, "SYS.IAQ.OMC.000");
    // Both are created non-signalled: a signal left from an earlier acquisition is dropped.
    if (acq.oneMoreFrame) acq.oneMoreFrame->Reset();
    if (acq.oneMoreControl) acq.oneMoreControl->Reset();

    host.CreateViews(TraceTitle(eyes, system, titleSuffix), slots[0]);

    const std::int32_t capacity = core::ReadIntKey("SYSTEM", "sizebufferinpoint", 0, Cfg());
    if (capacity <= 0) core::ReportError(core::kCritical, 58, "SYS.IAQ.SZB.000");
    const std::int32_t cap = capacity > 0 ? capacity : 0;
    s.horizontal.assign(static_cast<std::size_t>(cap), 0);
    s.vertical.assign(static_cast<std::size_t>(cap), 0);
    s.capacity.store(cap);
    std::int32_t limit = cap - 1;
    if (maximumSamples > 0 && maximumSamples < cap - 1) limit = maximumSamples;
    s.sampleLimit.store(limit);
    s.sampleIndex.store(0);
    // Here and not only in the thread: a record command before the first field times its
    // steps from this count, which must not be the last acquisition's.
    s.frameCounter.store(0);
    s.recording.store(0);
    s.boardFailed.store(0);

    for (auto& b : Timing().delayBins) b.store(0);
    Timing().fields.store(0);

    core::SetMenuFlags(core::AcquisitionRunning);
    host.GreyMenus();

    // Sound behaviour: without either event there is nothing to signal; the threads need both.
    if (!acq.oneMoreFrame) acq.oneMoreFrame = std::make_shared<AutoResetEvent>();
    if (!acq.oneMoreControl) acq.oneMoreControl = std::make_shared<AutoResetEvent>();
    acq.fast = DominoStatus(BoardHandle(0)).fastPacing;
    // A fast acquisition pauses between the two events only for [GRABBER] fastsleep: the
    // follower's gate, not the pause, keeps the recording thread in step.
    const int sleepMs = acq.fast ? core::ReadIntKey("GRABBER", "fastsleep", 1, Cfg())
                                 : core::ReadIntKey("SYSTEM", "sleep", 3, Cfg());
    {
        std::lock_guard lock(acq.gateMutex);
        acq.released = 0;
        acq.published.store(0);
    }
    acq.liveField.clear();  // no picture of an earlier acquisition
    acq.liveSerial = 0;
    acq.active = true;
    acq.grabThread = std::jthread(AcquisitionThread, &acq, sleepMs < 0 ? 0 : sleepMs);
    if (DominoAcquire(BoardHandle(0), 25, 1) != 0)
        core::ReportError(core::kCritical, 45, "SYS.DOM.DAQ.000");
    acq.liveThread = std::jthread(LiveImageThread, &acq);
}

void StopAcquisition(std::uint32_t system) {
    Acquisition& acq = TheAcquisition();
    if (!acq.active) return;
    DominoAcquire(BoardHandle(0), 0, 0);
    acq.grabThread.request_stop();
    acq.liveThread.request_stop();
    core::ClearMenuFlags(core::AcquisitionRunning);
    acq.host->RestoreMenus();
    // The threads are joined rather than given a fixed time to leave: the buffers they read
    // are released below.
    if (acq.grabThread.joinable()) acq.grabThread.join();
    SwitchSpot(*acq.host, system, false);
    acq.oneMoreControl->Set();
    if (acq.liveThread.joinable()) acq.liveThread.join();
    ReleaseGrabberBuffers(2, 0);
    DetachFrameFollower();  // a follower follows one acquisition: the next may have none
    acq.host->DestroyViews();
    acq.oneMoreFrame.reset();
    acq.oneMoreControl.reset();
    acq.active = false;
    acq.host = nullptr;
}

bool AcquisitionActive() {
    return TheAcquisition().active;
}

void FreeSampleArrays() {
    if (TheAcquisition().active) return;  // the thread may still store into them
    RecordingStream& s = Stream();
    std::vector<std::int16_t>().swap(s.horizontal);
    std::vector<std::int16_t>().swap(s.vertical);
    s.capacity.store(0);
}

AcquisitionTiming& Timing() {
    static AcquisitionTiming t;
    return t;
}

double AcquisitionTiming::PercentileMs(double p) const {
    const std::uint32_t total = fields.load();
    if (total == 0) return 0.0;
    const double want = p / 100.0 * total;
    double seen = 0;
    for (int i = 0; i < kBins; ++i) {
        seen += delayBins[i].load();
        if (seen >= want) return (i + 1) * 0.010;
    }
    return kBins * 0.010;
}

}  // namespace zel::video
