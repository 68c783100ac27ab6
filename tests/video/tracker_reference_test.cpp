// The tracker against a recorded set of its outputs: thousands of generated eye pictures
// (pupils of every size and place, noise, reflections, lashes, lid shadows, second dark
// blobs, boxes at the image edges), both methods, every upper rejection, with the overlay
// pixels hashed. Any change of the tracker's arithmetic shows as a changed line.
//
// ZEL_TRACKER_REFERENCE_WRITE=1 rewrites the recording (only after a deliberate change).
#include "video/tracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace zel::video;

namespace {

constexpr int kCases = 2000;
const std::string kReference = ZEL_SOURCE_DIR "/tests/video/data/tracker_reference.txt";

// Integer-only generator: the pictures are the same on every build.
class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : m_s(seed * 2654435761u + 1) {}
    std::uint32_t Next() {
        m_s = m_s * 1664525u + 1013904223u;
        return m_s >> 8;
    }
    int In(int lo, int hi) {
        return lo + static_cast<int>(Next() % static_cast<std::uint32_t>(hi - lo + 1));
    }

private:
    std::uint32_t m_s;
};

struct Case {
    std::vector<std::uint8_t> field = std::vector<std::uint8_t>(kImageWidth * kFieldLines);
    int left = 0, top = 0, right = 0, bottom = 0, threshold = 0, diameter = 0, rejection = 0;
    std::uint8_t method = kContourMethod;
};

void Ellipse(Case& k, int cx, int cyFrame, int rx, int ry, int level, int edge) {
    for (int r = 0; r < kFieldLines; ++r) {
        const int dy = 2 * r - cyFrame;
        if (dy > ry + edge || dy < -ry - edge) continue;
        for (int c = cx - rx - edge; c <= cx + rx + edge; ++c) {
            if (c < 0 || c >= kImageWidth) continue;
            const int dx = c - cx;
            // Inside: (dx/rx)^2 + (dy/ry)^2 <= 1, in integers; a soft rim of `edge` pixels.
            const long long q = 1LL * dx * dx * ry * ry + 1LL * dy * dy * rx * rx;
            const long long in = 1LL * rx * rx * ry * ry;
            const long long out = 1LL * (rx + edge) * (rx + edge) * (ry + edge) * (ry + edge);
            std::uint8_t& p = k.field[r * kImageWidth + c];
            if (q <= in)
                p = static_cast<std::uint8_t>(level);
            else if (q <= out)
                p = static_cast<std::uint8_t>((p + level) / 2);
        }
    }
}

