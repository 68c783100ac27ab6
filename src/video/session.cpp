#include "video/session.h"

#include "core/config.h"
#include "core/errors.h"
#include "platform/files.h"
#include "platform/sync.h"

#include <algorithm>

#include <sys/statvfs.h>

namespace zel::video {

namespace {

// The recording thread also wakes this often without a field: to see a stop, a stalled
// stream, or a field whose signal another waiter took.
constexpr int kWakeMs = 50;

}  // namespace

RecordingSession::RecordingSession(AcquisitionHost& host, SessionConfig config)
    : m_host(host), m_config(std::move(config)) {}

RecordingSession::~RecordingSession() {
    Stop();
}

bool RecordingSession::Start() {
    if (m_running || AcquisitionActive() || !Grabber().started[0]) return false;
    m_full = false;
    m_failed = false;
    m_horizontal.clear();
    m_vertical.clear();
    m_videoResult = SessionVideo{};
    m_video.reset();
    if (!m_config.videoPath.empty()) {
        m_videoResult.asked = true;
        m_video = std::make_unique<VideoWriter>(m_config.videoQueue);
        m_video->SetWaitForRoom(m_config.videoWaitsAtFastPacing &&
                                DominoStatus(BoardHandle(0)).fastPacing);
        if (!m_video->Open(m_config.videoPath, m_videoResult.error)) m_video.reset();
    }
    SetFieldRecorder(m_video.get());
    AttachFrameFollower();
    StartAcquisition(m_host, m_config.eyes, m_config.system, m_config.stopCommand, m_config.samples,
                     m_config.titleSuffix);
    m_running = true;
    m_thread = std::jthread([this](const std::stop_token& stop) { Run(stop); });
    return true;
}

void RecordingSession::StartStoring() {
    Stream().recording.store(1);
}

void RecordingSession::Run(const std::stop_token& stop) {
    platform::SetCurrentThreadPriority(platform::ThreadPriority::TimeCritical);
    RecordingStream& s = Stream();
    const std::shared_ptr<platform::AutoResetEvent> frameEvent =
        platform::CreateNamedEvent("ONEMOREFRAME");
    std::int32_t last = 0;
    while (!stop.stop_requested()) {
        frameEvent->Wait(kWakeMs);
        if (stop.stop_requested()) break;
        const std::int32_t frame = PublishedFrame();
        if (frame != last) {
            last = frame;
            if (m_config.storeAfterFrame > 0 && frame >= m_config.storeAfterFrame &&
                !s.recording.load())
                StartStoring();
            if (m_step) m_step(SessionFrame{frame, s.sampleIndex.load()});
            ReleaseFrame(frame);
        }
        if (s.sampleIndex.load() >= s.sampleLimit.load()) {
            std::lock_guard lock(m_mutex);
            m_full = true;
            m_cv.notify_all();
        } else if (s.boardFailed.load()) {
            std::lock_guard lock(m_mutex);
            m_failed = true;
            m_cv.notify_all();
        }
    }
}

bool RecordingSession::WaitSamples(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(m_mutex);
    m_cv.wait_until(lock, deadline, [this] { return m_full || m_failed; });
    return m_full;
}

void RecordingSession::Stop() {
    if (!m_running) return;
    // As an examination stops: the recording thread first, woken so that it ends at once.
    m_thread.request_stop();
    DetachFrameFollower();
    if (auto frameEvent = platform::CreateNamedEvent("ONEMOREFRAME")) frameEvent->Set();
    m_thread.join();
    m_board = DominoStatus(BoardHandle(0));
    StopAcquisition(m_config.system);
    const RecordingStream& s = Stream();
    const std::size_t n = static_cast<std::size_t>(
        std::clamp<std::int32_t>(s.sampleIndex.load(), 0, s.capacity.load()));
    m_horizontal.assign(s.horizontal.begin(), s.horizontal.begin() + static_cast<long>(n));
    m_vertical.assign(s.vertical.begin(), s.vertical.begin() + static_cast<long>(n));
    m_running = false;
    SetFieldRecorder(nullptr);
    if (m_video) {
        m_videoResult.complete = m_video->Close();
        m_videoResult.written = m_video->Written();
        m_videoResult.dropped = m_video->Dropped();
        m_videoResult.error = m_video->Error();
        m_video.reset();
    }
    // Told here, on the thread that stops, never from the acquisition's.
    if (!m_board.failure.empty()) core::ReportError(core::kError, 104, "SYS.CAM.LOS.000");
    if (m_videoResult.asked && !m_videoResult.complete)
        core::ReportError(core::kWarning, 106, "SYS.VID.WRT.000");
}

bool EyeVideoConfigured() {
    return !core::EqualsNoCase(core::ReadStringKey("GRABBER", "eyevideo", "on", 39,
                                                   core::ConfigPath(core::kMainConfigFile)),
                               "off");
}

bool EyeVideoSpaceShort(const std::string& directory) {
    struct statvfs v {};
    if (::statvfs(directory.c_str(), &v) != 0) return false;
    return static_cast<std::uint64_t>(v.f_bavail) * v.f_frsize < kEyeVideoDiskMargin;
}

bool RecordingSession::WriteCsv(const std::string& path,
                                const std::vector<SampleColumn>& more) const {
    return platform::WriteFileAtomic(path, FormatSampleCsv(m_horizontal, m_vertical, more));
}

bool HeadlessHost::LoadVideoSettings(VideoSettings& s) {
    const std::uint32_t eye = s.eye, system = s.system;
    const std::int32_t board = s.board, input = s.input;
    s = m_settings;
    s.eye = eye;
    s.system = system;
    s.board = board;
    s.input = input;
    return true;
}

void HeadlessHost::PostCommand(std::uint32_t) {
    m_posted.fetch_add(1);
}

}  // namespace zel::video

namespace zel::video {

std::string PrepareEyeVideo(const std::string& path) {
    if (path.empty() || !EyeVideoConfigured()) return {};
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (EyeVideoSpaceShort(directory)) core::ReportError(core::kWarning, 105, "SYS.VID.DSK.000");
    return path;
}

}  // namespace zel::video
