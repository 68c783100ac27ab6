#pragma once
// Values the drawing layer works with: colours, points, rectangles, pens, brushes, fonts and
// text metrics. Drawing objects are plain values: selecting one into a context copies it, so
// "deleting" a pen or a font is a no-op and a shared pen can never dangle.

#include <cstdint>
#include <string>

namespace zel::display {

struct Color {
    std::uint8_t r = 0, g = 0, b = 0;
    friend constexpr bool operator==(Color, Color) = default;
};
constexpr Color Rgb(int r, int g, int b) {
    return Color{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                 static_cast<std::uint8_t>(b)};
}
inline constexpr Color kBlack = Rgb(0, 0, 0);
inline constexpr Color kWhite = Rgb(255, 255, 255);
inline constexpr Color kLightGray = Rgb(192, 192, 192);
inline constexpr Color kGray = Rgb(128, 128, 128);

struct Point {
    int x = 0, y = 0;
    friend constexpr bool operator==(Point, Point) = default;
};

struct Size {
    int cx = 0, cy = 0;
    friend constexpr bool operator==(Size, Size) = default;
};

// Right and bottom are exclusive, as for every rectangle the context fills.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr bool Empty() const { return right <= left || bottom <= top; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};
Rect Normalized(Rect r);
Rect Intersect(Rect a, Rect b);
Rect Inflated(Rect r, int dx, int dy);
Rect Offset(Rect r, int dx, int dy);

enum class PenStyle { Solid, Dash, Dot, Null };

// Width 0 is one device pixel whatever the mapping; a larger width is in logical units.
struct Pen {
    PenStyle style = PenStyle::Solid;
    int width = 0;
    Color color = kBlack;
    friend bool operator==(const Pen&, const Pen&) = default;
};

// A hollow brush and the null brush are the same thing: nothing is filled.
enum class BrushStyle { Solid, Null };

struct Brush {
    BrushStyle style = BrushStyle::Solid;
    Color color = kWhite;
    friend bool operator==(const Brush&, const Brush&) = default;
};

Pen NullPen();
Pen BlackPen();
Pen WhitePen();
Brush SolidBrush(Color c);
Brush LightGrayBrush();  // stock light gray (192, 192, 192)
Brush GrayBrush();       // stock gray (128, 128, 128)
Brush WhiteBrush();
Brush BlackBrush();
Brush NullBrush();
Brush HollowBrush();

inline constexpr int kWeightNormal = 400;
inline constexpr int kWeightBold = 700;

// A logical font. height follows the platform convention: negative = character (em) height,
// positive = cell height (ascent + descent), 0 = a default of 12 device pixels; in logical
// units, turned into device pixels when the font is selected into a context. "Arial" is drawn
// with Liberation Sans, its metric-compatible substitute on Linux.
struct Font {
    std::string face = "Arial";
    int height = 0;  // logical units: negative the character height, positive the cell height
    int weight = kWeightNormal;
    bool italic = false;
    // A size in points keeps the text that size on the device whatever the mapping, in windows
    // and on paper; 0: the height in logical units follows the mapping.
    int points = 0;
    friend bool operator==(const Font&, const Font&) = default;
};
Font SystemFont();  // what the context holds when no font was selected

// The font as a device draws it.
struct DeviceFont {
    std::string face = "Arial";
    int pixelHeight = 12;  // em height, or cell height when cellHeight is set
    bool cellHeight = false;
    int weight = kWeightNormal;
    bool italic = false;
    friend bool operator==(const DeviceFont&, const DeviceFont&) = default;
};

struct TextMetrics {
    int height = 0;  // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    friend bool operator==(const TextMetrics&, const TextMetrics&) = default;
};

// Round-to-nearest a × b / c in 64 bits, halves away from zero; c = 0 gives -1.
int MulDiv(int a, int b, int c);

}  // namespace zel::display
