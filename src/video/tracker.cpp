#include "video/tracker.h"

#include "video/videosettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zel::video {

namespace {

constexpr float kHugeSlope = 3.4028235e38f;
// Chords kept per field: the outline holds 2 points per chord and at most 300 points.
constexpr int kMaxChords = 150;
constexpr int kMaxOutline = 300;
constexpr int kMaxCentres = 151;

struct Sums {
    std::int64_t sy = 0, syy = 0, sx = 0, sxx = 0, sxy = 0;
    void Clear() { *this = Sums{}; }
};

struct Fit {
    float a = 0.0f;
    float b = 0.0f;
};

// Dark test against the column's threshold. Pixels outside the field image read as bright,
// so a box near an edge never reads memory outside the image.
class Field {
public:
    Field(const TrackerParameters& p, const std::uint8_t* image) : m_p(p), m_image(image) {}
    bool Dark(int row, int c) const {
        if (c < m_p.minColumn || c > m_p.maxColumn || row < 0 || row > m_p.maxRow) return false;
        const int t =
            c < 0 ? m_p.threshold[0] : m_p.threshold[c < kThresholdSpan ? c : kThresholdSpan - 1];
        return m_image[static_cast<std::ptrdiff_t>(row) * kImageWidth + c] <= t;
    }

private:
    const TrackerParameters& m_p;
    const std::uint8_t* m_image;
};

// x = a + b*y, from the sums. The first fit divides the second moments as 64-bit integers;
// the refit divides everything in single precision.
Fit AxisFit(const Sums& s, int n, bool integerMoments) {
    const float fn = static_cast<float>(n);
    const float ybar = static_cast<float>(s.sy) / fn;
    const float xbar = static_cast<float>(s.sx) / fn;
    float vy, cxy;
    if (integerMoments) {
        vy = static_cast<float>(s.syy / n) - ybar * ybar;
        cxy = static_cast<float>(s.sxy / n) - ybar * xbar;
    } else {
        vy = static_cast<float>(s.syy) / fn - ybar * ybar;
        cxy = static_cast<float>(s.sxy) / fn - ybar * xbar;
    }
    Fit f;
    // Left open: with every chord on one row (vy = 0) the slope is undefined; we take a
    // vertical axis (b = 0) through the mean midpoint.
    if (vy != 0.0f) f.b = cxy / vy;
    f.a = xbar - f.b * ybar;
    return f;
}

std::int32_t Deviation(const Fit& f, std::int32_t y, std::int32_t m) {
    const float prod = static_cast<float>(y) * f.b;
    const float sum = prod + f.a;
    return TruncToInt(sum - static_cast<float>(m));
}

void DrawFit(OverlaySink* overlay, const Fit& f, const TrackerParameters& p, std::uint32_t rgb) {
    for (int r = 0; r < p.boxHeight; ++r) {
        const float x64 = static_cast<float>(r * 64) * f.b + f.a;
        overlay->SetPixel(TruncToInt(x64 / 64.0f) / 2, r, rgb);
    }
}

}  // namespace

// Left open: no menu command of the workstation changes the tracking method; the byte keeps
// its initial contour method unless a program (the console, a test, zelmora-cli --method)
// sets it.
std::atomic<std::uint8_t>& TrackingMethod() {
    static std::atomic<std::uint8_t> method{kContourMethod};
    return method;
}

std::atomic<bool>& EyeTraceMode() {
    static std::atomic<bool> on{false};
    return on;
}

std::atomic<int>& UpperRejection() {
    static std::atomic<int> r{0};
    return r;
}

std::array<std::atomic<int>, kThresholdColumns>& ColumnThresholds() {
    static std::array<std::atomic<int>, kThresholdColumns> t{};
    return t;
}

void FillColumnThresholds(int threshold) {
    for (auto& t : ColumnThresholds()) t.store(threshold, std::memory_order_relaxed);
}

