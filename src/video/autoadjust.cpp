#include "video/autoadjust.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zel::video {

namespace {

std::uint8_t Pixel(const std::uint8_t* frame, int column, int frameLine) {
    if (column < 0 || column >= kCalibrationWidth || frameLine < 0 ||
        frameLine >= kCalibrationLines)
        return 255;
    return frame[static_cast<std::ptrdiff_t>(frameLine) * kCalibrationWidth + column];
}

int FrameLineOf(int windowLine) {
    return kCalibrationLines - windowLine;
}

// The region the box search looks at: where a pupil can be with the box inside the view.
constexpr int kFirstLine = 120, kLastLine = 455, kFirstColumn = 180, kLastColumn = 587;
constexpr int kDarkPixels = 4000;
constexpr int kMostlyDark = 130;
constexpr int kHalfBoxWidth = 175, kHalfBoxHeight = 130;

// Mean index of the three largest counts, each taken first on ties and cleared.
int TopThreeMean(std::vector<int> counts, int firstIndex) {
    int sum = 0;
    for (int pick = 0; pick < 3; ++pick) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < counts.size(); ++i)
            if (counts[i] > counts[best]) best = i;
        sum += firstIndex + static_cast<int>(best);
        counts[best] = 0;
    }
    return sum / 3;
}

constexpr int kMaxSamples = 800;
constexpr int kProfileOffset = 22;
constexpr int kMinSamples = 12;  // below, the gradient range 5 .. K - 6 is empty

}  // namespace

std::vector<std::uint8_t> CalibrationFrameFromImage(const std::uint8_t* pixels, int width,
                                                    int height) {
    std::vector<std::uint8_t> frame(kCalibrationFrameSize, 255);
    const int w = std::min(width, kCalibrationWidth), h = std::min(height, kCalibrationLines);
    for (int y = 0; y < h; ++y)
        std::memcpy(&frame[static_cast<std::size_t>(kCalibrationLines - 1 - y) * kCalibrationWidth],
                    pixels + static_cast<std::ptrdiff_t>(y) * width, static_cast<std::size_t>(w));
    return frame;
}

int CountBoxPixels(const std::uint8_t* frame, const VideoSettings& box, int low, int high) {
    int count = 0;
    for (int y = box.boxTop; y < box.boxBottom; ++y) {
        const int line = FrameLineOf(y);
        for (int c = box.boxLeft; c < box.boxRight; ++c) {
            const int level = Pixel(frame, c, line);
            if (level > low && level < high) ++count;
        }
    }
    return count;
}

