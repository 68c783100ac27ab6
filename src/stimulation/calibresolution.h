#pragma once
// The resolution of an eye calibration: the recorded axis smoothed, the plateaus on either
// side of each target jump found, their two levels (lower and higher target, in tracker
// units), and the dragging of the two level lines. Pure, so that the window, the command line
// and the tests find the same levels.

#include <cstdint>
#include <vector>

namespace zel::stimulation {

// x[i] = (x[i] + 2 x[i+1] + x[i+2]) / 4 for i = 0 .. n - 3, in place (arithmetic shift).
void SmoothCalibrationSignal(std::vector<std::int16_t>& x);

// A plateau kept beside a jump: the green mark 10 samples long from `start` at `level`.
struct PlateauMark {
    int start = 0;
    int level = 0;
};

struct CalibrationLevels {
    int level1 = 0;                // the lower target's level
    int level2 = 0;                // the higher target's level
    int jumps = 0;                 // jumps whose two plateaus were found
    bool fromJumps = false;        // false: the defaults at one and two thirds of the span
    std::vector<int> lows, highs;  // per kept jump
    std::vector<PlateauMark> marks;
};

// The levels of a smoothed signal. span is the logical height of the drawing (8 x the box's
// width or height): without three usable jumps the levels are round(span / 3) and
// round(span x 2 / 3).
//
// A jump is skipped when its start or end is not found within 8 samples or a plateau of 9
// quiet samples is not found within 40; detection then goes on past the jump's last sample
// whose step exceeds half the threshold, so a slow movement is skipped whole and not taken
// again from its later samples.
CalibrationLevels FindCalibrationLevels(const std::vector<std::int16_t>& x, int span);

// |level 1 - level 2| and (level 1 + level 2) / 2.
inline std::int32_t AmplitudeUnits(int level1, int level2) {
    return level1 > level2 ? level1 - level2 : level2 - level1;
}
inline std::int32_t CentreLevel(int level1, int level2) {
    return (level1 + level2) / 2;
}

// Dragging the level lines with the mouse, in the signal's units (logical y).
class LevelDrag {
public:
    enum class Moving { None, Level1, Level2, Both };

    // A press strictly between the lines moves both, above level 1 (smaller values) level 1,
    // below level 2 level 2; exactly on a line nothing.
    Moving Press(int y, int level1, int level2);
    // Where the lines are drawn while the pointer is at y.
    int Shown1(int y) const;
    int Shown2(int y) const;
    // The levels change by the vertical distance moved.
    void Release(int y, int& level1, int& level2);
    Moving Which() const { return m_moving; }

private:
    Moving m_moving = Moving::None;
    int m_pressY = 0;
    int m_level1 = 0, m_level2 = 0;
};

}  // namespace zel::stimulation