void ResetTrackerState() {
    TrackingMethod().store(kContourMethod);
    EyeTraceMode().store(false);
    UpperRejection().store(0);
    FillColumnThresholds(0);
}

namespace {

TrackerParameters Prepare(int boxLeft, int boxTop, int boxRight, int boxBottom, int diameter) {
    TrackerParameters p;
    // The box must start inside the field and the search length fit a line: anything else
    // gives parameters that track nothing, so the acquisition thread never reads outside its
    // buffer. Sizes in 64 bits, since the settings may hold any 32-bit values.
    const int originRow = boxTop / 2;
    if (boxLeft < 0 || boxLeft >= kImageWidth || boxTop < 0 || originRow >= kFieldLines ||
        diameter < kMinDiameter || diameter > kMaxDiameter)
        return p;
    const std::int64_t width = std::llabs(std::int64_t{boxRight} - boxLeft);
    const std::int64_t height = std::llabs(std::int64_t{boxBottom / 2} - originRow);
    // Beyond the image every pixel reads as bright: wider or taller boxes see nothing more.
    p.boxWidth = static_cast<int>(std::min<std::int64_t>(width, kImageWidth));
    p.boxHeight = static_cast<int>(std::min<std::int64_t>(height, kFieldLines));
    p.diameter = diameter;
    p.leftScanLimit = p.boxWidth - (diameter >> 1);
    const int h = p.boxHeight;
    const int twentieth = (h + 10) / 20;                // round(h * 1/20)
    const int nineteenTwentieths = (h * 19 + 10) / 20;  // round(h * 19/20)
    int first = h / 2 - 120;
    if (first < 0) first = 1;
    if (first < twentieth) first = twentieth;
    int last = h / 2 + 120;
    if (last >= h) last = h - 1;
    if (last > nineteenTwentieths) last = nineteenTwentieths;
    p.firstRow = first;
    p.lastRow = last;
    p.minColumn = -boxLeft;
    p.maxColumn = kImageWidth - 1 - boxLeft;
    p.maxRow = kFieldLines - 1 - originRow;
    p.origin = static_cast<std::ptrdiff_t>(originRow) * kImageWidth + boxLeft;
    return p;
}

}  // namespace

TrackerParameters PrepareTracking(const VideoSettings& s) {
    TrackerParameters p = Prepare(s.boxLeft, s.boxTop, s.boxRight, s.boxBottom, s.diameter);
    auto& held = ColumnThresholds();
    // Left open: columns beyond the 500 thresholds held (wide boxes, the look-ahead) compare
    // against the last one held, which is the same value as every other column.
    for (int c = 0; c < kThresholdSpan; ++c) {
        const int t =
            held[c < kThresholdColumns ? c : kThresholdColumns - 1].load(std::memory_order_relaxed);
        p.threshold[c] = static_cast<std::uint8_t>(t < 0 ? 0 : (t > 255 ? 255 : t));
    }
    return p;
}

TrackerParameters PrepareTracking(int boxLeft, int boxTop, int boxRight, int boxBottom,
                                  int diameter, int threshold) {
    TrackerParameters p = Prepare(boxLeft, boxTop, boxRight, boxBottom, diameter);
    const int t = threshold < 0 ? 0 : (threshold > 255 ? 255 : threshold);
    p.threshold.fill(static_cast<std::uint8_t>(t));
    return p;
}

bool IsGoodTriple(Point a, Point p, Point b) {
    // Squares in 64 bits: inside the largest box (530 x 380) they fit 32 bits as the
    // original relies on, but a larger image must not overflow.
    const std::int64_t dax = a.x - p.x, day = a.y - p.y, dbx = b.x - p.x, dby = b.y - p.y;
    const std::int64_t d1 = dax * dax + day * day;
    const std::int64_t d2 = dbx * dbx + dby * dby;
    if (d1 < 2000000 || d1 > 55000000 || d2 < 2000000 || d2 > 55000000) return false;
    const float s1 = (a.x - p.x) == 0
                         ? kHugeSlope
                         : static_cast<float>(a.y - p.y) / static_cast<float>(a.x - p.x);
    const float s2 = (p.x - b.x) == 0
                         ? kHugeSlope
                         : static_cast<float>(p.y - b.y) / static_cast<float>(p.x - b.x);
    const double num = static_cast<double>(s1) + static_cast<double>(s2);
    const double den = static_cast<double>(s1) * static_cast<double>(s2) + 1.0;
    if (den == 0.0) return true;  // infinite quotient
    return std::fabs(num / den) > 2.5;
}