ProfileEstimate AutoThresholdDiameter(const std::uint8_t* frame, VideoSettings& s) {
    ProfileEstimate e;
    const int R = kCalibrationLines - s.boxBottom + std::abs(s.boxTop - s.boxBottom) / 2;
    e.centreLine = R;
    std::array<int, kMaxSamples> U{}, C{}, D{};
    int K = 0;
    const int end = s.boxLeft + std::abs(s.boxRight - s.boxLeft);
    for (int x = s.boxLeft; x < end && K < kMaxSamples; x += 2, ++K) {
        U[K] = Pixel(frame, x, R - kProfileOffset);
        C[K] = Pixel(frame, x, R);
        D[K] = Pixel(frame, x, R + kProfileOffset);
    }
    e.samples = K;
    if (K < kMinSamples) return e;
    auto maxOf = [K](const std::array<int, kMaxSamples>& a) {
        return *std::max_element(a.begin() + 2, a.begin() + (K - 2));
    };
    // The line with the smallest maximum avoids the corneal reflection.
    const int mu = maxOf(U), mc = maxOf(C), md = maxOf(D);
    std::array<int, kMaxSamples>* P = &C;
    e.profileLine = R;
    if (mu < mc && mu < md) {
        P = &U;
        e.profileLine = R - kProfileOffset;
    } else if (md < mu && md < mc) {
        P = &D;
        e.profileLine = R + kProfileOffset;
    }
    std::array<int, kMaxSamples>& p = *P;
    // Left open: the smoothing defines samples 2 .. K - 3 of S and 1 .. K - 2 of P; the ends of
    // S keep the raw profile, samples 0 and K - 1 of P stay raw.
    std::array<int, kMaxSamples> S = p;
    for (int k = 2; k <= K - 3; ++k) S[k] = (p[k - 2] + p[k - 1] + p[k] + p[k + 1] + p[k + 2]) / 5;
    for (int k = 1; k <= K - 2; ++k) p[k] = (S[k - 1] + 2 * S[k] + S[k + 1]) >> 2;
    // Left open: no gradient is measured outside samples 5 .. K - 6 (0 there).
    std::array<int, kMaxSamples> G{};
    int largest = 0;
    for (int k = 5; k <= K - 6; ++k) {
        G[k] = std::abs(p[k] - p[k - 1]);
        largest = std::max(largest, G[k]);
    }
    const int g = largest >> 1;
    e.gradient = g;
    int point = 3;
    for (int k = 4; k <= K - 4; ++k)
        if (p[k] < p[point]) point = k;
    e.darkest = point;

    int k = point;
    const int lo = std::max(point - 100, 0);
    while (k > lo && G[k] < g) --k;
    e.e1 = k + 1;
    const int lo2 = std::max(k - 15, 0);
    while (k > lo2 && G[k] >= g) --k;
    // Left open: a scan that ends on sample 0 takes sample 0 as the outer edge.
    e.e2 = std::max(k - 1, 0);
    k = point;
    const int hi = std::min(point + 100, K - 10);
    while (k < hi && G[k] < g) ++k;
    e.e3 = k - 1;
    const int hi2 = std::min(k + 15, K - 10);
    while (k < hi2 && G[k] >= g) ++k;
    e.e4 = k + 1;

    e.threshold = (((p[e.e1] + p[e.e2]) >> 1) + ((p[e.e3] + p[e.e4]) >> 1)) >> 1;
    const int width = std::abs((e.e1 + e.e2) / 2 - (e.e3 + e.e4) / 2);
    e.diameter = (width * 28 + 5) / 10;
    e.measured = true;
    s.threshold = e.threshold;
    s.diameter = e.diameter;
    return e;
}

ValleyEstimate ValleyThreshold(const std::uint8_t* frame, VideoSettings& s) {
    struct Pass {
        int firstOffset, step, candidates, sinceLimit;
    };
    // The first pass starts at 20 whatever the level chosen so far.
    static constexpr Pass kPasses[3] = {{0, 20, 5, 2}, {-20, 10, 5, 2}, {-10, 2, 10, 6}};
    ValleyEstimate e;
    int chosen = 40;
    for (int pass = 0; pass < 3; ++pass) {
        const Pass& ps = kPasses[pass];
        int t = pass == 0 ? 20 : chosen + ps.firstOffset;
        int best = 100000;
        int since = -1;  // not yet improved
        for (int i = 0; i < ps.candidates; ++i, t += ps.step) {
            const int c = CountBoxPixels(frame, s, t - 10, t + 10);
            if (CountBoxPixels(frame, s, 0, t - 11) > 100 && c < best) {
                best = c;
                chosen = t;
                since = 0;
            }
            if (since >= 0) ++since;
            if (since >= ps.sinceLimit) break;
        }
    }
    e.threshold = chosen;
    e.count = CountBoxPixels(frame, s, chosen - 10, chosen + 10);
    e.error = e.count == 0 || e.count > 2000;
    s.threshold = chosen;
    return e;
}

