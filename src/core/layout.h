#pragma once
// Integer geometry of the main window's children: centring dialogs, tiling child windows,
// docking the information window.

#include <vector>

namespace zel::core {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// Top-left corner of a dialog of the given size centred over reference, kept on the screen
// (the lower bound wins when the dialog is larger than the screen).
Rect CenterOnWindowRect(const Rect& reference, int dialogWidth, int dialogHeight, int screenWidth,
                        int screenHeight);

enum class Arrangement { Horizontal, Vertical, Grid, Minimise, Restore };

inline constexpr int kMaxArrangedChildren = 50;

// Columns of the grid for n windows: the square root of n rounded to the nearest, halves up.
int GridColumns(int n);

// Places of n windows in a client area width x height (all divisions truncate). Empty for
// Minimise, Restore and n <= 0; n is limited to kMaxArrangedChildren.
std::vector<Rect> ArrangeRects(Arrangement arrangement, int n, int width, int height);

enum class DockSide { Left, Bottom };

// The information window's place: the left eighth or the bottom sixth, rounded to the pixel.
Rect DockRect(DockSide side, int width, int height);

}  // namespace zel::core
