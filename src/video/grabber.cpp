#include "video/grabber.h"

#include "core/appstate.h"
#include "core/config.h"
#include "core/errors.h"
#include "platform/sync.h"
#include "video/sources.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

namespace zel::video {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFieldPeriod = std::chrono::microseconds(20000);

struct Timing {
    int lines = 0;
};

struct Registered {
    std::uint8_t* image = nullptr;
    std::uint32_t size = 0;
    bool bottomUp = false;
};

// Left open: the library's inner working, its timing files and the meaning of the modes and
// flags. Our driver serves the calls with frame sources: any mode other than (0, 0) starts a
// continuous acquisition into the buffer list and the timing's name chooses fields or frames.
// Buffer format 1 holds the image bottom-up (the first memory line is the picture's bottom
// line), as a bottom-up bitmap draws it: the calibration's view shows it upright and its
// automatic tools count frame lines from the bottom. Format 0, the acquisition's, is top-down
// like the tracker and the "Control" view read it.

// One started board of our driver.
struct Board {
    std::shared_ptr<FrameSource> source;
    int lines = 0;  // of the active timing
    int input = -1;
    std::map<std::int32_t, Registered> registered;
    std::vector<std::int32_t> list;
    bool acquiring = false;
    Clock::time_point t0;
    std::uint64_t next = 0;  // index of the next image to end its transfer
    std::int32_t current = 0;
    std::uint64_t delivered = 0;
    std::uint64_t lost = 0;
    Clock::time_point lastEnd;
    float gain = 1.0f;
    float offset = 0.0f;
    std::string failure;  // the source's: the board delivers no more
    std::condition_variable cv;
    std::vector<std::uint8_t> scratch;  // a bottom-up image being rendered
};

// The driver's state: as a loaded driver library, one per process.
struct Driver {
    std::mutex mutex;
    std::map<std::int32_t, std::unique_ptr<Board>> boards;  // by handle
    std::map<std::int32_t, Timing> timings;
    std::int32_t nextTiming = 1;
    std::int32_t nextBuffer = 1;
    std::multiset<std::string> failures;
    FrameSourceFactory factory;
};

Driver& TheDriver() {
    static Driver d;
    return d;
}

// Under the driver mutex.
bool Injected(Driver& d, const char* call) {
    auto it = d.failures.find(call);
    if (it == d.failures.end()) return false;
    d.failures.erase(it);
    return true;
}

Board* Find(Driver& d, std::int32_t handle) {
    auto it = d.boards.find(handle);
    return it == d.boards.end() ? nullptr : it->second.get();
}

Clock::duration Period(const Board& b) {
    return b.lines == 576 ? 2 * kFieldPeriod : kFieldPeriod;
}

const Registered* TargetOf(Board& b, std::uint64_t index) {
    if (b.list.empty()) return nullptr;
    auto it = b.registered.find(b.list[index % b.list.size()]);
    return it == b.registered.end() ? nullptr : &it->second;
}

// Outside the driver lock; only one thread delivers the images of a board.
void RenderInto(FrameSource& source, std::uint64_t n, int lines, Registered target,
                std::vector<std::uint8_t>& scratch) {
    if (!target.bottomUp) {
        source.Render(n, lines, target.image);
        return;
    }
    constexpr std::size_t w = 768;
    scratch.resize(w * static_cast<std::size_t>(lines));
    source.Render(n, lines, scratch.data());
    for (int r = 0; r < lines; ++r)
        std::memcpy(target.image + (lines - 1 - r) * w, scratch.data() + r * w, w);
}

}  // namespace

void SetFrameSourceFactory(FrameSourceFactory factory) {
    Driver& d = TheDriver();
    std::lock_guard lock(d.mutex);
    d.factory = std::move(factory);
}

std::int32_t DominoStart(int board) {
    Driver& d = TheDriver();
    FrameSourceFactory factory;
    {
        std::lock_guard lock(d.mutex);
        if (Injected(d, "DominoStart") || board < 0 || board > 1) return -1;
        const std::int32_t handle = 100 + board;
        if (d.boards.count(handle)) return handle;
        factory = d.factory;
    }
    // The source is made outside the lock: it may read files.
    std::unique_ptr<FrameSource> source = factory ? factory(board) : CreateConfiguredSource(board);
    if (!source) return -1;
    std::lock_guard lock(d.mutex);
    const std::int32_t handle = 100 + board;
    auto b = std::make_unique<Board>();
    b->source = std::move(source);
    d.boards[handle] = std::move(b);
    return handle;
}

