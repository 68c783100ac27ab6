#pragma once
// Our device context: the mapping, the selected objects, the text and raster settings, the
// clip, and a stack of saved states, drawing onto a Surface. It keeps its state while the
// surface changes (Attach), which gives a window an own context whose mapping persists
// between paints.

#include "display/surface.h"

#include <string_view>
#include <vector>

namespace zel::display {

// Text mode: one logical unit is one device pixel, y down; only the origins apply.
// Anisotropic: device = (logical − window origin) × viewport extent / window extent + viewport
// origin, per axis, rounded to the nearest pixel.
enum class MapMode { Text = 1, Anisotropic = 8 };

// Text alignment of TextOut, combinable: one horizontal and one vertical flag.
enum TextAlign : unsigned {
    kAlignLeft = 0,
    kAlignTop = 0,
    kAlignRight = 2,
    kAlignCenter = 6,
    kAlignBottom = 8,
    kAlignBaseline = 24,
};

// Format flags of DrawText.
enum TextFormat : unsigned {
    kFormatLeft = 0x0,
    kFormatCenter = 0x1,
    kFormatRight = 0x2,
    kFormatVCenter = 0x4,  // single-line only
    kFormatBottom = 0x8,   // single-line only
    kFormatWordBreak = 0x10,
    kFormatSingleLine = 0x20,
    kFormatNoClip = 0x100,
    kFormatCalcRect = 0x400,  // measure only: the rectangle's right and bottom are set
};

class DeviceContext {
public:
    explicit DeviceContext(Surface* surface = nullptr);

    // A context without surface keeps its state and draws nothing.
    void Attach(Surface* surface) { m_surface = surface; }
    Surface* GetSurface() const { return m_surface; }
    DeviceCaps Caps() const;

    // Mapping.
    MapMode SetMapMode(MapMode mode);  // the text mode resets both extents to 1
    MapMode GetMapMode() const { return m_s.mode; }
    Size SetWindowExt(int cx, int cy);  // ignored in the text mode, as extents are fixed there
    Size SetViewportExt(int cx, int cy);
    Point SetWindowOrg(int x, int y);
    Point SetViewportOrg(int x, int y);
    Size WindowExt() const { return m_s.windowExt; }
    Size ViewportExt() const { return m_s.viewportExt; }
    Point WindowOrg() const { return m_s.windowOrg; }
    Point ViewportOrg() const { return m_s.viewportOrg; }
    Point LogicalToDevice(Point p) const;
    Point DeviceToLogical(Point p) const;
    Rect LogicalToDevice(const Rect& r) const;
    Rect DeviceToLogical(const Rect& r) const;

    // Saved states: Save returns the new depth; Restore(-1) pops one, Restore(n) returns to
    // the state saved at depth n. False when there is no such state.
    int Save();
    bool Restore(int level = -1);
    int SaveDepth() const { return static_cast<int>(m_saved.size()); }

    // Objects: each Select returns what was selected.
    Pen SelectPen(const Pen& pen);
    Brush SelectBrush(const Brush& brush);
    Font SelectFont(const Font& font);
    const Pen& CurrentPen() const { return m_s.pen; }
    const Brush& CurrentBrush() const { return m_s.brush; }
    const Font& CurrentFont() const { return m_s.font; }
    // The selected font as the device draws it: a font with a size in points keeps it on the
    // device whatever the mapping; one with a logical height only follows the mapping.
    DeviceFont CurrentDeviceFont() const { return Realize(m_s.font); }

    // Text and raster settings.
    Color SetTextColor(Color c);
    Color SetBkColor(Color c);
    BkMode SetBkMode(BkMode mode);
    unsigned SetTextAlign(unsigned align);
    RasterOp SetRop2(RasterOp op);
    Color TextColor() const { return m_s.textColor; }
    Color BkColor() const { return m_s.bkColor; }
    BkMode GetBkMode() const { return m_s.bkMode; }
    unsigned GetTextAlign() const { return m_s.textAlign; }
    RasterOp GetRop2() const { return m_s.rop; }

    // Metrics of the selected font in logical units; text extent of one line, logical.
    TextMetrics GetTextMetrics() const;
    Size GetTextExtent(std::string_view utf8) const;

    // Clip: intersect with a logical rectangle, or end the restriction.
    void IntersectClipRect(int left, int top, int right, int bottom);
    void SelectClipRect(const Rect* deviceRect);                     // null: no restriction
    const std::optional<Rect>& ClipBox() const { return m_s.clip; }  // device

    // Drawing, in logical units.
    Point MoveTo(int x, int y);
    void LineTo(int x, int y);
    Point CurrentPosition() const { return m_s.position; }
    void Polyline(const std::vector<Point>& points);
    void Rectangle(int left, int top, int right, int bottom);
    void FillRect(const Rect& r, const Brush& brush);
    void TextOut(int x, int y, std::string_view utf8);
    // Returns the height of the text drawn (logical); kFormatCalcRect only measures into r.
    int DrawText(std::string_view utf8, Rect& r, unsigned format);

    // Moves the pixels of a device rectangle by (dx, dy), as a window scroll does.
    void ScrollRect(const Rect& deviceRect, int dx, int dy);

private:
    struct State {
        MapMode mode = MapMode::Text;
        Size windowExt{1, 1};
        Size viewportExt{1, 1};
        Point windowOrg{0, 0};
        Point viewportOrg{0, 0};
        Pen pen;
        Brush brush;
        Font font = SystemFont();
        Color textColor = kBlack;
        Color bkColor = kWhite;
        BkMode bkMode = BkMode::Opaque;
        unsigned textAlign = kAlignLeft | kAlignTop;
        RasterOp rop = RasterOp::CopyPen;
        std::optional<Rect> clip;
        Point position{0, 0};
    };

    Primitive Begin(PrimitiveKind kind) const;
    void Emit(Primitive& p);
    DeviceFont Realize(const Font& font) const;
    int PenPixels(const Pen& pen) const;
    int LogicalLengthX(int deviceLength) const;
    int LogicalLengthY(int deviceLength) const;

    Surface* m_surface = nullptr;
    State m_s;
    std::vector<State> m_saved;
};

}  // namespace zel::display
