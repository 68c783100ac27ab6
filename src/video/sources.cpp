#include "video/sources.h"

#include "core/config.h"
#include "platform/files.h"
#include "platform/lebytes.h"
#include "video/camerasource.h"
#include "video/imagefile.h"
#include "video/videofile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace zel::video {

namespace {

std::string Cfg() {
    return core::ConfigPath(core::kMainConfigFile);
}

struct Registry {
    std::mutex mutex;
    std::map<std::string, SourceMaker> makers;  // by lower-case kind
};

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

void AddBuiltInKinds(Registry& r) {
    r.makers["replay"] = [](const SourceRequest& q) -> std::unique_ptr<FrameSource> {
        if (q.argument.empty()) return nullptr;
        std::string path = q.argument;
        if (path[0] != '/' && !q.baseDirectory.empty()) path = q.baseDirectory + "/" + path;
        if (IsEyeVideoPath(path)) {
            std::string why;
            std::unique_ptr<FrameSource> video = VideoFileSource::Open(path, q.fast, why);
            if (!video) std::fprintf(stderr, "zelmora: %s\n", why.c_str());
            return video;
        }
        return ReplaySource::Open(path, q.fast);
    };
    // A camera keeps its own pace whatever [GRABBER] pacing says.
    r.makers["camera"] = [](const SourceRequest& q) -> std::unique_ptr<FrameSource> {
        if (q.argument.empty()) return nullptr;
        return MakeCameraSource(q.argument);
    };
}

Registry& Sources() {
    static Registry r;
    static const bool ready = (AddBuiltInKinds(r), true);
    (void)ready;
    return r;
}

}  // namespace

bool IsEyeVideoPath(const std::string& path) {
    return path.size() > 4 && Lower(path.substr(path.size() - 4)) == ".mkv";
}

void RegisterFrameSource(const std::string& kind, SourceMaker maker) {
    Registry& r = Sources();
    std::lock_guard lock(r.mutex);
    r.makers[Lower(kind)] = std::move(maker);
}

void ResetFrameSources() {
    Registry& r = Sources();
    std::lock_guard lock(r.mutex);
    r.makers.clear();
    AddBuiltInKinds(r);
}

std::unique_ptr<FrameSource> CreateFrameSource(const std::string& value, int board, bool fast,
                                               const std::string& baseDirectory) {
    const std::size_t colon = value.find(':');
    SourceRequest request;
    request.board = board;
    request.argument = colon == std::string::npos ? std::string() : value.substr(colon + 1);
    request.baseDirectory = baseDirectory;
    request.fast = fast;
    SourceMaker maker;
    {
        Registry& r = Sources();
        std::lock_guard lock(r.mutex);
        auto it = r.makers.find(Lower(value.substr(0, colon)));
        if (it == r.makers.end()) return nullptr;
        maker = it->second;
    }
    // Made outside the lock: a source may read files.
    return maker(request);
}

bool ConfiguredFastPacing() {
    return core::EqualsNoCase(core::ReadStringKey("GRABBER", "pacing", "realtime", 39, Cfg()),
                              "fast");
}

int ConfiguredFastSleepMs() {
    return std::max(0, core::ReadIntKey("GRABBER", "fastsleep", 1, Cfg()));
}

std::unique_ptr<FrameSource> CreateConfiguredSource(int board) {
    const std::string key = "board" + std::to_string(board);
    const std::string value = core::ReadStringKey("GRABBER", key, "simulated", 255, Cfg());
    return CreateFrameSource(value, board, ConfiguredFastPacing(), core::ConfigDirectory());
}

ReplayWriter::~ReplayWriter() {
    if (m_file) Close();
}

bool ReplayWriter::Open(const std::string& path, int lines) {
    if (lines != 288 && lines != 576) return false;
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) return false;
    m_lines = lines;
    m_count = 0;
    platform::LeWriter header(kReplayHeaderSize);
    header.Bytes(kReplayMagic, sizeof kReplayMagic).U32(768).U32(static_cast<std::uint32_t>(lines));
    header.U32(0).U32(50).Zeros(8);
    return std::fwrite(header.Data().data(), 1, header.Size(), m_file) == header.Size();
}

