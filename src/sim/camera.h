#pragma once
// The virtual camera: an infrared eye image as a VNG camera sees it, rendered from the gaze
// of the virtual patient. 768 x 576 8-bit frames made of two interlaced 288-line fields, each
// drawn at its own time (field n at n * 20 ms). The pupil centre is the ground truth of the
// tracker's tests and benchmarks; it is drawn with anti-aliased edges, so it moves by
// fractions of a pixel.

#include "sim/lab.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zel::sim {

inline constexpr int kCameraWidth = 768;
inline constexpr int kCameraFieldLines = 288;
inline constexpr int kCameraFrameLines = 576;
inline constexpr double kFieldSeconds = 0.020;

// Every parameter of the picture (section [CAMERA] of zelvirtual.cfg; see camera.md).
// Positions are in frame pixels: x a column, y a frame line, downwards.
struct CameraParams {
    double pixelsPerDegreeH = 6.0;
    double pixelsPerDegreeV = 6.0;
    double centreX = 384.0;  // pupil centre at straight-ahead gaze
    double centreY = 288.0;
    double pupilRadius = 40.0;  // at pupil scale 1
    double irisRadius = 120.0;
    int pupilGrey = 40;
    int irisGrey = 88;
    int scleraGrey = 180;
    int skinGrey = 150;
    int lashGrey = 28;
    int glintGrey = 250;
    // Corneal reflections: offsets from the pupil centre at straight-ahead gaze; they move
    // with the cornea by glintFollow of the pupil's displacement.
    int glintCount = 2;
    double glintRadius = 4.0;
    double glint1X = -28.0, glint1Y = -27.0;
    double glint2X = 31.0, glint2Y = -25.0;
    double glintFollow = 0.5;
    // Upper lid: its edge is lidGap above the pupil centre at straight-ahead gaze, follows
    // lidFollow of the vertical gaze, and curves down by lidCurve * dx^2 towards the corners.
    double lidGap = 100.0;
    double lidFollow = 0.8;
    double lidCurve = 1.0 / 700.0;
    double lowerLidGap = 125.0;
    int lashCount = 30;
    double lashLength = 14.0;
    double lashWidth = 2.0;
    double noiseSigma = 2.0;  // grey levels
    double edgeBlur = 0.8;    // pixels of edge softness beyond one pixel
    double exposureMs = 8.0;  // motion blur: the image integrates this long before its time
    std::uint32_t seed = 20261218;
};

// Pupil visible in one field, in frame pixels, averaged over the exposure.
struct FieldTruth {
    std::uint64_t field = 0;
    double x = 0.0;
    double y = 0.0;
    double radius = 0.0;
    bool pupilVisible = false;
};

class VirtualCamera {
public:
    using GazeFn = std::function<EyeState(double t)>;
    // Without a gaze function the camera asks the process's virtual lab.
    explicit VirtualCamera(CameraParams params = {}, GazeFn gaze = {});

    // 288 lines: field n (even fields hold the even frame lines).
    void RenderField(std::uint64_t field, std::uint8_t* dst);
    // 576 lines: frame n, fields 2n and 2n + 1.
    void RenderFrame(std::uint64_t frame, std::uint8_t* dst);

    // Applied to the rendered grey levels: level * gain + offset * 255. Any thread.
    void SetGainOffset(float gain, float offset);

    // Pupil centre in frame pixels for a gaze.
    double PupilX(const EyeState& e) const;
    double PupilY(const EyeState& e) const;

    FieldTruth LastTruth() const;
    const CameraParams& Params() const { return m_params; }
    // The lab time of field 0, in seconds: a camera started again goes on from where the lab
    // is instead of going back in time. The rendering thread's.
    void SetTimeBase(double seconds) { m_timeBase = seconds; }

private:
    struct FieldState;
    void PrepareField(std::uint64_t field, FieldState& st);
    void RenderLine(const FieldState& st, int frameLine, std::uint8_t* dst) const;
    void UpdateLut();

    CameraParams m_params;
    GazeFn m_gaze;
    double m_timeBase = 0.0;
    std::vector<float> m_lashLength;  // per column, 0 where no lash hangs
    std::array<std::uint8_t, 1024> m_lut{};
    std::atomic<float> m_gain{1.0f};
    std::atomic<float> m_offset{0.0f};
    float m_lutGain = -1.0f, m_lutOffset = 0.0f;
    mutable std::mutex m_truthMutex;
    FieldTruth m_truth;
};

// Reads [CAMERA] of an INI-like text (zelvirtual.cfg): "key = value" lines; unknown keys and
// other sections are ignored, missing keys keep their defaults.
CameraParams ParseCameraParams(const std::string& text);

}  // namespace zel::sim