Point BisectorCentre(Point a, Point p, Point b) {
    const float m1 =
        (a.y == p.y) ? kHugeSlope : -static_cast<float>(a.x - p.x) / static_cast<float>(a.y - p.y);
    const float m2 =
        (p.y == b.y) ? kHugeSlope : -static_cast<float>(p.x - b.x) / static_cast<float>(p.y - b.y);
    const float m1x = static_cast<float>((a.x + p.x) >> 1),
                m1y = static_cast<float>((a.y + p.y) >> 1);
    const float m2x = static_cast<float>((p.x + b.x) >> 1),
                m2y = static_cast<float>((p.y + b.y) >> 1);
    const float t1 = m1 * m1x;
    const float t2 = m2 * m2x;
    const float num = ((t1 - t2) + m2y) - m1y;
    const float den = m1 - m2;
    Point c;
    c.x = TruncToInt(num / den);
    const float cxm2 = static_cast<float>(c.x) * m2;
    c.y = TruncToInt((cxm2 + m2y) - t2);
    return c;
}

namespace {

// The chords of one field, top to bottom, with the five sums of their fit rows and midpoints.
struct Chords {
    std::int32_t leftX[kMaxChords], rightX[kMaxChords], midX[kMaxChords], fitY[kMaxChords],
        outY[kMaxChords];
    int n = 0;
    Sums s;