std::int32_t DominoSetInputTiming(std::int32_t handle, const char* timingFile) {
    Driver& d = TheDriver();
    std::lock_guard lock(d.mutex);
    if (!Find(d, handle) || timingFile == nullptr || Injected(d, "DominoSetInputTiming")) return -1;
    // Our timings are known by name; no file is read.
    const std::string name = timingFile;
    Timing t;
    t.lines = name.find("_Field") != std::string::npos ? 288 : 576;
    const std::int32_t id = d.nextTiming++;
    d.timings[id] = t;
    return id;
}

std::int32_t DominoActivateInputTiming(std::int32_t handle, std::int32_t timing, int) {
    Driver& d = TheDriver();
    std::lock_guard lock(d.mutex);
    Board* b = Find(d, handle);
    auto it = d.timings.find(timing);
    if (!b || it == d.timings.end() || b->acquiring || Injected(d, "DominoActivateInputTiming"))
        return -1;
    b->lines = it->second.lines;
    return 0;
}

std::int32_t DominoSelectVideoInput(std::int32_t handle, int input) {
    Driver& d = TheDriver();
    std::lock_guard lock(d.mutex);
    Board* b = Find(d, handle);
    if (!b || input < 0 || Injected(d, "DominoSelectVideoInput")) return -1;
    b->input = input;
    return 0;
}

std::int32_t DominoSelectSyncInput(std::int32_t handle, int input) {
    Driver& d = TheDriver();
    std::lock_guard lock(d.mutex);
    Board* b = Find(d, handle);
    if (!b || input < 0 || Injected(d, "DominoSelectSyncInput")) return -1;
    return 0;
}

std::int32_t DominoGetImageBufferSize(std::int32_t handle, std::uint32_t* size) {
    Driver& d = TheDriver();
    std::lock_guard lock(d.mutex);
    Board* b = Find(d, handle);
    if (!b || !size || b->lines == 0 || Injected(d, "DominoGetImageBufferSize")) return -1;
    *size = static_cast<std::uint32_t>(768 * b->lines);
    return 0;
}

std::int32_t DominoSetImageBuffer(std::int32_t handle, void* block, std::uint32_t size, int format,
                                  std::uint8_t** image) {
    Driver& d = TheDriver();
    std::lock_guard lock(d.mutex);
    Board* b = Find(d, handle);
    if (!b || !block || !image || b->lines == 0 ||
        size < static_cast<std::uint32_t>(768 * b->lines) || Injected(d, "DominoSetImageBuffer"))
        return -1;
    const std::int32_t id = d.nextBuffer++;
    b->registered[id] = {static_cast<std::uint8_t*>(block), size, format == 1};
    *image = static_cast<std::uint8_t*>(block);
    return id;
}

std::int32_t DominoSetBufferList(std::int32_t handle, const std::int32_t* ids, int count) {
    Driver& d = TheDriver();
    std::lock_guard lock(d.mutex);
    Board* b = Find(d, handle);
    if (!b || b->acquiring || count < 0 || (count > 0 && !ids) ||
        Injected(d, "DominoSetBufferList"))
        return -1;
    std::vector<std::int32_t> list;
    for (int i = 0; i < count; ++i) {
        if (!b->registered.count(ids[i])) return -1;
        list.push_back(ids[i]);
    }
    b->list = std::move(list);
    return 0;
}

std::int32_t DominoAcquire(std::int32_t handle, int mode, int flag) {
    Driver& d = TheDriver();
    std::lock_guard lock(d.mutex);
    Board* b = Find(d, handle);
    if (!b || Injected(d, "DominoAcquire")) return -1;
    if (mode == 0 && flag == 0) {
        b->acquiring = false;
        b->source->SetAcquiring(false);
        b->cv.notify_all();  // a pending WaitTransferEnd returns at once
        return 0;
    }
    if (b->list.empty() || b->lines == 0 || !b->failure.empty()) return -1;
    b->acquiring = true;
    b->source->SetAcquiring(true);
    b->cv.notify_all();
    b->t0 = Clock::now();
    b->next = 0;
    b->current = 0;
    b->delivered = 0;
    b->lost = 0;
    return 0;
}

