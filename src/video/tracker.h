#pragma once
// The pupil tracker: finds the dark pupil in the tracking box of one video field and returns
// its centre in tracker units (X in 1/8 pixel from the box's left edge, Y in 1/8 frame line
// from its top edge; 0 means not found). Runs on the acquisition thread within one field:
// integer and single-precision arithmetic, stack arrays, no allocation.

#include "platform/numeric.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zel::video {

struct VideoSettings;

inline constexpr int kImageWidth = 768;
inline constexpr int kFieldLines = 288;
inline constexpr int kFrameLines = 576;
inline constexpr int kThresholdColumns = 500;
inline constexpr int kMaxUpperRejection = 11;

// The tracking-method byte: 1 contour method (initial), 0 circle-fit method.
enum TrackingMethodValue : std::uint8_t { kCircleFitMethod = 0, kContourMethod = 1 };

// Process-wide values read by the acquisition thread and written by other threads.
std::atomic<std::uint8_t>& TrackingMethod();
std::atomic<bool>& EyeTraceMode();
std::atomic<int>& UpperRejection();  // R, 0..11
// The 500 column thresholds that ApplyVideoSettings fills.
std::array<std::atomic<int>, kThresholdColumns>& ColumnThresholds();
void FillColumnThresholds(int threshold);
// Back to the initial values (tests).
void ResetTrackerState();

// Where the overlay pixels of eye-trace mode go (the live image window). Called on the
// acquisition thread; an implementation must not block.
class OverlaySink {
public:
    virtual ~OverlaySink() = default;
    virtual void SetPixel(int x, int y, std::uint32_t rgb) = 0;
};

inline constexpr std::uint32_t kOverlayRed = 0xff0000, kOverlayCyan = 0x00ffff,
                               kOverlayMagenta = 0xff00ff, kOverlayGreen = 0x00ff00,
                               kOverlayWhite = 0xffffff;

// Beyond the 500 thresholds held, columns up to the widest box plus the look-ahead.
inline constexpr int kThresholdSpan = kImageWidth + 32;

struct TrackerParameters {
    int boxWidth = 0;   // w, pixels
    int boxHeight = 0;  // h, field lines
    int step = 10;
    int lookAhead = 25;
    int diameter = 0;       // D
    int leftScanLimit = 0;  // w - D/2
    int firstRow = 0;
    int lastRow = 0;
    // Columns of the image the box may read: [minColumn, maxColumn] relative to box left.
    int minColumn = 0;
    int maxColumn = kImageWidth - 1;
    int maxRow = kFieldLines - 1;  // last field line below the box top that exists
    // The box's top-left pixel in a 768 x 288 field: field line box top / 2, column box left.
    std::ptrdiff_t origin = 0;
    std::array<std::uint8_t, kThresholdSpan> threshold{};

    // False when the box does not start inside the field or the diameter is not a search
    // length: the tracker then finds nothing and reads nothing.
    bool Usable() const { return boxWidth > 0 && boxHeight > 0; }
};

// The parameters for a box, diameter and the column thresholds (snapshot of the process-wide
// array unless given).
TrackerParameters PrepareTracking(const VideoSettings& settings);
TrackerParameters PrepareTracking(int boxLeft, int boxTop, int boxRight, int boxBottom,
                                  int diameter, int threshold);

struct TrackResult {
    std::int32_t rawX = 0;
    std::int32_t rawY = 0;
};

// image: the box's top-left pixel in a 768-pitch field image (field + params.origin); nothing
// is read outside that field. overlay may be null.
TrackResult TrackPupil(const TrackerParameters& params, const std::uint8_t* image,
                       OverlaySink* overlay, std::uint8_t method, int upperRejection);

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

bool IsGoodTriple(Point a, Point p, Point b);
Point BisectorCentre(Point a, Point p, Point b);

using platform::TruncToInt;

}  // namespace zel::video
