#include "video/videofile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <mutex>

namespace zel::video {

namespace {

constexpr AVRational kFieldTime{1, 50};

std::string AvError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

bool UseSliceThreads(AVCodecContext* c, int threads) {
    c->thread_count = threads;
    c->thread_type = FF_THREAD_SLICE;
    return true;
}

}  // namespace

// ---- Writer ----------------------------------------------------------------------------

struct VideoWriter::Encoder {
    std::string path;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    bool headerWritten = false;
    mutable std::mutex errorMutex;
    std::string error;

    void Fail(const std::string& why) {
        std::lock_guard lock(errorMutex);
        if (error.empty()) error = why;
    }
    bool Failed() const {
        std::lock_guard lock(errorMutex);
        return !error.empty();
    }
    ~Encoder() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
    // Encoder output to the file.
    bool Drain() {
        for (;;) {
            const int r = avcodec_receive_packet(codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) {
                Fail("encoding: " + AvError(r));
                return false;
            }
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            const int w = av_interleaved_write_frame(format, packet);
            av_packet_unref(packet);
            if (w < 0) {
                Fail("writing " + path + ": " + AvError(w));
                return false;
            }
        }
    }
};

VideoWriter::VideoWriter(std::size_t queueFields) : m_slots(queueFields ? queueFields : 1) {
    for (Slot& s : m_slots) s.pixels.resize(static_cast<std::size_t>(kVideoWidth) * kVideoLines);
}

VideoWriter::~VideoWriter() {
    Close();
}

bool VideoWriter::Open(const std::string& path, std::string& why) {
    if (m_open) return false;
    auto e = std::make_unique<Encoder>();
    e->path = path;
    int r = avformat_alloc_output_context2(&e->format, nullptr, "matroska", path.c_str());
    const AVCodec* ffv1 = avcodec_find_encoder(AV_CODEC_ID_FFV1);
    if (r < 0 || !e->format || !ffv1) {
        why = "no Matroska muxer or FFV1 encoder in this FFmpeg";
        return false;
    }
    e->stream = avformat_new_stream(e->format, nullptr);
    e->codec = avcodec_alloc_context3(ffv1);
    e->frame = av_frame_alloc();
    e->packet = av_packet_alloc();
    if (!e->stream || !e->codec || !e->frame || !e->packet) {
        why = "out of memory";
        return false;
    }
    AVCodecContext* c = e->codec;
    c->width = kVideoWidth;
    c->height = kVideoLines;
    c->pix_fmt = AV_PIX_FMT_GRAY8;
    c->time_base = kFieldTime;
    c->framerate = AVRational{50, 1};
    c->gop_size = 1;  // every frame a key frame: any frame is read without the others
    c->level = 3;     // version 3: per-slice checksums, so that damage is detected
    // The four slices on two threads: a field well within its 20 ms on a loaded machine
    // (bench_eyevideo), leaving the other cores to the acquisition and the windows.
    UseSliceThreads(c, 2);
    av_opt_set_int(c->priv_data, "slicecrc", 1, 0);
    av_opt_set_int(c->priv_data, "slices", 4, 0);
    if (e->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((r = avcodec_open2(c, ffv1, nullptr)) < 0) {
        why = "cannot start the FFV1 encoder: " + AvError(r);
        return false;
    }
    avcodec_parameters_from_context(e->stream->codecpar, c);
    e->stream->time_base = kFieldTime;
    e->frame->format = AV_PIX_FMT_GRAY8;
    e->frame->width = kVideoWidth;
    e->frame->height = kVideoLines;
    if (av_frame_get_buffer(e->frame, 0) < 0) {
        why = "out of memory";
        return false;
    }
    if ((r = avio_open(&e->format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
        why = "cannot create " + path + ": " + AvError(r);
        return false;
    }
    m_encoder = std::move(e);
    m_queued = m_taken = 0;
    m_written = m_dropped = 0;
    m_closing = false;
    m_open = true;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void VideoWriter::OnStoredField(std::int32_t sample, const std::uint8_t* field, std::int32_t priorX,
                                std::int32_t priorY) {
    if (!m_open) return;
    const std::uint64_t queued = m_queued.load(std::memory_order_relaxed);
    for (;;) {
        const std::uint64_t taken = m_taken.load(std::memory_order_acquire);
        if (queued - taken < m_slots.size()) break;
        if (!m_waitForRoom) {
            m_dropped.fetch_add(1);
            return;
        }
        m_taken.wait(taken);
    }
    Slot& s = m_slots[queued % m_slots.size()];
    s.sample = sample;
    s.priorX = priorX;
    s.priorY = priorY;
    std::memcpy(s.pixels.data(), field, s.pixels.size());
    m_queued.store(queued + 1, std::memory_order_release);
    Wake();
}

void VideoWriter::Run() {
    Encoder& e = *m_encoder;
    for (;;) {
        // Every change the thread waits for moves m_wake after it is made, so that a change
        // between this load and the wait below is never missed.
        const std::uint64_t wake = m_wake.load(std::memory_order_acquire);
        const bool closing = m_closing.load();
        if (m_held.load() && !closing) {
            m_wake.wait(wake);
            continue;
        }
        const std::uint64_t queued = m_queued.load(std::memory_order_acquire);
        const std::uint64_t taken = m_taken.load(std::memory_order_relaxed);
        if (queued == taken) {
            if (closing) break;
            m_wake.wait(wake);
            continue;
        }
        const Slot& s = m_slots[taken % m_slots.size()];
        if (!e.Failed()) {
            if (!e.headerWritten) {
                const std::string prior = std::to_string(s.priorX) + "," + std::to_string(s.priorY);
                av_dict_set(&e.format->metadata, "ZELMORA_PRIOR", prior.c_str(), 0);
                const int r = avformat_write_header(e.format, nullptr);
                if (r < 0) e.Fail("writing " + e.path + ": " + AvError(r));
                e.headerWritten = r >= 0;
            }
            if (e.headerWritten && av_frame_make_writable(e.frame) >= 0) {
                for (int y = 0; y < kVideoLines; ++y)
                    std::memcpy(e.frame->data[0] + y * e.frame->linesize[0],
                                s.pixels.data() + y * kVideoWidth, kVideoWidth);
                e.frame->pts = s.sample;
                const int r = avcodec_send_frame(e.codec, e.frame);
                if (r < 0)
                    e.Fail("encoding: " + AvError(r));
                else if (e.Drain())
                    m_written.fetch_add(1);
            }
        }
        m_taken.store(taken + 1, std::memory_order_release);
        m_taken.notify_all();
    }
}

void VideoWriter::HoldBack() {
    m_held.store(true);
}

void VideoWriter::Release() {
    m_held.store(false);
    Wake();
}

void VideoWriter::Wake() {
    m_wake.fetch_add(1, std::memory_order_release);
    m_wake.notify_one();
}

bool VideoWriter::Close() {
    if (!m_open) return false;
    m_closing.store(true);
    Wake();
    m_thread.join();
    m_open = false;
    Encoder& e = *m_encoder;
    if (!e.headerWritten && !e.Failed()) {
        // A recording without a stored field still leaves a readable, empty video.
        const int r = avformat_write_header(e.format, nullptr);
        if (r < 0) e.Fail("writing " + e.path + ": " + AvError(r));
        e.headerWritten = r >= 0;
    }
    if (e.headerWritten) {
        avcodec_send_frame(e.codec, nullptr);
        e.Drain();
        const int r = av_write_trailer(e.format);
        if (r < 0) e.Fail("writing " + e.path + ": " + AvError(r));
    }
    if (e.format->pb) {
        const int r = avio_closep(&e.format->pb);
        if (r < 0) e.Fail("closing " + e.path + ": " + AvError(r));
    }
    return !e.Failed() && m_dropped.load() == 0;
}

std::string VideoWriter::Error() const {
    if (!m_encoder) return {};
    std::lock_guard lock(m_encoder->errorMutex);
    return m_encoder->error;
}

// ---- Reader ----------------------------------------------------------------------------

struct VideoReader::Decoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int stream = -1;
    AVRational timeBase{1, 50};
    ~Decoder() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format) avformat_close_input(&format);
    }
};

VideoReader::VideoReader() = default;
VideoReader::~VideoReader() = default;

std::unique_ptr<VideoReader> VideoReader::Open(const std::string& path, std::string& why) {
    std::unique_ptr<VideoReader> v(new VideoReader());
    v->m_decoder = std::make_unique<Decoder>();
    Decoder& d = *v->m_decoder;
    // A FIFO or a device would block, or never end: regular files only.
    platform::FileResult opened = platform::FileResult::Ok;
    const int fd = platform::OpenRegularFile(path, O_RDONLY, opened);
    if (fd < 0) {
        why = path + " " + platform::DescribeFileResult(opened);
        return nullptr;
    }
    ::close(fd);
    // Only Matroska: never a format FFmpeg guesses from outside bytes.
    const AVInputFormat* mkv = av_find_input_format("matroska");
    int r = avformat_open_input(&d.format, path.c_str(), mkv, nullptr);
    if (r < 0) {
        d.format = nullptr;
        why = "cannot read " + path + ": " + AvError(r);
        return nullptr;
    }
    if ((r = avformat_find_stream_info(d.format, nullptr)) < 0) {
        why = "cannot read " + path + ": " + AvError(r);
        return nullptr;
    }
    for (unsigned i = 0; i < d.format->nb_streams; ++i) {
        const AVCodecParameters* p = d.format->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && p->codec_id == AV_CODEC_ID_FFV1 &&
            p->format == AV_PIX_FMT_GRAY8 && p->width > 0 && p->width <= 4096 && p->height > 0 &&
            p->height <= 4096) {
            d.stream = static_cast<int>(i);
            break;
        }
    }
    if (d.stream < 0) {
        why = path + " holds no grey FFV1 video";
        return nullptr;
    }
    AVStream* st = d.format->streams[d.stream];
    d.timeBase = st->time_base;
    const AVCodec* ffv1 = avcodec_find_decoder(AV_CODEC_ID_FFV1);
    d.codec = avcodec_alloc_context3(ffv1);
    d.frame = av_frame_alloc();
    d.packet = av_packet_alloc();
    if (!d.codec || !d.frame || !d.packet ||
        avcodec_parameters_to_context(d.codec, st->codecpar) < 0 || !UseSliceThreads(d.codec, 4) ||
        avcodec_open2(d.codec, ffv1, nullptr) < 0) {
        why = "cannot start the FFV1 decoder";
        return nullptr;
    }
    v->m_width = st->codecpar->width;
    v->m_height = st->codecpar->height;
    // The count is the last frame's number + 1: read from the last key frame (every frame is
    // one) the index finds, near the end the duration gives.
    const std::int64_t estimate =
        d.format->duration > 0 ? av_rescale_q(d.format->duration, AV_TIME_BASE_Q, d.timeBase) : 0;
    if (av_seek_frame(d.format, d.stream, estimate, AVSEEK_FLAG_BACKWARD) >= 0) {
        while (av_read_frame(d.format, d.packet) >= 0) {
            if (d.packet->stream_index == d.stream) {
                const std::int64_t pts =
                    d.packet->pts == AV_NOPTS_VALUE ? d.packet->dts : d.packet->pts;
                v->m_frames = std::max(v->m_frames, av_rescale_q(pts, d.timeBase, kFieldTime) + 1);
            }
            av_packet_unref(d.packet);
        }
    }
    if (av_seek_frame(d.format, d.stream, 0, AVSEEK_FLAG_BACKWARD) < 0) {
        why = "cannot read " + path + " from its start";
        return nullptr;
    }
    if (const AVDictionaryEntry* t = av_dict_get(d.format->metadata, "ZELMORA_PRIOR", nullptr, 0)) {
        const std::string s = t->value;
        const std::size_t comma = s.find(',');
        std::int32_t x = 0, y = 0;
        if (comma != std::string::npos &&
            std::from_chars(s.data(), s.data() + comma, x).ec == std::errc() &&
            std::from_chars(s.data() + comma + 1, s.data() + s.size(), y).ec == std::errc())
            v->m_prior = std::make_pair(x, y);
    }
    v->m_nextFrame = 0;
    return v;
}

bool VideoReader::Next(std::int64_t* frame, std::uint8_t* dst) {
    Decoder& d = *m_decoder;
    for (;;) {
        const int r = av_read_frame(d.format, d.packet);
        if (r < 0) return false;
        if (d.packet->stream_index != d.stream) {
            av_packet_unref(d.packet);
            continue;
        }
        const std::int64_t pts = d.packet->pts == AV_NOPTS_VALUE ? d.packet->dts : d.packet->pts;
        const std::int64_t n = av_rescale_q(pts, d.timeBase, kFieldTime);
        const int sent = avcodec_send_packet(d.codec, d.packet);
        av_packet_unref(d.packet);
        if (sent < 0 || avcodec_receive_frame(d.codec, d.frame) < 0) return false;
        const bool fits = d.frame->width == m_width && d.frame->height == m_height &&
                          d.frame->format == AV_PIX_FMT_GRAY8;
        if (fits)
            for (int y = 0; y < m_height; ++y)
                std::memcpy(dst + static_cast<std::size_t>(y) * m_width,
                            d.frame->data[0] + y * d.frame->linesize[0], m_width);
        av_frame_unref(d.frame);
        if (!fits) return false;
        if (frame) *frame = n;
        m_nextFrame = n + 1;
        return true;
    }
}

bool VideoReader::Seek(std::int64_t n) {
    Decoder& d = *m_decoder;
    const std::int64_t ts = av_rescale_q(n, kFieldTime, d.timeBase);
    if (av_seek_frame(d.format, d.stream, ts, AVSEEK_FLAG_BACKWARD) < 0) return false;
    avcodec_flush_buffers(d.codec);
    m_nextFrame = -1;
    return true;
}

bool VideoReader::Read(std::int64_t n, std::uint8_t* dst) {
    if (n < 0) return false;
    if (n != m_nextFrame && !Seek(n)) return false;
    std::int64_t got = -1;
    // From the key frame at or before n (every frame is one) up to n.
    while (Next(&got, dst)) {
        if (got == n) return true;
        if (got > n) return false;  // a frame dropped from the video
    }
    return false;
}

}  // namespace zel::video