// Our driver ends image n's transfer at t0 + (n + 1) periods and renders it just before, so
// that the waiting thread gets it at its deadline. A caller late by more than a period gets
// the latest image and the ones it missed count as lost, as on a board that keeps grabbing.
// With fast pacing every image ends its transfer as soon as it is asked for, and a self-paced
// source's (a camera's) when it has rendered it. When the acquisition is stopped a pending
// wait returns -1 at once; so does every wait once the source has failed.
std::int32_t DominoWaitTransferEnd(std::int32_t handle) {
    Driver& d = TheDriver();
    std::unique_lock lock(d.mutex);
    Board* b = Find(d, handle);
    if (!b) {
        // No such board: it never delivers, so a waiter waits a field period, never spins.
        lock.unlock();
        std::this_thread::sleep_for(kFieldPeriod);
        return -1;
    }
    if (!b->acquiring) {
        // Not started yet (the thread may run before DominoAcquire): wait one period for it.
        b->cv.wait_for(lock, kFieldPeriod);
        b = Find(d, handle);
        if (!b || !b->acquiring) return -1;
    }
    std::uint64_t target = b->next;
    const bool fast = b->source->FastPacing() || b->source->SelfPaced();
    if (!b->failure.empty()) return -1;
    if (!fast) {
        const auto elapsed = Clock::now() - b->t0;
        const auto ended = static_cast<std::uint64_t>(elapsed / Period(*b));  // images ended
        if (ended > target + 1) {
            b->lost += ended - 1 - target;
            target = ended - 1;
        }
    }
    const Registered* dst = TargetOf(*b, target);
    if (!dst) return -1;
    // Rendering happens outside the lock; only this thread delivers images of this board.
    std::shared_ptr<FrameSource> source = b->source;
    const int lines = b->lines;
    const Registered into = *dst;
    std::vector<std::uint8_t> scratch = std::move(b->scratch);
    lock.unlock();
    RenderInto(*source, target, lines, into, scratch);
    lock.lock();
    b = Find(d, handle);
    if (!b) return -1;
    b->scratch = std::move(scratch);
    b->lost += source->TakeLost();
    b->failure = source->Failure();
    if (!b->failure.empty()) return -1;
    Clock::time_point end = Clock::now();
    if (!fast) {
        end = b->t0 + Period(*b) * static_cast<std::int64_t>(target + 1);
        b->cv.wait_until(lock, end, [b] { return !b->acquiring; });
    }
    if (!b->acquiring) return -1;
    b->lastEnd = end;
    b->next = target + 1;
    b->current = static_cast<std::int32_t>((target + 1) % b->list.size());
    ++b->delivered;
    return 0;
}

std::int32_t DominoGetCurrentBuffer(std::int32_t handle, std::int32_t* index) {
    Driver& d = TheDriver();
    std::lock_guard lock(d.mutex);
    Board* b = Find(d, handle);
    if (!b || !index) return -1;
    *index = b->current;
    return 0;
}

// The live picture: 0 when an image has ended its transfer since the last call, which then
// holds the latest image.
std::int32_t DominoCheckTransferStatus(std::int32_t handle) {
    Driver& d = TheDriver();
    std::unique_lock lock(d.mutex);
    Board* b = Find(d, handle);
    if (!b || !b->acquiring || !b->failure.empty()) return 1;
    const auto ended = static_cast<std::uint64_t>((Clock::now() - b->t0) / Period(*b));
    if (ended == 0 || ended - 1 < b->next) return 1;
    const std::uint64_t target = ended - 1;
    const Registered* dst = TargetOf(*b, target);
    if (!dst) return 1;
    b->next = target + 1;
    b->current = static_cast<std::int32_t>((target + 1) % b->list.size());
    std::shared_ptr<FrameSource> source = b->source;
    const int lines = b->lines;
    const Registered into = *dst;
    std::vector<std::uint8_t> scratch = std::move(b->scratch);
    lock.unlock();
    RenderInto(*source, target, lines, into, scratch);
    lock.lock();
    Board* again = Find(d, handle);
    if (!again) return 1;
    again->scratch = std::move(scratch);
    again->lost += source->TakeLost();
    again->failure = source->Failure();
    return again->failure.empty() ? 0 : 1;
}

std::int32_t DominoWriteGain(std::int32_t handle, float gain) {
    Driver& d = TheDriver();
    std::lock_guard lock(d.mutex);
    Board* b = Find(d, handle);
    if (!b) return -1;
    b->gain = gain;
    b->source->SetGainOffset(b->gain, b->offset);
    return 0;
}

std::int32_t DominoWriteOffset(std::int32_t handle, float offset) {
    Driver& d = TheDriver();
    std::lock_guard lock(d.mutex);
    Board* b = Find(d, handle);
    if (!b) return -1;
    b->offset = offset;
    b->source->SetGainOffset(b->gain, b->offset);
    return 0;
}

