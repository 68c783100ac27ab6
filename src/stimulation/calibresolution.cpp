#include "stimulation/calibresolution.h"

#include <cmath>
#include <cstdlib>

namespace zel::stimulation {

void SmoothCalibrationSignal(std::vector<std::int16_t>& x) {
    const std::size_t n = x.size();
    for (std::size_t i = 0; i + 2 < n; ++i) {
        const int sum = x[i] + 2 * x[i + 1] + x[i + 2];
        x[i] = static_cast<std::int16_t>(sum >> 2);
    }
}

namespace {

// The quiet run of a plateau: from `from`, stepping by `dir`, counts consecutive samples whose
// step is below the limit until 9 are counted; stops at `stop` (not reached) or at the bound.
// The sample where the ninth was counted, or -1.
int QuietRun(const std::vector<int>& d, int from, int dir, int stop, int lowBound, int highBound,
             int quiet) {
    int count = 0;
    for (int p = from; p != stop && p >= lowBound && p <= highBound; p += dir) {
        count = d[static_cast<std::size_t>(p)] < quiet ? count + 1 : 0;
        if (count == 9) return p;
    }
    return -1;
}

int MeanOf(const std::vector<std::int16_t>& x, int first) {
    int sum = 0;
    for (int k = first; k < first + 10; ++k) sum += x[static_cast<std::size_t>(k)];
    return sum / 10;
}

int Mean(const std::vector<int>& v) {
    long sum = 0;
    for (int a : v) sum += a;
    return static_cast<int>(sum / static_cast<long>(v.size()));
}

// Removes the entry farthest from the mean, the first on ties.
void RemoveFarthest(std::vector<int>& v) {
    const int mean = Mean(v);
    std::size_t worst = 0;
    for (std::size_t k = 1; k < v.size(); ++k)
        if (std::abs(v[k] - mean) > std::abs(v[worst] - mean)) worst = k;
    v.erase(v.begin() + static_cast<long>(worst));
}

}  // namespace

CalibrationLevels FindCalibrationLevels(const std::vector<std::int16_t>& x, int span) {
    CalibrationLevels out;
    out.level1 = static_cast<int>(std::lround(span / 3.0));
    out.level2 = static_cast<int>(std::lround(span * 2.0 / 3.0));
    const int n = static_cast<int>(x.size());
    if (n < 24) return out;
    std::vector<int> d(static_cast<std::size_t>(n - 1));
    int largest = 0;
    for (int i = 0; i + 1 < n; ++i) {
        d[static_cast<std::size_t>(i)] =
            std::abs(x[static_cast<std::size_t>(i) + 1] - x[static_cast<std::size_t>(i)]);
        if (d[static_cast<std::size_t>(i)] > largest) largest = d[static_cast<std::size_t>(i)];
    }
    const int t = largest / 2, half = t / 2, quiet = t / 5;
    if (t == 0) return out;
    const auto D = [&d](int i) { return d[static_cast<std::size_t>(i)]; };
    std::vector<int> lows, highs;
    for (int i = 11; i < n - 11; ++i) {
        if (D(i) < t) continue;
        // Past this jump, whatever becomes of it.
        int past = i;
        while (past + 1 < n - 1 && D(past + 1) > half) ++past;
        int start = i;
        for (int k = 0; k < 8 && start > 3 && D(start) > half; ++k) --start;
        if (D(start) > half) {
            i = past;
            continue;
        }
        const int before = QuietRun(d, start - 10, -1, start - 41, 3, n - 2, quiet);
        if (before < 0) {
            i = past;
            continue;
        }
        int end = i + 1;
        for (int k = 0; k < 8 && end < n - 2 && D(end) > half; ++k) ++end;
        if (D(end) > half) {
            i = past;
            continue;
        }
        const int after = QuietRun(d, end + 10, 1, end + 41, 0, n - 2, quiet);
        if (after < 0) {
            i = past;
            continue;
        }
        const int levelBefore = MeanOf(x, before);
        const int levelAfter = MeanOf(x, after - 9);
        out.marks.push_back({before, levelBefore});
        out.marks.push_back({after - 9, levelAfter});
        lows.push_back(levelBefore < levelAfter ? levelBefore : levelAfter);
        highs.push_back(levelBefore < levelAfter ? levelAfter : levelBefore);
        i = after;
    }
    out.jumps = static_cast<int>(lows.size());
    out.lows = lows;
    out.highs = highs;
    if (out.jumps >= 3) {
        RemoveFarthest(lows);
        RemoveFarthest(highs);
        out.level1 = Mean(lows);
        out.level2 = Mean(highs);
        out.fromJumps = true;
    }
    return out;
}

LevelDrag::Moving LevelDrag::Press(int y, int level1, int level2) {
    m_pressY = y;
    m_level1 = level1;
    m_level2 = level2;
    const int lo = level1 < level2 ? level1 : level2, hi = level1 < level2 ? level2 : level1;
    if (y == level1 || y == level2)
        m_moving = Moving::None;
    else if (y > lo && y < hi)
        m_moving = Moving::Both;
    else if (y < level1)
        m_moving = Moving::Level1;
    else
        m_moving = Moving::Level2;
    return m_moving;
}

int LevelDrag::Shown1(int y) const {
    const bool moves = m_moving == Moving::Level1 || m_moving == Moving::Both;
    return moves ? m_level1 + (y - m_pressY) : m_level1;
}

int LevelDrag::Shown2(int y) const {
    const bool moves = m_moving == Moving::Level2 || m_moving == Moving::Both;
    return moves ? m_level2 + (y - m_pressY) : m_level2;
}

void LevelDrag::Release(int y, int& level1, int& level2) {
    if (m_moving == Moving::None) return;
    level1 = Shown1(y);
    level2 = Shown2(y);
    m_moving = Moving::None;
}

}  // namespace zel::stimulation
