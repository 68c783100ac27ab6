#include "video/camerasource.h"

#include <linux/videodev2.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zel::video {

namespace {

constexpr int kWidth = 768;
constexpr int kFrameLines = 576;
constexpr int kBufferCount = 4;
constexpr int kPollMs = 50;

// Luma position within the pixel of each format we read: bytes per pixel and offset.
struct Luma {
    std::uint32_t format;
    int step;
    int offset;
};
constexpr Luma kFormats[] = {{V4L2_PIX_FMT_GREY, 1, 0},
                             {V4L2_PIX_FMT_YUYV, 2, 0},
                             {V4L2_PIX_FMT_UYVY, 2, 1},
                             {V4L2_PIX_FMT_YUV420, 1, 0},
                             {V4L2_PIX_FMT_NV12, 1, 0}};

const Luma* LumaOf(std::uint32_t format) {
    for (const Luma& l : kFormats)
        if (l.format == format) return &l;
    return nullptr;
}

std::string FourCc(std::uint32_t f) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((f >> (8 * i)) & 0xff);
    return s;
}

bool Near(double rate, double want) {
    return std::fabs(rate - want) <= want * 0.01;
}

}  // namespace

std::unique_ptr<CameraSource> CameraSource::Open(std::shared_ptr<CaptureDevice> device,
                                                 const std::string& path, std::string& why) {
    std::unique_ptr<CameraSource> cam(new CameraSource());
    cam->m_device = std::move(device);
    cam->m_path = path;
    cam->m_fd = cam->m_device->Open(path);
    if (cam->m_fd < 0) {
        why = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (!cam->Negotiate(why) || !cam->StartStreaming(why)) return nullptr;
    cam->m_picture.assign(static_cast<std::size_t>(kWidth) * kFrameLines, 255);
    cam->m_gainControl = cam->QueryControl(V4L2_CID_GAIN);
    cam->m_offsetControl = cam->QueryControl(V4L2_CID_BRIGHTNESS);
    return cam;
}

CameraSource::~CameraSource() {
    if (m_fd < 0) return;
    // Whatever the state of a camera that has gone, everything is given back.
    if (m_streaming) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        m_device->Ioctl(m_fd, VIDIOC_STREAMOFF, &type);
    }
    for (const Mapped& m : m_buffers)
        if (m.address) m_device->Unmap(m.address, m.length);
    m_device->Close(m_fd);
}

