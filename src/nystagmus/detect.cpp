#include "nystagmus/detect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace zel::nystagmus {

SegmentFit FitSegment(const std::int16_t* samples, std::int32_t origin, std::int32_t length,
                      int direction) {
    float sk = 0.0f, sy = 0.0f, skk = 0.0f, syy = 0.0f, sky = 0.0f;
    const std::int16_t* y = samples + origin;
    for (std::int32_t k = 0; k <= length; ++k) {
        const float fk = static_cast<float>(k);
        const float fy = static_cast<float>(y[static_cast<std::ptrdiff_t>(direction) * k]);
        sk += fk;
        sy += fy;
        skk += fk * fk;
        syy += fy * fy;
        sky += fk * fy;
    }
    const float n = static_cast<float>(length + 1);
    const float mk = sk / n;
    const float my = sy / n;
    const float vk = skk / n - mk * mk;
    const float vy = syy / n - my * my;
    const float c = sky / n - mk * my;
    const float b = c / vk;
    const float a = my - b * mk;

    SegmentFit f;
    f.r = c / (std::sqrt(vk) * std::sqrt(vy));
    f.slope = static_cast<float>(direction) * b;
    f.originIndex = origin;
    f.originValue = TruncToInt(a);
    f.farIndex = origin + direction * length;
    f.farValue = TruncToInt(static_cast<float>(length) * b + a);
    return f;
}

bool BeatsMatch(const NystagmusBeat& a, const NystagmusBeat& b) {
    struct Box {
        std::int64_t left, right, top, bottom, cx, cy;
    };
    auto box = [](const NystagmusBeat& t) {
        const std::int64_t lo = std::min(t.startValue, t.endValue);
        const std::int64_t hi = std::max(t.startValue, t.endValue);
        return Box{t.start, t.end, lo, hi, (std::int64_t{t.start} + t.end) >> 1, (lo + hi) >> 1};
    };
    auto inside = [](std::int64_t x, std::int64_t y, const Box& r) {
        return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
    };
    const Box ba = box(a), bb = box(b);
    return inside(ba.cx, ba.cy, bb) && inside(bb.cx, bb.cy, ba);
}

namespace {

// One detection call: the difference array and the overflow report, told once per call so that
// a long recording does not raise one report per beat beyond the capacity.
class Detector {
public:
    Detector(const std::int16_t* samples, std::int32_t n, const ToleranceSettings& s)
        : m_samples(samples),
          m_n(n),
          m_settings(s),
          m_linearity(LinearityThreshold(s)),
          m_allowed(AllowedExceptions(s)) {
        // Padded with a zero difference on each side: a run that reaches the first or the last
        // sample ends there instead of reading outside the signal.
        m_padded.assign(static_cast<std::size_t>(n) + 2, 0);
        for (std::int32_t i = 0; i + 1 < n; ++i) {
            const int d = int{samples[i + 1]} - int{samples[i]};
            m_padded[static_cast<std::size_t>(i) + 1] =
                (d < -32768 || d > 32767) ? std::int16_t{0} : static_cast<std::int16_t>(d);
        }
        m_d = m_padded.data() + 1;
    }

    void Add(NystagmusList& list, const NystagmusBeat& t) {
        switch (InsertBeat(list, t.flags, t.slope, t.start, t.startValue, t.end, t.endValue)) {
            case AddResult::Full:
                if (!m_overflowReported) ReportListOverflow();
                m_overflowReported = true;
                break;
            case AddResult::AddedNan:
                ReportSlopeNan();
                break;
            case AddResult::Added:
                break;
        }
    }

