#pragma once
// What a device context draws on. The context does all mapping, state and text layout; a
// surface receives finished primitives in device pixels (with their logical coordinates for
// whoever wants them) and measures text. Backends: the recording surface (recording.h) and
// the QPainter surfaces (ui/qtsurface.h).

#include "display/drawobjects.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::display {

// Font measuring, in device pixels. The Qt backend asks Qt; the recording backend uses the
// fixed table of FixedFontMetrics.
class FontMetricsProvider {
public:
    virtual ~FontMetricsProvider() = default;
    virtual TextMetrics Metrics(const DeviceFont& font) const = 0;
    // Advance width of a UTF-8 text on one line.
    virtual int TextWidth(const DeviceFont& font, std::string_view utf8) const = 0;
};

struct DeviceCaps {
    int width = 0;  // drawable area in device pixels
    int height = 0;
    int logPixelsX = 96;
    int logPixelsY = 96;
};

enum class BkMode { Transparent = 1, Opaque = 2 };
enum class RasterOp { CopyPen, XorPen, NotXorPen, Not };

enum class PrimitiveKind {
    Line,       // points: the two ends
    Polyline,   // points: every vertex
    Rectangle,  // points: two corners; outline with pen, inside with brush
    FillRect,   // points: two corners; brush only, no outline, no raster operation
    Text,       // one line of text; points: its top-left corner; box: its cell
    Scroll,     // box (device) moved by dx, dy; what is uncovered is left to the caller
};

// One drawing operation as it reached the device, with everything in use.
struct Primitive {
    PrimitiveKind kind = PrimitiveKind::Line;
    std::vector<Point> logical;
    std::vector<Point> device;
    Pen pen;            // as selected (logical width)
    int penPixels = 1;  // the pen's width on the device
    Brush brush;
    Font font;  // as selected
    DeviceFont deviceFont;
    std::string text;              // UTF-8
    Rect box;                      // device: the text cell or the scrolled rectangle
    std::optional<Rect> clip;      // device: the context's clip in force, for every kind
    std::optional<Rect> textClip;  // device: a formatted text is cut to its rectangle
    Color textColor = kBlack;
    Color bkColor = kWhite;
    BkMode bkMode = BkMode::Opaque;
    RasterOp rop = RasterOp::CopyPen;
    int ascent = 0;      // device, for placing a text's baseline
    int dx = 0, dy = 0;  // scroll
};

class Surface : public FontMetricsProvider {
public:
    virtual DeviceCaps Caps() const = 0;
    virtual void Draw(const Primitive& p) = 0;
};

}  // namespace zel::display