bool CameraSource::Negotiate(std::string& why) {
    v4l2_capability cap{};
    if (m_device->Ioctl(m_fd, VIDIOC_QUERYCAP, &cap) != 0) {
        why = m_path + " is not a video device";
        return false;
    }
    const std::uint32_t caps =
        (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) {
        why = m_path + " cannot stream video capture";
        return false;
    }
    // The first format of our preference the camera (or libv4l2's conversion) offers.
    std::vector<std::uint32_t> offered;
    for (std::uint32_t i = 0; i < 64; ++i) {
        v4l2_fmtdesc d{};
        d.index = i;
        d.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (m_device->Ioctl(m_fd, VIDIOC_ENUM_FMT, &d) != 0) break;
        offered.push_back(d.pixelformat);
    }
    const Luma* chosen = nullptr;
    for (const Luma& l : kFormats)
        if (std::find(offered.begin(), offered.end(), l.format) != offered.end()) {
            chosen = &l;
            break;
        }
    if (!chosen) {
        why = m_path + " offers no grey or YUV format";
        return false;
    }
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.fmt.pix.width = kWidth;
    f.fmt.pix.height = kFrameLines;
    f.fmt.pix.pixelformat = chosen->format;
    f.fmt.pix.field = V4L2_FIELD_ANY;
    if (m_device->Ioctl(m_fd, VIDIOC_S_FMT, &f) != 0) {
        why = m_path + " refused the format " + FourCc(chosen->format);
        return false;
    }
    // The driver may have chosen another size, or even another format.
    const Luma* got = LumaOf(f.fmt.pix.pixelformat);
    const int minLine = static_cast<int>(f.fmt.pix.width) * (got ? got->step : 1);
    if (!got || f.fmt.pix.width == 0 || f.fmt.pix.height == 0 || f.fmt.pix.width > 8192 ||
        f.fmt.pix.height > 8192) {
        why = m_path + " set a format we cannot read: " + FourCc(f.fmt.pix.pixelformat);
        return false;
    }
    m_format.pixelFormat = f.fmt.pix.pixelformat;
    m_format.width = static_cast<int>(f.fmt.pix.width);
    m_format.height = static_cast<int>(f.fmt.pix.height);
    m_format.bytesPerLine = std::max(static_cast<int>(f.fmt.pix.bytesperline), minLine);

    // 50 pictures a second, else 100, else 25; else whatever the camera runs at.
    v4l2_streamparm p{};
    p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    const bool settable = m_device->Ioctl(m_fd, VIDIOC_G_PARM, &p) == 0 &&
                          (p.parm.capture.capability & V4L2_CAP_TIMEPERFRAME);
    auto rateOf = [](const v4l2_streamparm& q) {
        const v4l2_fract t = q.parm.capture.timeperframe;
        return t.numerator ? static_cast<double>(t.denominator) / t.numerator : 0.0;
    };
    double rate = rateOf(p);
    if (settable) {
        for (const unsigned want : {50u, 100u, 25u}) {
            v4l2_streamparm s{};
            s.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            s.parm.capture.timeperframe = {1, want};
            if (m_device->Ioctl(m_fd, VIDIOC_S_PARM, &s) == 0) rate = rateOf(s);
            if (Near(rate, want)) break;
        }
    }
    m_format.picturesPerSecond = rate;
    m_format.rate = Near(rate, 50)    ? CameraRate::Fields50
                    : Near(rate, 100) ? CameraRate::Frames100
                    : Near(rate, 25)  ? CameraRate::Frames25
                                      : CameraRate::Other;
    return true;
}

bool CameraSource::StartStreaming(std::string& why) {
    v4l2_requestbuffers req{};
    req.count = kBufferCount;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (m_device->Ioctl(m_fd, VIDIOC_REQBUFS, &req) != 0 || req.count < 2) {
        why = m_path + " has no memory-mapped buffers";
        return false;
    }
    for (std::uint32_t i = 0; i < req.count; ++i) {
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        b.index = i;
        if (m_device->Ioctl(m_fd, VIDIOC_QUERYBUF, &b) != 0) {
            why = m_path + ": cannot query buffer " + std::to_string(i);
            return false;
        }
        void* a = m_device->Map(m_fd, b.length, static_cast<long>(b.m.offset));
        if (a == MAP_FAILED) {
            why = m_path + ": cannot map buffer " + std::to_string(i);
            return false;
        }
        m_buffers.push_back({a, b.length});
        if (m_device->Ioctl(m_fd, VIDIOC_QBUF, &b) != 0) {
            why = m_path + ": cannot queue buffer " + std::to_string(i);
            return false;
        }
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (m_device->Ioctl(m_fd, VIDIOC_STREAMON, &type) != 0) {
        why = m_path + " does not start streaming";
        return false;
    }
    m_streaming = true;
    return true;
}

CameraSource::Control CameraSource::QueryControl(std::uint32_t id) {
    v4l2_queryctrl q{};
    q.id = id;
    if (m_device->Ioctl(m_fd, VIDIOC_QUERYCTRL, &q) != 0 ||
        (q.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY)) || q.maximum <= q.minimum)
        return {};
    return {id, q.minimum, q.maximum, std::max(1, q.step), q.default_value};
}

void CameraSource::SetGainOffset(float gain, float offset) {
    m_gain.store(gain);
    m_offset.store(offset);
    m_controlsChanged.store(true);
}