namespace zel::video {

std::unique_ptr<VideoFileSource> VideoFileSource::Open(const std::string& path, bool fast,
                                                       std::string& why) {
    std::unique_ptr<VideoFileSource> src(new VideoFileSource());
    src->m_reader = VideoReader::Open(path, why);
    if (!src->m_reader) return nullptr;
    if (src->m_reader->Width() != kVideoWidth || src->m_reader->Height() != kVideoLines ||
        src->m_reader->Frames() <= 0) {
        why = path + " is not an eye video of 768 x 288 fields";
        return nullptr;
    }
    src->m_path = path;
    src->m_fast = fast;
    src->m_scratch.resize(static_cast<std::size_t>(kVideoWidth) * kVideoLines);
    return src;
}

void VideoFileSource::Field(std::uint64_t n, std::uint8_t* dst) {
    const auto frames = static_cast<std::uint64_t>(m_reader->Frames());
    if (!m_reader->Read(static_cast<std::int64_t>(n % frames), dst)) {
        std::memset(dst, 0, static_cast<std::size_t>(kVideoWidth) * kVideoLines);
        m_lost.fetch_add(1);
    }
}

void VideoFileSource::Render(std::uint64_t n, int lines, std::uint8_t* dst) {
    if (lines == kVideoLines) {
        Field(n, dst);
        return;
    }
    constexpr std::size_t w = kVideoWidth;
    for (int parity = 0; parity < 2; ++parity) {
        Field(2 * n + static_cast<std::uint64_t>(parity), m_scratch.data());
        for (int r = 0; r < kVideoLines; ++r)
            std::memcpy(dst + (2 * r + parity) * w, m_scratch.data() + r * w, w);
    }
}

}  // namespace zel::video
