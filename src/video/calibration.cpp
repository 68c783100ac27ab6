#include "video/calibration.h"

#include "core/appstate.h"
#include "display/graph.h"
#include "platform/sync.h"
#include "video/acquisition.h"
#include "video/grabber.h"
#include "video/tracker.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace zel::video {

namespace {

constexpr int kFrameTimingSelector = 1;  // anything but 7: the frame timing
constexpr int kBottomUpFormat = 1;
constexpr int kLiveMode = 9, kLiveFlag = 1;
constexpr int kNewRecordDiameter = 120;

}  // namespace

std::string LiveViewTitle(std::uint32_t eye, std::uint32_t system) {
    std::string t = eye == kLeftEyeBit ? "Live - (Left eye, " : "Live - (Right eye, ";
    t += system == kHelmet ? "Helmet)" : (system == kFreeField ? "Free Field)" : "Glasses)");
    return t;
}

std::array<std::uint8_t, 256> DisplayMapping(bool binary, bool threeBand, int t) {
    std::array<std::uint8_t, 256> map{};
    const auto limit = [](int v) { return std::clamp(v, 0, 256); };
    for (int level = 0; level < 256; ++level) {
        if (binary)
            map[level] = level < limit(t) ? 255 : 0;
        else if (threeBand)
            map[level] = level < limit(t - 20) ? 255 : (level < limit(t + 20) ? 128 : 0);
        else
            map[level] = static_cast<std::uint8_t>(level);
    }
    return map;
}

std::array<ReportRow, 8> CalibrationReport(const VideoSettings& s) {
    return {{{"Box Height", std::to_string(std::abs(s.boxTop - s.boxBottom))},
             {"Box Width", std::to_string(std::abs(s.boxLeft - s.boxRight))},
             {"Box Center(X)", std::to_string((s.boxLeft + s.boxRight) / 2)},
             {"Box Center(Y)", std::to_string((s.boxTop + s.boxBottom) / 2)},
             {"Gain", display::FormatFixed(s.gain, 2)},
             {"Offset", display::FormatFixed(s.offset, 2)},
             {"Threshold", std::to_string(s.threshold)},
             {"Diameter", std::to_string(s.diameter)}}};
}

void ClampToView(int& x, int& y) {
    x = std::clamp(x, 0, kViewWidth - 1);
    y = std::clamp(y, 0, kViewHeight - 1);
}

void NormaliseDrawnBox(VideoSettings& s) {
    if (s.boxLeft > s.boxRight) std::swap(s.boxLeft, s.boxRight);
    if (s.boxTop > s.boxBottom) std::swap(s.boxTop, s.boxBottom);
    // Both sides move by half the excess, rounded up.
    const int width = s.boxRight - s.boxLeft;
    if (width > kMaxBoxWidth) {
        const int side = -((kMaxBoxWidth - width) >> 1);
        s.boxLeft += side;
        s.boxRight -= side;
    }
    const int height = s.boxBottom - s.boxTop;
    if (height > kMaxBoxHeight) {
        const int side = -((kMaxBoxHeight - height) >> 1);
        s.boxTop += side;
        s.boxBottom -= side;
    }
}

VideoCalibration::VideoCalibration(CalibrationHost& host) : m_host(host) {}

VideoCalibration::~VideoCalibration() {
    Stop();
    Release();
}

void VideoCalibration::SwitchSpotOn(std::uint32_t system) {
    m_system = system;
    if (SpotLampUsed(system)) m_host.SwitchSpotLamp(true);
    m_spotOn = true;
}

void VideoCalibration::Start(std::uint32_t eye, std::uint32_t system) {
    m_system = system;
    m_board = BoardFor(eye, system);
    SetupGrabberBuffers(kFrameTimingSelector, 1, m_board, InputFor(eye, system), kBottomUpFormat);
    VideoSettings r;
    r.board = m_board;
    r.input = InputFor(eye, system);
    r.eye = eye;
    r.system = system;
    // Left open: a new record has no box (top and bottom 0 too) and the diameter 120, the
    // middle of its slider, until the search or the operator sets them.
    if (!m_host.LoadSettings(r)) {
        r.boxTop = r.boxBottom = 0;
        r.diameter = kNewRecordDiameter;
    }
    ApplyVideoSettings(r);
    SetRecord(r);
    m_frame = Grabber().buffers[0].image;
    m_started = true;
    core::SetMenuFlags(core::LiveVideoOn | core::VideoWindowOpen);
    m_polling = std::thread(&VideoCalibration::PollingThread, this);
    m_search = std::thread(&VideoCalibration::SearchThread, this);
    DominoAcquire(BoardHandle(m_board), kLiveMode, kLiveFlag);
    ApplyMapping(kNoPreview);
    if (r.boxRight != r.boxLeft)
        core::SetMenuFlags(core::BoxShown);
    else
        ToggleSearch();
    m_host.GreyMenus();
    m_host.InvalidateReport();
}