// Gain 1 and offset 0 are the camera's own defaults; gain 0 and 3, offset -1 and 1 its ends.
void CameraSource::ApplyControls() {
    if (!m_controlsChanged.exchange(false)) return;
    const float g = m_gain.load(), o = m_offset.load();
    auto set = [this](const Control& c, double towards) {
        // towards: -1 the minimum, 0 the default, 1 the maximum.
        if (!std::isfinite(towards)) return;
        towards = std::clamp(towards, -1.0, 1.0);
        const double span = towards < 0 ? c.standard - c.minimum : c.maximum - c.standard;
        long v = std::lround(c.standard + towards * span);
        v = c.minimum + (v - c.minimum) / c.step * c.step;
        v4l2_control ctl{c.id,
                         static_cast<std::int32_t>(std::clamp<long>(v, c.minimum, c.maximum))};
        m_device->Ioctl(m_fd, VIDIOC_S_CTRL, &ctl);
    };
    if (m_gainControl.id) set(m_gainControl, g >= 1 ? (g - 1) / 2.0 : g - 1.0);
    m_softGain = m_gainControl.id ? 1.0f : g;
    if (m_offsetControl.id) set(m_offsetControl, o);
    m_softOffset = m_offsetControl.id ? 0.0f : o;
}

void CameraSource::Fail(const std::string& why) {
    if (m_failed.load()) return;
    m_failure = why;
    m_failed.store(true);
}

std::string CameraSource::Failure() const {
    return m_failed.load() ? m_failure : std::string();
}

void CameraSource::Convert(const std::uint8_t* data, std::size_t bytes) {
    const Luma* luma = LumaOf(m_format.pixelFormat);
    const int w = m_format.width, h = m_format.height, bpl = m_format.bytesPerLine;
    if (bytes <
        static_cast<std::size_t>(bpl) * (h - 1) + static_cast<std::size_t>(w) * luma->step) {
        m_lost.fetch_add(1);  // a short picture is no picture
        return;
    }
    // Scaled down to fit, never up; centred.
    const double scale =
        std::min({1.0, static_cast<double>(kWidth) / w, static_cast<double>(kFrameLines) / h});
    const int dw = std::max(1, static_cast<int>(std::lround(w * scale)));
    const int dh = std::max(1, static_cast<int>(std::lround(h * scale)));
    const int ox = (kWidth - dw) / 2, oy = (kFrameLines - dh) / 2;
    std::uint8_t lut[256];
    const bool mapped = m_softGain != 1.0f || m_softOffset != 0.0f;
    if (mapped)
        for (int i = 0; i < 256; ++i) {
            const float v = static_cast<float>(i) * m_softGain + m_softOffset * 255.0f;
            lut[i] = std::isfinite(v)
                         ? static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L))
                         : 0;
        }
    std::fill(m_picture.begin(), m_picture.end(), 255);
    for (int y = 0; y < dh; ++y) {
        const int sy = static_cast<int>(static_cast<long long>(y) * h / dh);
        const std::uint8_t* line = data + static_cast<std::size_t>(sy) * bpl + luma->offset;
        std::uint8_t* out = m_picture.data() + static_cast<std::size_t>(oy + y) * kWidth + ox;
        for (int x = 0; x < dw; ++x) {
            const int sx = dw == w ? x : static_cast<int>(static_cast<long long>(x) * w / dw);
            const std::uint8_t v = line[sx * luma->step];
            out[x] = mapped ? lut[v] : v;
        }
    }
    m_havePicture = true;
}

bool CameraSource::Dequeue(bool& got) {
    got = false;
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    if (m_device->Ioctl(m_fd, VIDIOC_DQBUF, &b) != 0) {
        if (errno == EAGAIN) return true;
        Fail("the camera " + m_path + " stopped delivering pictures (" + std::strerror(errno) +
             "): unplugged?");
        return false;
    }
    if (b.index >= m_buffers.size()) {
        Fail("the camera " + m_path + " returned an unknown buffer");
        return false;
    }
    if (m_lastSequence >= 0 && b.sequence > m_lastSequence + 1) {
        const std::uint64_t gap = b.sequence - static_cast<std::uint64_t>(m_lastSequence) - 1;
        m_lost.fetch_add(m_format.rate == CameraRate::Frames100  ? (gap + 1) / 2
                         : m_format.rate == CameraRate::Frames25 ? 2 * gap
                                                                 : gap);
    }
    m_lastSequence = b.sequence;
    if (b.flags & V4L2_BUF_FLAG_ERROR)
        m_lost.fetch_add(1);
    else
        Convert(static_cast<const std::uint8_t*>(m_buffers[b.index].address),
                std::min<std::size_t>(b.bytesused, m_buffers[b.index].length));
    if (m_device->Ioctl(m_fd, VIDIOC_QBUF, &b) != 0) {
        Fail("the camera " + m_path + " does not take its buffer back: unplugged?");
        return false;
    }
    got = !(b.flags & V4L2_BUF_FLAG_ERROR);
    return true;
}

