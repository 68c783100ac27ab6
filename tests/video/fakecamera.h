#pragma once
// A capture device in memory behind the kernel calls: the formats, size and rates it offers,
// a picture ready at each poll, and an unplug after a number of pictures.
#include "video/capturedevice.h"

#include <linux/videodev2.h>
#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace zel::video::testing {

class FakeCamera : public CaptureDevice {
public:
    std::vector<std::uint32_t> formats{V4L2_PIX_FMT_YUYV};
    int width = 640, height = 480;
    std::vector<unsigned> rates{50};  // what S_PARM accepts; the first is the starting rate
    bool timePerFrame = true;
    bool gain = false;                   // a gain control, 0 to 100, default 20
    int unplugAfter = -1;                // pictures delivered before the device goes
    bool silent = false;                 // polls time out
    std::vector<std::uint32_t> skipped;  // sequence numbers the camera never delivers
    // Luma of picture p at (x, y).
    std::function<std::uint8_t(int p, int x, int y)> pixel = [](int p, int x, int y) {
        return static_cast<std::uint8_t>(x + 3 * y + 7 * p);
    };

    // What the source did.
    std::map<std::uint32_t, std::int32_t> controls;
    int opened = 0, closed = 0, unmapped = 0;
    bool streaming = false;
    std::atomic<int> delivered{0};

    int Open(const std::string&) override {
        ++opened;
        return 7;
    }
    int Close(int) override {
        ++closed;
        return 0;
    }
    void* Map(int, std::size_t length, long offset) override {
        const std::size_t i = static_cast<std::size_t>(offset) / kStride;
        if (i >= m_buffers.size() || length > m_buffers[i].size()) return MAP_FAILED;
        return m_buffers[i].data();
    }
    int Unmap(void*, std::size_t) override {
        ++unmapped;
        return 0;
    }
    int Poll(int, int, bool* hangup) override {
        std::lock_guard lock(m_mutex);
        *hangup = Gone();
        if (*hangup) return 1;
        if (silent) return 0;
        ++m_ready;
        return 1;
    }
    int Ioctl(int, unsigned long request, void* arg) override {
        std::lock_guard lock(m_mutex);
        switch (request) {
            case VIDIOC_QUERYCAP: {
                auto* c = static_cast<v4l2_capability*>(arg);
                *c = {};
                c->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
                return 0;
            }
            case VIDIOC_ENUM_FMT: {
                auto* d = static_cast<v4l2_fmtdesc*>(arg);
                if (d->index >= formats.size()) return Error(EINVAL);
                d->pixelformat = formats[d->index];
                return 0;
            }
            case VIDIOC_S_FMT: {
                auto* f = static_cast<v4l2_format*>(arg);
                bool known = false;
                for (std::uint32_t x : formats) known |= x == f->fmt.pix.pixelformat;
                if (!known) f->fmt.pix.pixelformat = formats[0];
                m_format = f->fmt.pix.pixelformat;
                f->fmt.pix.width = static_cast<std::uint32_t>(width);
                f->fmt.pix.height = static_cast<std::uint32_t>(height);
                f->fmt.pix.bytesperline = static_cast<std::uint32_t>(width * Step());
                f->fmt.pix.sizeimage = static_cast<std::uint32_t>(width * height * Step());
                return 0;
            }
            case VIDIOC_G_PARM:
            case VIDIOC_S_PARM: {
                auto* p = static_cast<v4l2_streamparm*>(arg);
                if (request == VIDIOC_S_PARM) {
                    if (!timePerFrame) return Error(EINVAL);
                    const v4l2_fract t = p->parm.capture.timeperframe;
                    for (unsigned r : rates)
                        if (t.numerator == 1 && t.denominator == r) m_rate = r;
                }
                p->parm.capture.capability = timePerFrame ? V4L2_CAP_TIMEPERFRAME : 0;
                p->parm.capture.timeperframe = {1, m_rate ? m_rate : rates[0]};
                return 0;
            }
            case VIDIOC_REQBUFS: {
                auto* r = static_cast<v4l2_requestbuffers*>(arg);
                r->count = std::min<std::uint32_t>(r->count, 4);
                m_buffers.assign(r->count, std::vector<std::uint8_t>(
                                               static_cast<std::size_t>(width) * height * 2));
                return 0;
            }
            case VIDIOC_QUERYBUF: {
                auto* b = static_cast<v4l2_buffer*>(arg);
                if (b->index >= m_buffers.size()) return Error(EINVAL);
                b->length = static_cast<std::uint32_t>(m_buffers[b->index].size());
                b->m.offset = b->index * kStride;
                return 0;
            }
            case VIDIOC_QBUF:
                if (Gone()) return Error(ENODEV);
                m_queued.push_back(static_cast<v4l2_buffer*>(arg)->index);
                return 0;
            case VIDIOC_DQBUF: {
                if (Gone()) return Error(ENODEV);
                if (m_ready == 0 || m_queued.empty()) return Error(EAGAIN);
                --m_ready;
                while (std::find(skipped.begin(), skipped.end(), m_sequence) != skipped.end())
                    ++m_sequence;
                auto* b = static_cast<v4l2_buffer*>(arg);
                b->index = m_queued.front();
                m_queued.pop_front();
                Fill(m_buffers[b->index], static_cast<int>(m_sequence));
                b->sequence = m_sequence++;
                b->bytesused = static_cast<std::uint32_t>(width * height * Step());
                b->flags = 0;
                delivered.fetch_add(1);
                return 0;
            }
            case VIDIOC_STREAMON:
                streaming = true;
                return 0;
            case VIDIOC_STREAMOFF:
                streaming = false;
                return 0;
            case VIDIOC_QUERYCTRL: {
                auto* q = static_cast<v4l2_queryctrl*>(arg);
                if (!gain || q->id != V4L2_CID_GAIN) return Error(EINVAL);
                q->minimum = 0, q->maximum = 100, q->step = 1, q->default_value = 20, q->flags = 0;
                return 0;
            }
            case VIDIOC_S_CTRL: {
                auto* c = static_cast<v4l2_control*>(arg);
                controls[c->id] = c->value;
                return 0;
            }
            default:
                return Error(ENOTTY);
        }
    }

    // The luma of picture p as the camera sends it.
    std::uint8_t Luma(int p, int x, int y) const { return pixel(p, x, y); }

private:
    static constexpr std::size_t kStride = 0x100000;
    static int Error(int e) {
        errno = e;
        return -1;
    }
    bool Gone() const { return unplugAfter >= 0 && delivered.load() >= unplugAfter; }
    int Step() const {
        return m_format == V4L2_PIX_FMT_YUYV || m_format == V4L2_PIX_FMT_UYVY ? 2 : 1;
    }
    void Fill(std::vector<std::uint8_t>& buf, int p) const {
        const int step = Step();
        const int at = m_format == V4L2_PIX_FMT_UYVY ? 1 : 0;
        std::fill(buf.begin(), buf.end(), 128);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                buf[static_cast<std::size_t>(y * width + x) * step + at] = pixel(p, x, y);
    }

    std::mutex m_mutex;
    std::uint32_t m_format = 0;
    unsigned m_rate = 0;
    std::vector<std::vector<std::uint8_t>> m_buffers;
    std::deque<std::uint32_t> m_queued;
    int m_ready = 0;
    std::uint32_t m_sequence = 0;
};

}  // namespace zel::video::testing
