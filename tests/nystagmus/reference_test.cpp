// The detector against a plain transcription of its rules (both passes written out, no shared
// control code, linear insertion), on random signals and every combination of settings.
#include "nystagmus/detect.h"

#include "nystagmus/reports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace zel::nystagmus;
using zel::nystagmus::testing::WithReports;

namespace {

struct RefBeat {
    float slope;
    int start, startValue, end, endValue;
};

void RefAdd(std::vector<RefBeat>& l, float slope, int start, int sv, int end, int ev) {
    if (l.size() >= 1024) return;
    if (start > end) std::swap(start, end), std::swap(sv, ev);
    if (slope == 0.0f) slope = float(sv - ev) / float(start - end);
    std::size_t at = 0;
    while (at < l.size() && l[at].start < start) ++at;
    l.insert(l.begin() + static_cast<long>(at), RefBeat{slope, start, sv, end, ev});
}

struct RefDetector {
    const std::vector<std::int16_t>& x;
    const ToleranceSettings& s;
    std::vector<int> dd;  // the differences, 16-bit or 0
    float L;
    int T;

    RefDetector(const std::vector<std::int16_t>& samples, const ToleranceSettings& settings)
        : x(samples), s(settings) {
        for (std::size_t i = 0; i + 1 < x.size(); ++i) {
            int d = x[i + 1] - x[i];
            dd.push_back(d < -32768 || d > 32767 ? 0 : d);
        }
        L = s.extraLinearity ? 0.995f : s.linearity;
        T = TruncToInt(std::pow(double(s.tolerance), 1.3));
    }
    int d(int j) const { return j < 0 || j >= int(dd.size()) ? 0 : dd[j]; }

    // Steps 5 to 10, common to both passes.
    void Finish(std::vector<RefBeat>& out, int p, int a, int b) {
        if (!(b - p > 1 && p - a > 1)) return;
        SegmentFit R = FitSegment(x.data(), p, p - a, -1);
        SegmentFit F = FitSegment(x.data(), p, b - p, +1);
        if (s.distinctSlopes) {
            double r = std::fabs(double(R.slope)), f = std::fabs(double(F.slope));
            if (!(f >= 1.5 * r || r >= 1.5 * f)) return;
        }
        bool rSlow = std::fabs(R.slope) < std::fabs(F.slope);
        SegmentFit& slow = rSlow ? R : F;
        if (rSlow ? std::abs(b - p) > 40 : std::abs(p - a) > 40) return;
        if (std::abs(slow.originValue - slow.farValue) < 9) return;
        if (TruncToInt(slow.slope) == 0) return;
        if (L >= std::fabs(slow.r)) return;
        RefAdd(out, slow.slope, p, slow.originValue, slow.farIndex, slow.farValue);
    }

    std::vector<RefBeat> PassA() {
        std::vector<RefBeat> out;
        const int n = int(x.size());
        int i = 8;
        while (i < n - 8) {
            bool ok = d(i - 1) >= 0 && d(i) <= 0;
            if (ok && !s.flatTops) ok = d(i - 1) != 0 && d(i) != 0;
            if (ok && s.pointedTops)
                ok = x[i] >= x[i - 2] && x[i] >= x[i + 2] && x[i] >= x[i - 1] && x[i] >= x[i + 1];
            if (!ok) {
                ++i;
                continue;
            }
            int p = i, j = p - 1, c = -1;
            while (true) {
                if (d(j) <= 0 && d(j - 1) <= 0) break;
                if (c >= T) break;
                if (d(j) <= 0) c = c + 1;
                j = j - 1;
                if (j < 0) break;
            }
            int a = j + 1;
            if (c >= T) {
                i = p + 2;
                continue;
            }
            j = p + 1;
            c = -1;
            while ((d(j) < 0 || d(j + 1) < 0) && c < T) {
                if (d(j) >= 0) c = c + 1;
                j = j + 1;
            }
            int b = j;
            if (c >= T) {
                i = b + 3;
                continue;
            }
            i = b + 2;
            Finish(out, p, a, b);
        }
        return out;
    }

    std::vector<RefBeat> PassB() {
        std::vector<RefBeat> out;
        const int n = int(x.size());
        int i = 8;
        while (i < n - 8) {
            bool ok = d(i - 1) <= 0 && d(i) >= 0;
            if (ok && !s.flatTops) ok = d(i - 1) != 0 && d(i) != 0;
            if (ok && s.pointedTops)
                ok = x[i] <= x[i - 2] && x[i] <= x[i + 2] && x[i] <= x[i - 1] && x[i] <= x[i + 1];
            if (!ok) {
                ++i;
                continue;
            }
            int p = i, j = p - 1, c = -1;
            while (true) {
                if (d(j) >= 0 && d(j - 1) >= 0) break;
                if (c >= T) break;
                if (d(j) >= 0) c = c + 1;
                j = j - 1;
                if (j < 0) break;
            }
            int a = j + 1;
            if (c >= T) {
                i = p + 2;
                continue;
            }
            j = p + 1;
            c = -1;
            while ((d(j) > 0 || d(j + 1) > 0) && c < T) {
                if (d(j) <= 0) c = c + 1;
                j = j + 1;
            }
            int b = j;
            if (c >= T) {
                i = b + 3;
                continue;
            }
            i = b + 2;
            Finish(out, p, a, b);
        }
        return out;
    }