bool CameraSource::NextPicture(bool wait) {
    if (m_failed.load()) return false;
    ApplyControls();
    bool got = false;
    if (!wait && m_havePicture) {
        int fresh = 0;
        do {
            if (!Dequeue(got)) return false;
            fresh += got;
        } while (got);
        // One new picture a field: none repeats the last field's, more skip some.
        m_lost.fetch_add(fresh == 0 ? 1 : static_cast<std::uint64_t>(fresh - 1));
        return true;
    }
    // Polled in slices, so that a stop is seen at once and a silent camera counts as gone.
    for (int waited = 0; waited < kSilenceMs; waited += kPollMs) {
        if (!Dequeue(got)) return false;
        if (got) return true;
        if (m_interrupted.load()) return false;
        bool hangup = false;
        if (m_device->Poll(m_fd, kPollMs, &hangup) < 0 || hangup) {
            if (!Dequeue(got)) return false;  // the reason, when the kernel gives one
            if (got) return true;
            Fail("the camera " + m_path + " has gone: unplugged?");
            return false;
        }
    }
    Fail("the camera " + m_path + " sent no picture for " + std::to_string(kSilenceMs / 1000) +
         " s");
    return false;
}

void CameraSource::Render(std::uint64_t n, int lines, std::uint8_t* dst) {
    const CameraRate rate = m_format.rate;
    bool ok = true;
    if (n == 0) {
        // A new acquisition: the pictures queued meanwhile are stale, and no gap to the last
        // acquisition's is lost.
        bool got = true;
        while (got && Dequeue(got)) {
        }
        m_lastSequence = -1;
    }
    if (lines == kFrameLines) {
        // A frame is two field times: the newest picture of them.
        const int pictures =
            rate == CameraRate::Frames100 ? 4 : (rate == CameraRate::Fields50 ? 2 : 1);
        for (int i = 0; i < pictures && ok; ++i) ok = NextPicture(rate != CameraRate::Other);
        if (ok) std::memcpy(dst, m_picture.data(), m_picture.size());
        return;
    }
    constexpr std::size_t w = kWidth;
    if (rate == CameraRate::Frames25) {
        // Fields from the lines: the even ones of a new picture, then its odd ones.
        const int parity = static_cast<int>(n & 1);
        if (parity == 0 || !m_havePicture) ok = NextPicture(true);
        if (!ok) return;
        for (int r = 0; r < 288; ++r)
            std::memcpy(dst + r * w, m_picture.data() + (2 * r + parity) * w, w);
        return;
    }
    const int pictures = rate == CameraRate::Frames100 ? 2 : 1;
    for (int i = 0; i < pictures && ok; ++i) ok = NextPicture(rate != CameraRate::Other);
    if (!ok) return;
    // A progressive picture's field: its line pairs averaged, so that every field has the
    // same geometry.
    for (int r = 0; r < 288; ++r) {
        const std::uint8_t* a = m_picture.data() + 2 * r * w;
        const std::uint8_t* b = a + w;
        std::uint8_t* out = dst + r * w;
        for (std::size_t x = 0; x < w; ++x)
            out[x] = static_cast<std::uint8_t>((a[x] + b[x] + 1) >> 1);
    }
}

std::unique_ptr<FrameSource> MakeCameraSource(const std::string& device) {
    std::string why;
    std::unique_ptr<CameraSource> cam = CameraSource::Open(
        std::shared_ptr<CaptureDevice>(CreateSystemCaptureDevice()), device, why);
    if (!cam) std::fprintf(stderr, "zelmora: %s\n", why.c_str());
    return cam;
}

}  // namespace zel::video
