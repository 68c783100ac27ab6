#pragma once
// A camera as a board's frame source: [GRABBER] board0 = camera:/dev/videoN. V4L2
// memory-mapped streaming through a CaptureDevice; grey 8-bit pictures fitted into the
// 768 x 576 frame and split into the fields the tracker reads, 50 a second.
//
// Formats, in order of preference: GREY, YUYV, UYVY, then YUV420 and NV12 (what libv4l2
// converts compressed or colour formats into); only the luma is read. A picture larger than
// 768 x 576 is scaled down (nearest pixel, aspect kept), any picture is centred, and the
// border reads white so that it never looks like a pupil.
//
// Rates, asked in this order: 50 pictures a second (each picture one field, its line pairs
// averaged), 100 (every second picture is a field), 25 (the picture's even lines make one
// field, its odd lines the next). A camera at any other rate is sampled on the board's 50 Hz
// deadlines: a field that gets the picture of the field before, and a picture no field got,
// each count as lost. Gaps in the camera's sequence numbers count as lost fields too.

#include "video/capturedevice.h"
#include "video/grabber.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zel::video {

enum class CameraRate { Fields50, Frames100, Frames25, Other };

struct CameraFormat {
    std::uint32_t pixelFormat = 0;  // V4L2 four-character code
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    double picturesPerSecond = 0;  // 0 when the camera does not say
    CameraRate rate = CameraRate::Other;
};

class CameraSource : public FrameSource {
public:
    // Null, with why, when the device cannot stream a format we read.
    static std::unique_ptr<CameraSource> Open(std::shared_ptr<CaptureDevice> device,
                                              const std::string& path, std::string& why);
    ~CameraSource() override;

    void Render(std::uint64_t n, int lines, std::uint8_t* dst) override;
    void SetGainOffset(float gain, float offset) override;
    bool SelfPaced() const override { return m_format.rate != CameraRate::Other; }
    std::uint64_t TakeLost() override { return m_lost.exchange(0); }
    std::string Failure() const override;
    void SetAcquiring(bool on) override { m_interrupted.store(!on); }
    std::string Describe() const override { return "camera:" + m_path; }

    const CameraFormat& Format() const { return m_format; }
    // Whether the sliders drive the camera's own controls (else the grey levels are mapped).
    bool HasGainControl() const { return m_gainControl.id != 0; }
    bool HasOffsetControl() const { return m_offsetControl.id != 0; }

    // How long a camera may stay silent before it counts as gone.
    static constexpr int kSilenceMs = 1000;

private:
    struct Control {
        std::uint32_t id = 0;
        int minimum = 0, maximum = 0, step = 1, standard = 0;
    };
    struct Mapped {
        void* address = nullptr;
        std::size_t length = 0;
    };
    CameraSource() = default;
    bool Negotiate(std::string& why);
    bool StartStreaming(std::string& why);
    Control QueryControl(std::uint32_t id);
    void ApplyControls();
    // The next picture into m_picture: waits for one (Other: takes the newest ready one, or
    // keeps the last). False once the camera has failed.
    bool NextPicture(bool wait);
    bool Dequeue(bool& got);
    void Convert(const std::uint8_t* data, std::size_t bytes);
    void Fail(const std::string& why);

    std::shared_ptr<CaptureDevice> m_device;
    std::string m_path;
    int m_fd = -1;
    CameraFormat m_format;
    std::vector<Mapped> m_buffers;
    bool m_streaming = false;
    std::vector<std::uint8_t> m_picture;  // 768 x 576, the latest picture
    bool m_havePicture = false;
    std::int64_t m_lastSequence = -1;
    Control m_gainControl, m_offsetControl;
    // Written by any thread, applied on the rendering one.
    std::atomic<float> m_gain{1.0f}, m_offset{0.0f};
    std::atomic<bool> m_controlsChanged{false};
    float m_softGain = 1.0f, m_softOffset = 0.0f;
    std::atomic<std::uint64_t> m_lost{0};
    std::atomic<bool> m_interrupted{false};
    std::atomic<bool> m_failed{false};
    std::string m_failure;  // written once, before m_failed
};

// The "camera" kind of the source registry, on the system's devices.
std::unique_ptr<FrameSource> MakeCameraSource(const std::string& device);

}  // namespace zel::video