std::int32_t DominoReleaseImageBuffer(std::int32_t handle, std::int32_t id) {
    Driver& d = TheDriver();
    std::lock_guard lock(d.mutex);
    Board* b = Find(d, handle);
    if (!b || b->acquiring || Injected(d, "DominoReleaseImageBuffer")) return -1;
    for (std::int32_t listed : b->list)
        if (listed == id) return -1;  // still in the buffer list
    return b->registered.erase(id) ? 0 : -1;
}

// Releasing a timing that was never loaded (negative handle) has nothing to do.
std::int32_t DominoReleaseInputTiming(std::int32_t handle, std::int32_t timing) {
    Driver& d = TheDriver();
    std::lock_guard lock(d.mutex);
    if (timing < 0) return 0;
    if (!Find(d, handle) || Injected(d, "DominoReleaseInputTiming")) return -1;
    return d.timings.erase(timing) ? 0 : -1;
}

std::int32_t DominoStop(std::int32_t handle) {
    Driver& d = TheDriver();
    std::lock_guard lock(d.mutex);
    Board* b = Find(d, handle);
    if (!b || Injected(d, "DominoStop")) return -1;
    b->acquiring = false;
    b->source->SetAcquiring(false);
    b->cv.notify_all();
    d.boards.erase(handle);
    return 0;
}

DominoBoardStatus DominoStatus(std::int32_t handle) {
    Driver& d = TheDriver();
    std::lock_guard lock(d.mutex);
    DominoBoardStatus s;
    Board* b = Find(d, handle);
    if (!b) return s;
    s.exists = true;
    s.registeredBuffers = static_cast<int>(b->registered.size());
    s.listedBuffers = static_cast<int>(b->list.size());
    s.acquiring = b->acquiring;
    s.delivered = b->delivered;
    s.lost = b->lost;
    s.gain = b->gain;
    s.offset = b->offset;
    s.fastPacing = b->source->FastPacing();
    s.failure = b->failure;
    return s;
}

std::int64_t DominoLastTransferEnd(std::int32_t handle) {
    Driver& d = TheDriver();
    std::lock_guard lock(d.mutex);
    Board* b = Find(d, handle);
    if (!b) return 0;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(b->lastEnd.time_since_epoch())
        .count();
}

void FailNextDominoCall(const std::string& call) {
    Driver& d = TheDriver();
    std::lock_guard lock(d.mutex);
    d.failures.insert(call);
}

void ResetDominoLibrary() {
    Driver& d = TheDriver();
    std::lock_guard lock(d.mutex);
    for (auto& [h, b] : d.boards) {
        b->acquiring = false;
        b->source->SetAcquiring(false);
        b->cv.notify_all();
    }
    d.boards.clear();
    d.timings.clear();
    d.failures.clear();
    d.factory = nullptr;
}

// ---------------------------------------------------------------------------------------

GrabberState& Grabber() {
    static GrabberState state;
    return state;
}

void ResetGrabber() {
    Grabber() = GrabberState{};
}

std::int32_t BoardHandle(int board) {
    return (board == 0 || board == 1) ? Grabber().boards[board] : -1;
}

void StartGrabberBoards() {
    GrabberState& g = Grabber();
    const std::string cfg = core::ConfigPath(core::kMainConfigFile);
    g.binocular = core::EqualsNoCase(core::ReadStringKey("SYSTEM", "type", "mono", 39, cfg), "bi");
    g.boards[0] = DominoStart(0);
    if (g.boards[0] < 0) {
        core::ReportError(core::kError, 37, "SYS.DOM.STR.000");
    } else {
        g.started[0] = true;
        core::SetMenuFlags(core::Board0Started);
    }
    // Loaded on board 0 even when it failed, as the start-up order has it.
    g.fieldTiming = DominoSetInputTiming(g.boards[0], kFieldTimingFile);
    g.frameTiming = DominoSetInputTiming(g.boards[0], kFrameTimingFile);
    if (g.binocular) {
        g.boards[1] = DominoStart(1);
        if (g.boards[1] < 0) {
            core::ReportError(core::kError, 38, "SYS.DOM.STR.001");
        } else {
            g.started[1] = true;
            core::SetMenuFlags(core::Board1Started);
        }
    }
}

bool VideoBoardMissing() {
    const GrabberState& g = Grabber();
    return !g.started[0] || (g.binocular && !g.started[1]);
}