BoxEstimate EstimateBox(const std::uint8_t* frame, const VideoSettings& s) {
    BoxEstimate e;
    std::array<int, 256> histogram{};
    for (int r = kFirstLine; r <= kLastLine; ++r)
        for (int c = kFirstColumn; c <= kLastColumn; ++c) ++histogram[Pixel(frame, c, r)];
    int summed = 0, L = 0;
    while (L < 256 && summed < kDarkPixels) summed += histogram[L++];
    e.darkLevel = L;
    std::vector<int> columns(kLastColumn - kFirstColumn + 1, 0);
    std::vector<int> lines(kLastLine - kFirstLine + 1, 0);
    for (int r = kFirstLine; r <= kLastLine; ++r)
        for (int c = kFirstColumn; c <= kLastColumn; ++c)
            if (Pixel(frame, c, r) < L) {
                ++columns[c - kFirstColumn];
                ++lines[r - kFirstLine];
            }
    // Columns or lines mostly dark are shadows, lashes or borders rather than the pupil.
    for (int& n : columns)
        if (n > kMostlyDark) n = 0;
    for (int& n : lines)
        if (n > kMostlyDark) n = 0;
    e.cx = std::clamp(TopThreeMean(columns, kFirstColumn), kHalfBoxWidth, 592);
    const int cy = std::clamp(TopThreeMean(lines, kFirstLine), kHalfBoxHeight, 445);
    e.v = kCalibrationLines - cy;
    e.box = s;
    e.box.boxLeft = e.cx - kHalfBoxWidth;
    e.box.boxRight = e.cx + kHalfBoxWidth;
    e.box.boxTop = e.v - kHalfBoxHeight;
    e.box.boxBottom = e.v + kHalfBoxHeight;
    AutoThresholdDiameter(frame, e.box);
    return e;
}

void BoxSearch::Restart() {
    m_count = 0;
    m_sumX = m_sumXX = m_sumV = m_sumVV = m_sumThreshold = 0;
    m_varX = m_varV = kStartVariance;
}

BoxEstimate BoxSearch::Step(const std::uint8_t* frame, VideoSettings& s) {
    if (m_count > kMaxEstimates) {
        Restart();
        ++m_restarts;
    }
    BoxEstimate e = EstimateBox(frame, s);
    s.boxLeft = e.box.boxLeft;
    s.boxTop = e.box.boxTop;
    s.boxRight = e.box.boxRight;
    s.boxBottom = e.box.boxBottom;
    s.threshold = e.box.threshold;
    s.diameter = e.box.diameter;
    m_sumX += e.cx;
    m_sumXX += e.cx * e.cx;
    m_sumV += e.v;
    m_sumVV += e.v * e.v;
    m_sumThreshold += e.box.threshold;
    ++m_count;
    // The square of a sum of 101 columns exceeds 32 bits: 64-bit arithmetic.
    const std::int64_t n = m_count;
    m_varX = std::int64_t{m_sumXX} / n - std::int64_t{m_sumX} * m_sumX / (n * n);
    m_varV = std::int64_t{m_sumVV} / n - std::int64_t{m_sumV} * m_sumV / (n * n);
    return e;
}

bool BoxSearch::Finish(VideoSettings& s) const {
    if (m_count == 0) return false;
    s.boxLeft = m_sumX / m_count - kHalfBoxWidth;
    s.boxRight = s.boxLeft + 2 * kHalfBoxWidth;
    s.boxTop = m_sumV / m_count - kHalfBoxHeight;
    s.boxBottom = s.boxTop + 2 * kHalfBoxHeight;
    s.threshold = m_sumThreshold / m_count;
    return true;
}

SearchOutcome SearchBox(const std::uint8_t* frame, VideoSettings& s, int limit) {
    BoxSearch search;
    SearchOutcome out;
    int steps = 0;
    while (search.NeedsMore() && steps < limit) {
        out.last = search.Step(frame, s);
        ++steps;
    }
    out.converged = !search.NeedsMore();
    out.estimates = search.Count();
    out.restarts = search.Restarts();
    out.varianceX = search.VarianceX();
    out.varianceV = search.VarianceV();
    search.Finish(s);
    return out;
}

}  // namespace zel::video