void VideoCalibration::Stop() {
    core::ClearMenuFlags(core::AutoBoxSearch | core::LiveVideoOn | core::BoxDragging |
                         core::BoxShown | core::VideoWindowOpen | core::BinaryView |
                         core::ThreeBandView);
    WakeSearch();
    // Joined rather than given 100 ms: the buffer they read is released next.
    if (m_polling.joinable()) m_polling.join();
    if (m_search.joinable()) m_search.join();
    if (m_spotOn) {
        if (SpotLampUsed(m_system)) m_host.SwitchSpotLamp(false);
        m_spotOn = false;
    }
}

void VideoCalibration::Release() {
    if (!m_started) return;
    m_started = false;
    DominoAcquire(BoardHandle(m_board), 0, 0);
    m_host.RestoreMenus();
    {
        std::lock_guard lock(m_frameMutex);
        m_frame = nullptr;
    }
    ReleaseGrabberBuffers(1, m_board);
}

VideoSettings VideoCalibration::Record() const {
    std::lock_guard lock(m_recordMutex);
    return m_record;
}

void VideoCalibration::SetRecord(const VideoSettings& s) {
    {
        std::lock_guard lock(m_recordMutex);
        m_record = s;
    }
    m_host.InvalidateReport();
    m_host.InvalidateView();
}

void VideoCalibration::MousePress(int x, int y) {
    ClampToView(x, y);
    {
        std::lock_guard lock(m_recordMutex);
        m_record.boxLeft = x;
        m_record.boxTop = y;
    }
    core::SetMenuFlags(core::BoxShown | core::BoxDragging);
    m_host.InvalidateView();
}

void VideoCalibration::MouseMove(int x, int y) {
    if (!core::TestFlag(core::BoxDragging)) return;
    ClampToView(x, y);
    {
        std::lock_guard lock(m_recordMutex);
        m_record.boxRight = x;
        m_record.boxBottom = y;
    }
    m_host.InvalidateView();
}

void VideoCalibration::MouseRelease(int x, int y) {
    if (!core::TestFlag(core::BoxDragging)) return;
    // The release point ends the box as a last move would.
    MouseMove(x, y);
    core::ClearMenuFlags(core::BoxDragging);
    {
        std::lock_guard lock(m_recordMutex);
        NormaliseDrawnBox(m_record);
    }
    m_host.InvalidateReport();
    m_host.InvalidateView();
}

void VideoCalibration::PreviewGain(float gain) {
    WriteGainOffset(m_board, gain, Record().offset);
}

void VideoCalibration::PreviewOffset(float offset) {
    WriteGainOffset(m_board, Record().gain, offset);
}

void VideoCalibration::RestoreBoard() {
    const VideoSettings r = Record();
    WriteGainOffset(m_board, r.gain, r.offset);
}

void VideoCalibration::SetGain(float gain) {
    VideoSettings r = Record();
    r.gain = gain;
    SetRecord(r);
}

void VideoCalibration::SetOffset(float offset) {
    VideoSettings r = Record();
    r.offset = offset;
    SetRecord(r);
}

void VideoCalibration::PreviewThreshold(int threshold) {
    ApplyMapping(std::clamp(threshold, 0, 255));
}

void VideoCalibration::EndThresholdPreview() {
    ApplyMapping(kNoPreview);
}

void VideoCalibration::SetThreshold(int threshold) {
    VideoSettings r = Record();
    r.threshold = threshold;
    SetRecord(r);
    ApplyMapping(kNoPreview);
}

void VideoCalibration::SetDiameter(int diameter) {
    VideoSettings r = Record();
    r.diameter = diameter;
    SetRecord(r);
}

void VideoCalibration::Defaults() {
    VideoSettings r = Record();
    ResetVideoSettings(r);
    ApplyVideoSettings(r);
    SetRecord(r);
    ApplyMapping(kNoPreview);
}

// The two views exclude each other: turning one on turns the other off.
void VideoCalibration::ToggleView(std::uint64_t view, std::uint64_t other) {
    if (core::TestFlag(view))
        core::ClearMenuFlags(view);
    else {
        core::ClearMenuFlags(other);
        core::SetMenuFlags(view);
    }
    ApplyMapping(m_previewThreshold.load());
}

void VideoCalibration::ToggleBinaryView() {
    ToggleView(core::BinaryView, core::ThreeBandView);
}

void VideoCalibration::ToggleThreeBandView() {
    ToggleView(core::ThreeBandView, core::BinaryView);
}

void VideoCalibration::ToggleSearch() {
    if (core::TestFlag(core::AutoBoxSearch))
        core::ClearMenuFlags(core::AutoBoxSearch);
    else
        core::SetMenuFlags(core::AutoBoxSearch);
    WakeSearch();
}

bool VideoCalibration::SearchRunning() const {
    return core::TestFlag(core::AutoBoxSearch);
}

ProfileEstimate VideoCalibration::AutoThreshold() {
    std::vector<std::uint8_t> frame(kCalibrationFrameSize);
    CopyFrame(frame.data());
    VideoSettings r = Record();
    const ProfileEstimate e = AutoThresholdDiameter(frame.data(), r);
    SetRecord(r);
    return e;
}

