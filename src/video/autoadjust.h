#pragma once
// The automatic tools of the video calibration: the box search, the threshold and diameter
// from a grey-level profile across the pupil, and the valley threshold. They read one
// 768 x 576 calibration frame and write the record being edited, so that each runs on stored
// frames as on the live one.
//
// Calibration frame: the buffer the grabber fills for the calibration, bottom-up (memory line
// r holds image line 575 - r, as the calibration view's bottom-up bitmap draws it). The tools
// address it by memory line ("frame line") and read frame line 576 - y for window line y of
// the view, one image line above what the view shows there. Pixels outside the frame read as
// 255 (bright: never pupil).

#include "video/videosettings.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace zel::video {

inline constexpr int kCalibrationWidth = 768;
inline constexpr int kCalibrationLines = 576;
inline constexpr std::size_t kCalibrationFrameSize =
    static_cast<std::size_t>(kCalibrationWidth) * kCalibrationLines;

// A calibration frame (bottom-up) made from an image whose first line is the top of the
// picture (a PGM or PNG file, a replay image): 768 wide, at most 576 lines; narrower or
// shorter images are padded bright.
std::vector<std::uint8_t> CalibrationFrameFromImage(const std::uint8_t* pixels, int width,
                                                    int height);

// Box pixels whose level is strictly between low and high: window lines top to bottom - 1,
// columns left to right - 1.
int CountBoxPixels(const std::uint8_t* frame, const VideoSettings& box, int low, int high);

// Everything AutoThresholdDiameter measured, for the command line and the tests.
struct ProfileEstimate {
    bool measured = false;  // false: box too narrow for a profile; the record is unchanged
    int centreLine = 0;     // frame line R of the centre profile
    int profileLine = 0;    // the frame line used: R - 22, R or R + 22
    int samples = 0;        // K
    int darkest = 0;        // sample of the darkest point
    int e1 = 0, e2 = 0, e3 = 0, e4 = 0;
    int gradient = 0;  // g, half the largest gradient
    int threshold = 0;
    int diameter = 0;
};
// From the record's box; writes the record's threshold and diameter.
ProfileEstimate AutoThresholdDiameter(const std::uint8_t* frame, VideoSettings& s);

struct ValleyEstimate {
    int threshold = 40;  // the chosen level, stored in the record in every case
    int count = 0;       // box pixels within 10 levels of it
    bool error = false;  // count 0 or above 2000: the "Error" box
};
// From the record's box; writes the record's threshold.
ValleyEstimate ValleyThreshold(const std::uint8_t* frame, VideoSettings& s);

// One estimate of the box search: the dark level, the centre column and window line, and the
// box of 350 x 260 around them with its threshold and diameter.
struct BoxEstimate {
    int darkLevel = 0;  // L
    int cx = 0;         // centre column
    int v = 0;          // centre window line
    VideoSettings box;  // the record with the estimated box, threshold and diameter
};
BoxEstimate EstimateBox(const std::uint8_t* frame, const VideoSettings& s);

// The running search: estimates until 40 of them agree within a variance of 240 square pixels
// on both axes, restarting after more than 100.
class BoxSearch {
public:
    static constexpr int kMinEstimates = 40;
    static constexpr int kMaxEstimates = 100;
    static constexpr std::int64_t kMaxVariance = 240;
    static constexpr std::int64_t kStartVariance = 5000;

    // Whether another estimate is needed.
    bool NeedsMore() const {
        return m_count < kMinEstimates || m_varX > kMaxVariance || m_varV > kMaxVariance;
    }
    // One estimate on the frame: the record gets its box, threshold and diameter.
    BoxEstimate Step(const std::uint8_t* frame, VideoSettings& s);
    // The mean box and threshold into the record; false (record unchanged) without estimate.
    bool Finish(VideoSettings& s) const;

    int Count() const { return m_count; }
    int Restarts() const { return m_restarts; }
    std::int64_t VarianceX() const { return m_varX; }
    std::int64_t VarianceV() const { return m_varV; }

private:
    void Restart();

    int m_count = 0;
    int m_restarts = 0;
    std::int32_t m_sumX = 0, m_sumXX = 0, m_sumV = 0, m_sumVV = 0, m_sumThreshold = 0;
    std::int64_t m_varX = kStartVariance, m_varV = kStartVariance;
};

// A whole search on one stored frame (the command line, the tests, the benchmark): estimates
// until converged or `limit` estimates; the record gets the mean box and threshold.
struct SearchOutcome {
    bool converged = false;
    int estimates = 0;
    int restarts = 0;
    std::int64_t varianceX = 0, varianceV = 0;
    BoxEstimate last;
};
SearchOutcome SearchBox(const std::uint8_t* frame, VideoSettings& s, int limit = 10000);

}  // namespace zel::video
