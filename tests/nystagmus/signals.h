#pragma once
// Synthetic eye-position signals for the detector tests.

#include <cmath>
#include <cstdint>
#include <vector>

namespace zel::nystagmus::testing {

// Differences that take a line of `length` samples through `amount` units, as even as
// integers allow.
inline std::vector<int> Ramp(int length, int amount) {
    std::vector<int> d;
    int prev = 0;
    for (int k = 1; k <= length; ++k) {
        const int v = static_cast<int>(std::lround(static_cast<double>(amount) * k / length));
        d.push_back(v - prev);
        prev = v;
    }
    return d;
}

struct Tooth {
    std::vector<int> slow;  // differences of the slow phase
    std::vector<int> fast;  // differences of the quick return
};

// A lead of the last 10 differences of a slow phase, `teeth` full teeth (fast then slow), a
// tail (fast, then 10 slow differences). Tooth t's slow phase starts at sample
// 10 + fast + t * (fast + slow), at the value `base`.
inline std::vector<std::int16_t> SawTooth(const Tooth& tooth, int teeth, int base = 0) {
    std::vector<int> d;
    const std::size_t lead = tooth.slow.size() < 10 ? tooth.slow.size() : 10;
    d.insert(d.end(), tooth.slow.end() - static_cast<long>(lead), tooth.slow.end());
    for (int t = 0; t < teeth; ++t) {
        d.insert(d.end(), tooth.fast.begin(), tooth.fast.end());
        d.insert(d.end(), tooth.slow.begin(), tooth.slow.end());
    }
    d.insert(d.end(), tooth.fast.begin(), tooth.fast.end());
    d.insert(d.end(), tooth.slow.begin(), tooth.slow.begin() + static_cast<long>(lead));
    int v = base;  // the bottom of every slow phase; the lead starts part way up
    for (std::size_t i = 0; i < tooth.slow.size() - lead; ++i) v += tooth.slow[i];
    std::vector<std::int16_t> s{static_cast<std::int16_t>(v)};
    for (int x : d) s.push_back(static_cast<std::int16_t>(v += x));
    return s;
}

inline std::vector<std::int16_t> Mirrored(std::vector<std::int16_t> s) {
    for (auto& x : s) x = static_cast<std::int16_t>(-x);
    return s;
}

// The classic tooth: slow rise of 20 samples by 2 units per sample, return in 3 samples.
inline Tooth RiseByTwo() {
    return {std::vector<int>(20, 2), {-13, -13, -14}};
}

}  // namespace zel::nystagmus::testing
