#include "core/layout.h"

#include <algorithm>
#include <cmath>

namespace zel::core {
namespace {

// a * num / den rounded to the nearest integer, halves up, for non-negative a.
int Fraction(int a, int num, int den) {
    long long v = static_cast<long long>(a) * num;
    return static_cast<int>((2 * v + den) / (2 * den));
}

}  // namespace

Rect CenterOnWindowRect(const Rect& reference, int dialogWidth, int dialogHeight, int screenWidth,
                        int screenHeight) {
    int x = reference.x + (reference.width - dialogWidth) / 2;
    int y = reference.y + (reference.height - dialogHeight) / 2;
    x = std::max(0, std::min(x, screenWidth - dialogWidth));
    y = std::max(0, std::min(y, screenHeight - dialogHeight));
    return {x, y, dialogWidth, dialogHeight};
}

int GridColumns(int n) {
    if (n <= 0) return 0;
    int c = static_cast<int>(std::floor(std::sqrt(static_cast<double>(n)) + 0.5));
    return std::max(c, 1);
}

std::vector<Rect> ArrangeRects(Arrangement arrangement, int n, int width, int height) {
    std::vector<Rect> out;
    n = std::min(n, kMaxArrangedChildren);
    if (n <= 0) return out;
    switch (arrangement) {
        case Arrangement::Horizontal: {
            int h = height / n;
            for (int i = 0; i < n; ++i) out.push_back({0, i * h, width, h});
            break;
        }
        case Arrangement::Vertical: {
            int w = width / n;
            for (int i = 0; i < n; ++i) out.push_back({i * w, 0, w, height});
            break;
        }
        case Arrangement::Grid: {
            int c = GridColumns(n);
            int r = (n + c - 1) / c;
            int w = width / c, h = height / r;
            for (int i = 0; i < n; ++i) out.push_back({(i / r) * w, (i % r) * h, w, h});
            break;
        }
        case Arrangement::Minimise:
        case Arrangement::Restore:
            break;
    }
    return out;
}

Rect DockRect(DockSide side, int width, int height) {
    if (side == DockSide::Left) return {0, 0, Fraction(width, 1, 8), height};
    return {0, Fraction(height, 5, 6), width, Fraction(height, 1, 6)};
}

}  // namespace zel::core