    // Adds (sign 1) or removes (sign -1) chord k's terms, so that dropping one costs what
    // adding it did.
    void Account(int k, int sign) {
        const std::int64_t y = fitY[k], m = midX[k];
        s.sy += sign * y;
        s.syy += sign * (y * y);
        s.sx += sign * m;
        s.sxx += sign * (m * m);
        s.sxy += sign * (y * m);
    }
    void Restart() {
        n = 0;
        s.Clear();
    }
};

// The leftmost dark pixel of the run met by the coarse left scan of row r, or -1 for no chord
// on this row; resets the chord list on a spot too small to be the pupil.
int LeftEdge(const TrackerParameters& p, const Field& f, int r, Chords& ch, int& startCol) {
    int c = startCol;
    bool found = false;
    while (c < p.leftScanLimit) {
        if (f.Dark(r, c)) {
            if (ch.n < 5 && !f.Dark(r, c + p.lookAhead)) {
                ch.Restart();
                startCol = 0;
                return -1;
            }
            found = true;
            break;
        }
        c += p.step;
    }
    if (!found || c == startCol) return -1;
    while (f.Dark(r, c) && c > startCol) --c;
    return c + 1;
}

// The rightmost dark pixel of the chord starting at column c, scanning leftwards from c + D,
// or kReset after a reset for a spot too small.
constexpr int kReset = -1000000;

int RightEdge(const TrackerParameters& p, const Field& f, int r, int c, Chords& ch, int& startCol) {
    // It does not examine c + 2 * step or below.
    int start = c + p.diameter;
    if (start > p.boxWidth - 1) start = p.boxWidth - 1;
    const int stopBefore = c + 2 * p.step;
    int pos = start;
    while (pos > stopBefore) {
        if (f.Dark(r, pos)) {
            if (ch.n < 5 && !f.Dark(r, pos - p.lookAhead)) {
                ch.Restart();
                startCol = 0;
                return kReset;
            }
            break;
        }
        pos -= p.step;
    }
    while (f.Dark(r, pos) && pos < start) ++pos;
    return pos - 1;
}

void SearchChords(const TrackerParameters& p, const Field& f, Chords& ch) {
    int lastRow = 0;
    int startCol = p.step;
    for (int r = p.firstRow; r < p.lastRow; ++r) {
        if (ch.n == 0) r += 2;
        if (r - lastRow > 1) {
            if (ch.n < 18) {
                ch.Restart();
                startCol = p.step;
            } else if (r - lastRow > 2 || ch.n > 70) {
                break;
            }
        }
        const int c = LeftEdge(p, f, r, ch, startCol);
        if (c < 0) continue;
        const int k = ch.n;
        ch.leftX[k] = c * 64;
        ch.outY[k] = r * 128;
        lastRow = r;
        startCol = c - 55 < p.step ? p.step : c - 55;
        const int edge = RightEdge(p, f, r, c, ch, startCol);
        if (edge == kReset) continue;  // reset by the right scan
        ch.rightX[k] = edge * 64;
        ch.midX[k] = (ch.rightX[k] + ch.leftX[k]) >> 1;
        ch.fitY[k] = r * 64;
        ch.Account(k, 1);
        ++ch.n;
        // Left open: an outline holds at most 300 points, so a dark area taller than 150
        // chords ends the search there, as the pupil's bottom would.
        if (ch.n == kMaxChords) break;
    }
}

// Drops the chords whose midpoint strays from the fitted axis; false when none is left.
bool RejectOutliers(const TrackerParameters& p, Chords& ch, OverlaySink* overlay) {
    Fit fit = AxisFit(ch.s, ch.n, true);
    if (overlay) DrawFit(overlay, fit, p, kOverlayMagenta);
    int dropped = 0;
    for (int k = 0; k < ch.n; ++k) {
        const std::int32_t d = Deviation(fit, ch.fitY[k], ch.midX[k]);
        if (std::abs(static_cast<std::int64_t>(d)) > 200) {
            ch.leftX[k] = ch.rightX[k] = 0;
            ch.Account(k, -1);
            ch.fitY[k] = ch.midX[k] = 0;
            ++dropped;
        }
    }
    const int kept = ch.n - dropped;
    if (kept == 0) return false;
    fit = AxisFit(ch.s, kept, false);
    if (overlay) DrawFit(overlay, fit, p, kOverlayGreen);
    for (int k = 0; k < ch.n; ++k) {
        if (ch.fitY[k] == 0) continue;
        const std::int32_t d = Deviation(fit, ch.fitY[k], ch.midX[k]);
        if (std::abs(static_cast<std::int64_t>(d)) > 130) ch.leftX[k] = ch.rightX[k] = 0;
    }
    return true;
}

// Left edges top to bottom, then right edges bottom to top, without the first R chords and
// the dropped ones; returns the number of points.
int BuildOutline(Chords& ch, int upperRejection, Point* pts) {
    const int n = ch.n;
    const int rejected = upperRejection < 0 ? 0 : (upperRejection > n ? n : upperRejection);
    for (int k = 0; k < rejected; ++k) ch.leftX[k] = ch.rightX[k] = 0;
    int m = 0;
    for (int k = 0; k < n; ++k)
        if (ch.leftX[k] > 0) pts[m++] = {ch.leftX[k], ch.outY[k]};
    for (int k = n - 1; k >= 0; --k)
        if (ch.rightX[k] > 0) pts[m++] = {ch.rightX[k], ch.outY[k]};
    return m;
}

TrackResult ContourCentre(const Point* pts, int m) {
    TrackResult out;
    if (m > 0) {
        std::int64_t sum = 0;
        for (int i = 0; i < m; ++i) sum += pts[i].x >> 3;
        out.rawX = static_cast<std::int32_t>(sum / m);
    }
    // First point of each column, so that the pairing costs one pass.
    std::int16_t firstOf[kThresholdSpan];
    for (auto& v : firstOf) v = -1;
    std::int64_t ysum = 0;
    int count = 0;
    for (int i = 0; i < m; ++i) {
        const int col = pts[i].x >> 6;
        if (col < 0 || col >= kThresholdSpan) continue;
        if (firstOf[col] < 0) firstOf[col] = static_cast<std::int16_t>(i);
        const Point& q = pts[firstOf[col]];
        if (std::abs(q.y - pts[i].y) > 20) {
            ysum += (q.y + pts[i].y) >> 4;
            ++count;
        }
    }
    if (count > 0) out.rawY = static_cast<std::int32_t>(ysum / count);
    return out;
}

// Mean of the centres within `limit` of (mx, my) on both axes; false when none is.
bool TrimmedMean(const Point* centres, int nc, std::int64_t limit, std::int64_t& mx,
                 std::int64_t& my) {
    std::int64_t tx = 0, ty = 0;
    int kept = 0;
    for (int i = 0; i < nc; ++i) {
        if (std::llabs(my - centres[i].y) < limit && std::llabs(mx - centres[i].x) < limit) {
            tx += centres[i].x;
            ty += centres[i].y;
            ++kept;
        }
    }
    if (kept == 0) return false;
    mx = tx / kept;
    my = ty / kept;
    return true;
}

TrackResult CircleFitCentre(const Point* pts, int m, OverlaySink* overlay) {
    TrackResult out;
    Point centres[kMaxCentres];
    int nc = 0;
    std::int64_t sumX = 0, sumY = 0;
    bool full = false;
    for (int i = 0; i < m && !full; ++i) {
        for (int k = 2; k < m / 2; k += 2) {
            const Point& a = pts[(i - k + m) % m];
            const Point& b = pts[(i + k) % m];
            if (!IsGoodTriple(a, pts[i], b)) continue;
            const Point c = BisectorCentre(a, pts[i], b);
            centres[nc++] = c;
            sumX += c.x;
            sumY += c.y;
            if (nc > 150) {
                full = true;
                break;
            }
        }
    }
    if (nc == 0) return out;
    if (overlay)
        for (int i = 0; i < nc; ++i)
            overlay->SetPixel(centres[i].x / 128, centres[i].y / 128, kOverlayGreen);
    std::int64_t mx = sumX / nc, my = sumY / nc;
    TrimmedMean(centres, nc, 192, mx, my);  // when none is kept the first mean stays
    if (!TrimmedMean(centres, nc, 64, mx, my)) return out;
    out.rawX = static_cast<std::int32_t>(mx >> 3);
    out.rawY = static_cast<std::int32_t>(my >> 3);
    return out;
}

void DrawChords(OverlaySink* overlay, const Chords& ch) {
    for (int k = 0; k < ch.n; ++k) {
        const int row = ch.fitY[k] / 64;
        overlay->SetPixel(ch.leftX[k] / 128, row, kOverlayRed);
        overlay->SetPixel(ch.rightX[k] / 128, row, kOverlayRed);
        overlay->SetPixel(ch.midX[k] / 128, row, kOverlayCyan);
    }
}

}  // namespace

TrackResult TrackPupil(const TrackerParameters& p, const std::uint8_t* image, OverlaySink* overlay,
                       std::uint8_t method, int upperRejection) {
    if (image == nullptr || !p.Usable()) return {};
    const Field f(p, image);
    Chords ch;
    SearchChords(p, f, ch);
    if (ch.n == 0) return {};
    if (overlay) DrawChords(overlay, ch);
    if (!RejectOutliers(p, ch, overlay)) return {};
    Point pts[kMaxOutline];
    const int m = BuildOutline(ch, upperRejection, pts);
    if (overlay)
        for (int i = 0; i < m; ++i)
            overlay->SetPixel(pts[i].x / 128, pts[i].y / 128, kOverlayWhite);
    return method != kCircleFitMethod ? ContourCentre(pts, m) : CircleFitCentre(pts, m, overlay);
}

}  // namespace zel::video