Case Generate(int i) {
    Lcg g(static_cast<std::uint32_t>(i));
    Case k;
    const int background = g.In(120, 230);
    std::fill(k.field.begin(), k.field.end(), static_cast<std::uint8_t>(background));
    // A box, at times at the image edges, at times reversed; up to the largest box and beyond.
    const int w = g.In(60, 600), h = g.In(40, 420);
    k.left = std::max(0, g.In(-10, kImageWidth - w / 2));
    k.top = std::max(0, g.In(-10, 2 * kFieldLines - h / 2));
    k.right = k.left + w;
    k.bottom = k.top + h;
    // Iris and pupil, mostly inside the box.
    const bool inside = g.In(0, 5) != 0;
    const int cx = inside ? g.In(k.left + w / 5, k.right - w / 5) : g.In(-20, kImageWidth + 20);
    const int cy = inside ? g.In(k.top + h / 5, k.bottom - h / 5) : g.In(-20, 2 * kFieldLines + 20);
    const int rx = g.In(8, 75), ry = std::max(8, rx + g.In(-20, 20));
    const int iris = g.In(70, 115), pupil = g.In(5, 60);
    if (g.In(0, 3) != 0) Ellipse(k, cx, cy, rx * 2, ry * 2, iris, 2);
    Ellipse(k, cx, cy, rx, ry, pupil, g.In(0, 3));
    // Corneal reflections near the pupil's top.
    for (int n = g.In(0, 2); n > 0; --n)
        Ellipse(k, cx + g.In(-rx, rx), cy - g.In(0, ry), g.In(2, 6), g.In(2, 6), 250, 0);
    // A second dark blob: a shadow or a lash cluster beside the pupil.
    if (g.In(0, 4) == 0)
        Ellipse(k, cx + g.In(-150, 150), cy + g.In(-100, 100), g.In(4, 30), g.In(4, 60),
                g.In(5, 60), 1);
    // Lashes hanging from the box's top.
    for (int n = g.In(0, 6); n > 0; --n) {
        const int c0 = g.In(k.left, k.right), cw = g.In(1, 16), len = g.In(5, 80);
        for (int r = k.top / 2; r < k.top / 2 + len && r < kFieldLines; ++r)
            for (int c = c0; c < c0 + cw && c < kImageWidth; ++c)
                k.field[r * kImageWidth + c] = static_cast<std::uint8_t>(g.In(10, 40));
    }
    // A dark lid band now and then.
    if (g.In(0, 7) == 0) {
        const int r0 = g.In(0, kFieldLines - 1), rows = g.In(2, 40);
        for (int r = r0; r < r0 + rows && r < kFieldLines; ++r)
            for (int c = 0; c < kImageWidth; ++c) k.field[r * kImageWidth + c] = 30;
    }
    // Sensor noise over the box, from a table of the case's own.
    const int noise = g.In(0, 8);
    if (noise > 0) {
        int table[4096];
        for (int& t : table) t = g.In(-noise, noise);
        for (int r = k.top / 2; r <= k.bottom / 2 && r < kFieldLines; ++r) {
            const int shift = g.In(0, 4095);
            for (int c = k.left; c <= k.right + 32 && c < kImageWidth; ++c) {
                std::uint8_t& p = k.field[r * kImageWidth + c];
                const int v = p + table[(c + shift) & 4095];
                p = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
    }
    if (g.In(0, 9) == 0) std::swap(k.left, k.right);
    // Mostly settings an operator would choose, now and then any.
    const bool sensible = g.In(0, 9) < 7;
    k.threshold = sensible ? g.In(pupil + 8, iris - 2) : g.In(20, 130);
    k.diameter = sensible ? std::clamp(rx * 28 / 10 + g.In(-20, 40), 60, 255) : g.In(60, 255);
    k.rejection = g.In(0, kMaxUpperRejection);
    k.method = g.In(0, 1) ? kContourMethod : kCircleFitMethod;
    return k;
}

// Every overlay pixel, in order.
class HashingOverlay : public OverlaySink {
public:
    void SetPixel(int x, int y, std::uint32_t rgb) override {
        for (std::uint32_t v : {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), rgb})
            m_hash = (m_hash ^ v) * 16777619u;
        ++m_count;
    }
    std::uint32_t Hash() const { return m_hash; }
    int Count() const { return m_count; }

private:
    std::uint32_t m_hash = 2166136261u;
    int m_count = 0;
};

std::string RunCase(int i) {
    const Case k = Generate(i);
    // A reversed box is tracked from its left-top corner, with the sizes the tracker takes:
    // |right - left| and |bottom / 2 - top / 2|.
    const int boxLeft = k.left < k.right ? k.left : k.right;
    const int boxTop = (k.top < k.bottom ? k.top : k.bottom) / 2;
    const int width = std::abs(k.right - k.left), height = std::abs(k.bottom / 2 - k.top / 2);
    const std::uint8_t* box = k.field.data() + boxTop * kImageWidth + boxLeft;
    const TrackerParameters q = PrepareTracking(boxLeft, 2 * boxTop, boxLeft + width,
                                                2 * boxTop + 2 * height, k.diameter, k.threshold);
    HashingOverlay overlay;
    const TrackResult plain = TrackPupil(q, box, nullptr, k.method, k.rejection);
    const TrackResult drawn = TrackPupil(q, box, &overlay, k.method, k.rejection);
    std::ostringstream line;
    line << i << ' ' << plain.rawX << ' ' << plain.rawY << ' ' << overlay.Count() << ' '
         << overlay.Hash();
    if (drawn.rawX != plain.rawX || drawn.rawY != plain.rawY) line << " overlay-changed-result";
    return line.str();
}

TEST(TrackerReference, OutputsAsRecorded) {
    std::vector<std::string> lines;
    int found = 0;
    for (int i = 0; i < kCases; ++i) {
        lines.push_back(RunCase(i));
        std::istringstream in(lines.back());
        int n, x, y;
        in >> n >> x >> y;
        if (x != 0 && y != 0) ++found;
    }
    // The set covers found and lost pupils alike.
    EXPECT_GT(found, kCases / 4);
    EXPECT_LT(found, kCases * 9 / 10);
    if (std::getenv("ZEL_TRACKER_REFERENCE_WRITE")) {
        std::ofstream out(kReference);
        for (const auto& l : lines) out << l << '\n';
        GTEST_SKIP() << "recording written to " << kReference;
    }
    std::ifstream in(kReference);
    ASSERT_TRUE(in) << kReference;
    std::string expected;
    int differ = 0;
    for (int i = 0; i < kCases; ++i) {
        ASSERT_TRUE(std::getline(in, expected)) << "recording ends at case " << i;
        if (expected != lines[static_cast<std::size_t>(i)] && ++differ <= 10)
            ADD_FAILURE() << "recorded: " << expected << "\n     now: " << lines[i];
    }
    EXPECT_EQ(differ, 0);
}

}  // namespace