    std::vector<RefBeat> Run() {
        std::vector<RefBeat> out;
        if (x.size() < 17) return out;
        std::vector<RefBeat> A = PassA(), B = PassB();
        std::size_t a = 0, b = 0;
        auto nb = [](const RefBeat& r) {
            return NystagmusBeat{r.slope, 0, r.start, r.startValue, r.end, r.endValue};
        };
        auto add = [&](const RefBeat& r) {
            RefAdd(out, r.slope, r.start, r.startValue, r.end, r.endValue);
        };
        while (a < A.size() && b < B.size()) {
            if (BeatsMatch(nb(A[a]), nb(B[b]))) {
                RefAdd(out, (A[a].slope + B[b].slope) / 2, (A[a].start + B[b].start) / 2,
                       (A[a].startValue + B[b].startValue) / 2, (A[a].end + B[b].end) / 2,
                       (A[a].endValue + B[b].endValue) / 2);
                ++a, ++b;
            } else if (A[a].start < B[b].start) {
                if (!s.fusion) add(A[a]);
                ++a;
            } else {
                if (!s.fusion) add(B[b]);
                ++b;
            }
        }
        if (!s.fusion) {
            for (; a < A.size(); ++a) add(A[a]);
            for (; b < B.size(); ++b) add(B[b]);
        }
        return out;
    }
};

// Nystagmus of random speeds and lengths with tracker noise, occasional flat stretches and
// blinks (jumps to 0 and back), around a random level; sometimes near the 16-bit limits.
std::vector<std::int16_t> RandomSignal(std::mt19937& rng, int n) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<std::int16_t> x;
    double level = u(rng) < 0.2 ? 30000.0 * (u(rng) < 0.5 ? -1 : 1) : 3000.0 * u(rng);
    const double noise = 3.0 * u(rng);
    double pos = 0;
    while (int(x.size()) < n) {
        const int slow = 4 + int(60 * u(rng)), fast = 1 + int(45 * u(rng) * u(rng));
        const double speed = (u(rng) < 0.7 ? 1 : -1) * 6.0 * u(rng);
        auto put = [&](double v) {
            double w = level + v + noise * (u(rng) - 0.5) * 2;
            if (u(rng) < 0.003) w = 0;                      // blink
            if (u(rng) < 0.05 && !x.empty()) w = x.back();  // flat sample
            w = std::max(-32768.0, std::min(32767.0, w));
            x.push_back(static_cast<std::int16_t>(std::lround(w)));
        };
        for (int k = 0; k < slow; ++k) put(pos += speed);
        const double back = -speed * slow / fast;
        for (int k = 0; k < fast; ++k) put(pos += back);
    }
    x.resize(static_cast<std::size_t>(n));
    return x;
}

class Reference : public WithReports {};

TEST_F(Reference, SameBeatsOnRandomSignals) {
    std::mt19937 rng(12345);
    int compared = 0, beats = 0;
    for (int round = 0; round < 250; ++round) {
        const std::vector<std::int16_t> x = RandomSignal(rng, 16 + int(rng() % 3000));
        ToleranceSettings s;
        const unsigned bits = rng();
        s.fusion = bits & 1, s.extraLinearity = (bits >> 1) & 1, s.flatTops = (bits >> 2) & 1;
        s.pointedTops = (bits >> 3) & 1, s.distinctSlopes = (bits >> 4) & 1;
        s.tolerance = int((bits >> 8) % 21);
        s.linearity = float(75 + (bits >> 16) % 26) / 100.0f;
        const std::vector<RefBeat> want = RefDetector(x, s).Run();
        NystagmusList got;
        DetectNystagmus(x.data(), int(x.size()), got, s);
        ASSERT_EQ(got.count, int(want.size())) << "round " << round;
        for (int i = 0; i < got.count; ++i) {
            EXPECT_EQ(std::memcmp(&got.slopes[i], &want[i].slope, sizeof(float)), 0)
                << round << ":" << i;
            EXPECT_EQ(got.starts[i], want[i].start) << round << ":" << i;
            EXPECT_EQ(got.startValues[i], want[i].startValue) << round << ":" << i;
            EXPECT_EQ(got.ends[i], want[i].end) << round << ":" << i;
            EXPECT_EQ(got.endValues[i], want[i].endValue) << round << ":" << i;
            EXPECT_EQ(got.flags[i], 0u);
        }
        ++compared;
        beats += got.count;
    }
    EXPECT_EQ(compared, 250);
    EXPECT_GT(beats, 1000);  // the signals do hold nystagmus
}

}  // namespace