    // S = +1: turning points at local maxima; S = -1: the mirror, local minima.
    template <int S>
    void Pass(NystagmusList& out) {
        out.count = 0;
        const std::int16_t* x = m_samples;
        auto e = [this](std::int32_t j) { return S * int{m_d[j]}; };
        auto v = [x](std::int32_t j) { return S * int{x[j]}; };
        const std::int32_t tAllowed = m_allowed;
        std::int32_t i = 8;
        while (i < m_n - 8) {
            const int before = e(i - 1), after = e(i);
            bool turning = before >= 0 && after <= 0;
            if (turning && !m_settings.flatTops) turning = before != 0 && after != 0;
            if (turning && m_settings.pointedTops) {
                const int top = v(i);
                turning = top >= v(i - 2) && top >= v(i + 2) && top >= v(i - 1) && top >= v(i + 1);
            }
            if (!turning) {
                ++i;
                continue;
            }
            const std::int32_t p = i;

            std::int32_t j = p - 1;
            std::int32_t c = -1;
            for (;;) {
                if (e(j) <= 0 && e(j - 1) <= 0) break;
                if (c >= tAllowed) break;
                if (e(j) <= 0) ++c;
                --j;
                if (j < 0) break;
            }
            const std::int32_t a = j + 1;
            if (c >= tAllowed) {
                i = p + 2;
                continue;
            }

            j = p + 1;
            c = -1;
            while ((e(j) < 0 || e(j + 1) < 0) && c < tAllowed) {
                if (e(j) >= 0) ++c;
                ++j;
            }
            const std::int32_t b = j;
            if (c >= tAllowed) {
                i = b + 3;
                continue;
            }
            i = b + 2;

            if (!(b - p > 1 && p - a > 1)) continue;
            const SegmentFit back = FitSegment(x, p, p - a, -1);
            const SegmentFit fwd = FitSegment(x, p, b - p, +1);
            if (m_settings.distinctSlopes) {
                // In double the products by 1.5 are exact.
                const double rb = std::fabs(static_cast<double>(back.slope));
                const double rf = std::fabs(static_cast<double>(fwd.slope));
                if (!(rf >= 1.5 * rb || rb >= 1.5 * rf)) continue;
            }
            const bool backSlow = std::fabs(back.slope) < std::fabs(fwd.slope);
            const SegmentFit& slow = backSlow ? back : fwd;
            const std::int32_t fast = backSlow ? b - p : p - a;
            if (fast > 40) continue;
            if (std::llabs(std::int64_t{slow.originValue} - slow.farValue) < 9) continue;
            if (TruncToInt(slow.slope) == 0) continue;
            if (m_linearity >= std::fabs(slow.r)) continue;
            Add(out, {slow.slope, 0, p, slow.originValue, slow.farIndex, slow.farValue});
        }
    }

    void Merge(const NystagmusList& pa, const NystagmusList& pb, NystagmusList& out) {
        const bool keepSingles = m_settings.fusion == 0;
        int ia = 0, ib = 0;
        while (ia < pa.count && ib < pb.count) {
            const NystagmusBeat a = pa.Beat(ia), b = pb.Beat(ib);
            if (BeatsMatch(a, b)) {
                auto mean = [](std::int32_t u, std::int32_t w) {
                    return static_cast<std::int32_t>((std::int64_t{u} + w) / 2);
                };
                Add(out, {(a.slope + b.slope) / 2, 0, mean(a.start, b.start),
                          mean(a.startValue, b.startValue), mean(a.end, b.end),
                          mean(a.endValue, b.endValue)});
                ++ia;
                ++ib;
            } else if (a.start < b.start) {
                if (keepSingles) Add(out, a);
                ++ia;
            } else {
                if (keepSingles) Add(out, b);
                ++ib;
            }
        }
        if (!keepSingles) return;
        for (; ia < pa.count; ++ia) Add(out, pa.Beat(ia));
        for (; ib < pb.count; ++ib) Add(out, pb.Beat(ib));
    }

private:
    const std::int16_t* m_samples;
    std::int32_t m_n;
    const ToleranceSettings& m_settings;
    float m_linearity;
    std::int32_t m_allowed;
    std::vector<std::int16_t> m_padded;
    const std::int16_t* m_d = nullptr;
    bool m_overflowReported = false;
};

}  // namespace

void DetectNystagmus(const std::int16_t* samples, std::int32_t n, NystagmusList& list,
                     const ToleranceSettings& settings) {
    list.count = 0;
    if (samples == nullptr || n < 17) return;
    Detector det(samples, n, settings);
    // The two pass lists are big (24 KiB each): on the heap, once per call.
    auto passes = std::make_unique<NystagmusList[]>(2);
    det.Pass<+1>(passes[0]);
    det.Pass<-1>(passes[1]);
    det.Merge(passes[0], passes[1], list);
}

void DetectNystagmus(const std::int16_t* samples, std::int32_t n, NystagmusList& list) {
    DetectNystagmus(samples, n, list, CurrentToleranceSettings());
}

}  // namespace zel::nystagmus