ValleyEstimate VideoCalibration::Valley() {
    DominoAcquire(BoardHandle(m_board), 0, 0);
    std::vector<std::uint8_t> frame(kCalibrationFrameSize);
    CopyFrame(frame.data());
    VideoSettings r = Record();
    const ValleyEstimate e = ValleyThreshold(frame.data(), r);
    if (e.error) m_host.ShowValleyError();
    SetRecord(r);
    DominoAcquire(BoardHandle(m_board), kLiveMode, kLiveFlag);
    return e;
}

SaveOutcome VideoCalibration::SaveChecked() {
    if (SearchRunning()) {
        ToggleSearch();
        return SaveOutcome::SearchStopped;
    }
    VideoSettings r = Record();
    switch (CheckBox(r)) {
        case BoxCheck::TooLarge:
            return SaveOutcome::TooLarge;
        case BoxCheck::TooSmall:
            return SaveOutcome::TooSmall;
        default:
            break;  // drawn and searched boxes always lie in the view
    }
    if (!m_host.SaveSettings(r)) return SaveOutcome::Failed;
    SetRecord(r);
    return SaveOutcome::Saved;
}

// The record's threshold, so that the binary and three-band views also follow the automatic
// tools; the threshold slider's level while it moves.
std::array<std::uint8_t, 256> VideoCalibration::Mapping() const {
    const int preview = m_previewThreshold.load();
    return DisplayMapping(core::TestFlag(core::BinaryView), core::TestFlag(core::ThreeBandView),
                          preview >= 0 ? preview : Record().threshold);
}

void VideoCalibration::ApplyMapping(int previewThreshold) {
    m_previewThreshold.store(previewThreshold);
    m_host.InvalidateView();
}

void VideoCalibration::CopyFrame(std::uint8_t* dst) const {
    std::lock_guard lock(m_frameMutex);
    std::memcpy(dst, m_latest.data(), kCalibrationFrameSize);
}

void VideoCalibration::PollingThread() {
    platform::SetCurrentThreadPriority(platform::ThreadPriority::Lowest);
    const std::int32_t handle = BoardHandle(m_board);
    while (core::TestFlag(core::LiveVideoOn)) {
        // The board fills its buffer during this call, on this thread.
        if (DominoCheckTransferStatus(handle) != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        {
            std::lock_guard lock(m_frameMutex);
            if (m_frame) std::memcpy(m_latest.data(), m_frame, kCalibrationFrameSize);
        }
        m_framesPolled.fetch_add(1);
        m_host.InvalidateView();
    }
}

void VideoCalibration::WakeSearch() {
    std::lock_guard lock(m_wakeMutex);
    m_wake.notify_all();
}

void VideoCalibration::SearchThread() {
    platform::SetCurrentThreadPriority(platform::ThreadPriority::Lowest);
    while (core::TestFlag(core::LiveVideoOn)) {
        if (!core::TestFlag(core::AutoBoxSearch)) {
            // Sleeps 500 ms between looks at the flag; a toggle or the closing wakes it.
            std::unique_lock lock(m_wakeMutex);
            m_wake.wait_for(lock, std::chrono::milliseconds(500), [] {
                return core::TestFlag(core::AutoBoxSearch) || !core::TestFlag(core::LiveVideoOn);
            });
            continue;
        }
        RunOneSearch();
    }
}

void VideoCalibration::RunOneSearch() {
    BoxSearch search;
    std::vector<std::uint8_t> frame(kCalibrationFrameSize);
    auto on = [] { return core::TestFlag(core::AutoBoxSearch | core::LiveVideoOn); };
    // The buffer holds no picture before the board's first frame: an estimate there would be
    // an outlier that keeps the variance up for a hundred estimates.
    while (m_framesPolled.load() == 0 && on())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    while (search.NeedsMore() && on()) {
        CopyFrame(frame.data());
        VideoSettings r = Record();
        search.Step(frame.data(), r);
        {
            std::lock_guard lock(m_recordMutex);
            m_record.boxLeft = r.boxLeft;
            m_record.boxTop = r.boxTop;
            m_record.boxRight = r.boxRight;
            m_record.boxBottom = r.boxBottom;
            m_record.threshold = r.threshold;
            m_record.diameter = r.diameter;
        }
        m_estimates.fetch_add(1);
        core::SetMenuFlags(core::BoxShown);
        m_host.InvalidateReport();
        m_host.InvalidateView();
    }
    bool finished;
    {
        std::lock_guard lock(m_recordMutex);
        finished = search.Finish(m_record);
    }
    if (finished) {
        core::SetMenuFlags(core::BoxShown);
        m_host.InvalidateReport();
        m_host.InvalidateView();
        if (core::TestFlag(core::LiveVideoOn)) m_host.Beep();
    }
    // The search counts as running until its result is stored and announced.
    core::ClearMenuFlags(core::AutoBoxSearch);
}

}  // namespace zel::video