void StopGrabberBoards() {
    GrabberState& g = Grabber();
    if (DominoReleaseInputTiming(g.boards[0], g.fieldTiming) != 0)
        core::ReportError(core::kError, 99, "SYS.DOM.SLS.090");
    if (DominoReleaseInputTiming(g.boards[0], g.frameTiming) != 0)
        core::ReportError(core::kError, 99, "SYS.DOM.SLS.091");
    g.fieldTiming = g.frameTiming = -1;
    if (g.started[0]) {
        if (DominoStop(g.boards[0]) != 0) core::ReportError(core::kWarning, 65, "SYS.DOM.STP.000");
        g.started[0] = false;
        core::ClearMenuFlags(core::Board0Started);
    }
    if (g.binocular && g.started[1]) {
        if (DominoStop(g.boards[1]) != 0) core::ReportError(core::kWarning, 65, "SYS.DOM.STP.001");
        g.started[1] = false;
        core::ClearMenuFlags(core::Board1Started);
    }
}

bool SetupGrabberBuffers(int timingSelector, int bufferCount, int board, int input, int format) {
    GrabberState& g = Grabber();
    const std::int32_t h = BoardHandle(board);
    const int count = bufferCount < 0 ? 0 : (bufferCount > 2 ? 2 : bufferCount);
    bool ok = true;
    const std::int32_t timing =
        timingSelector == kFieldTimingSelector ? g.fieldTiming : g.frameTiming;
    if (DominoActivateInputTiming(h, timing, 0) < 0) {
        core::ErrorReport box;
        box.icon = core::ReportIcon::Stop;
        box.text = "Cannot activate timing";
        core::CurrentErrorPresenter().Present(box);
        ok = false;
    }
    if (DominoSelectVideoInput(h, input) != 0) {
        core::ReportError(core::kCritical, 77, "SYS.DOM.INI.VIN");
        ok = false;
    }
    if (DominoSelectSyncInput(h, input) != 0) {
        core::ReportError(core::kCritical, 77, "SYS.DOM.INI.SYN");
        ok = false;
    }
    std::uint32_t size = 0;
    if (DominoGetImageBufferSize(h, &size) != 0) {
        core::ReportError(core::kCritical, 77, "SYS.DOM.INI.GBU");
        ok = false;
    }
    std::array<std::int32_t, 2> ids{-1, -1};
    for (int i = 0; i < count; ++i) {
        GrabberBuffer& buf = g.buffers[i];
        buf.block.reset(size ? new (std::nothrow) std::uint8_t[size]() : nullptr);
        buf.size = buf.block ? size : 0;
        buf.image = nullptr;
        if (!buf.block) {
            core::ReportError(core::kCritical, 77, "SYS.MEM.VAL.000");
            ok = false;
        }
        buf.id = DominoSetImageBuffer(h, buf.block.get(), buf.size, format, &buf.image);
        if (buf.id < 0) {
            core::ReportError(core::kCritical, 77, "SYS.DOM.SBU.000");
            ok = false;
        }
        ids[i] = buf.id;
    }
    if (DominoSetBufferList(h, ids.data(), count) != 0) {
        core::ReportError(core::kCritical, 77, "SYS.DOM.SBL.000");
        ok = false;
    }
    return ok;
}

void ReleaseGrabberBuffers(int bufferCount, int board) {
    GrabberState& g = Grabber();
    const std::int32_t h = BoardHandle(board);
    const int count = bufferCount < 0 ? 0 : (bufferCount > 2 ? 2 : bufferCount);
    if (DominoSetBufferList(h, nullptr, 0) != 0)
        core::ReportError(core::kError, 99, "SYS.DOM.SLS.000");
    for (int i = 0; i < count; ++i) {
        GrabberBuffer& buf = g.buffers[i];
        if (DominoReleaseImageBuffer(h, buf.id) != 0)
            core::ReportError(core::kError, 99, "SYS.DOM.REL.000");
        if (!buf.block) core::ReportError(core::kError, 99, "SYS.MEM.FRE.000");
        buf.block.reset();
        buf.size = 0;
        buf.id = -1;
        buf.image = nullptr;
    }
}

void WriteGainOffset(int board, float gain, float offset) {
    // One guard per board, both on the machine-wide mutex, so that two instances on one
    // machine never interleave their writes.
    static platform::SystemMutex guards[2] = {platform::SystemMutex("DOMINO0"),
                                              platform::SystemMutex("DOMINO0")};
    const int which = board == 1 ? 1 : 0;
    const bool held = guards[which].Lock(10);
    // Written whether or not the mutex was obtained.
    const std::int32_t h = BoardHandle(board);
    DominoWriteGain(h, gain);
    DominoWriteOffset(h, offset);
    if (held) guards[which].Unlock();
}

}  // namespace zel::video