bool ReplayWriter::Append(const std::uint8_t* image) {
    if (!m_file) return false;
    const std::size_t n = static_cast<std::size_t>(768) * m_lines;
    if (std::fwrite(image, 1, n, m_file) != n) return false;
    ++m_count;
    return true;
}

bool ReplayWriter::Close() {
    if (!m_file) return false;
    platform::LeWriter count;
    count.U32(m_count);
    bool ok = std::fseek(m_file, 16, SEEK_SET) == 0 &&
              std::fwrite(count.Data().data(), 1, 4, m_file) == 4;
    ok = std::fclose(m_file) == 0 && ok;
    m_file = nullptr;
    return ok;
}

std::unique_ptr<ReplaySource> ReplaySource::Open(const std::string& path, bool fast) {
    std::unique_ptr<ReplaySource> src(new ReplaySource());
    src->m_path = path;
    src->m_fast = fast;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
            std::string ext = entry.path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            if (entry.is_regular_file() && ext == ".pgm") names.push_back(entry.path().string());
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            std::optional<std::string> bytes = platform::ReadWholeFile(name);
            std::optional<GreyImage> img = bytes ? ParsePgm(*bytes) : std::nullopt;
            if (!img || img->width != 768 || (img->height != 288 && img->height != 576))
                return nullptr;
            if (src->m_lines == 0) src->m_lines = img->height;
            if (img->height != src->m_lines) return nullptr;
            src->m_images.push_back(std::move(img->pixels));
        }
        src->m_count = static_cast<std::uint32_t>(src->m_images.size());
        return src->m_count ? std::move(src) : nullptr;
    }
    // A FIFO or a device would block the board's start: regular files only.
    platform::FileResult opened = platform::FileResult::Ok;
    const int fd = platform::OpenRegularFile(path, O_RDONLY, opened);
    if (fd < 0) return nullptr;
    src->m_file = ::fdopen(fd, "rb");
    if (!src->m_file) {
        ::close(fd);
        return nullptr;
    }
    std::uint8_t header[kReplayHeaderSize];
    if (std::fread(header, 1, sizeof header, src->m_file) != sizeof header) return nullptr;
    platform::LeReader r(header, sizeof header);
    char magic[sizeof kReplayMagic];
    r.Bytes(magic, sizeof magic);
    const std::uint32_t width = r.U32();
    src->m_lines = static_cast<int>(r.U32());
    src->m_count = r.U32();
    if (std::memcmp(magic, kReplayMagic, sizeof magic) != 0 || width != 768) return nullptr;
    if ((src->m_lines != 288 && src->m_lines != 576) || src->m_count == 0) return nullptr;
    src->m_scratch.resize(static_cast<std::size_t>(768) * src->m_lines);
    return src;
}

ReplaySource::~ReplaySource() {
    if (m_file) std::fclose(m_file);
}

const std::uint8_t* ReplaySource::Image(std::uint64_t i) {
    i %= m_count;
    if (!m_file) return m_images[i].data();
    const std::size_t n = m_scratch.size();
    const long offset = static_cast<long>(kReplayHeaderSize + i * n);
    if (std::fseek(m_file, offset, SEEK_SET) != 0 ||
        std::fread(m_scratch.data(), 1, n, m_file) != n)
        std::memset(m_scratch.data(), 0, n);  // a cut file plays black images
    return m_scratch.data();
}

void ReplaySource::Render(std::uint64_t n, int lines, std::uint8_t* dst) {
    constexpr std::size_t w = 768;
    if (lines == m_lines) {
        std::memcpy(dst, Image(n), w * lines);
    } else if (lines == 288) {
        // A field out of a frame: its parity's lines.
        const std::uint8_t* frame = Image(n / 2);
        const int parity = static_cast<int>(n & 1);
        for (int r = 0; r < 288; ++r) std::memcpy(dst + r * w, frame + (2 * r + parity) * w, w);
    } else {
        // A frame woven from two fields.
        for (int parity = 0; parity < 2; ++parity) {
            const std::uint8_t* field = Image(2 * n + static_cast<std::uint64_t>(parity));
            for (int r = 0; r < 288; ++r) std::memcpy(dst + (2 * r + parity) * w, field + r * w, w);
        }
    }
}

}  // namespace zel::video
