#include "display/devicecontext.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace zel::display {

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    long long n = static_cast<long long>(a) * b;
    long long d = c;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    long long q = n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
    return static_cast<int>(q);
}

Rect Normalized(Rect r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

Rect Intersect(Rect a, Rect b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.Empty()) return Rect{};
    return r;
}

Rect Inflated(Rect r, int dx, int dy) {
    return Rect{r.left - dx, r.top - dy, r.right + dx, r.bottom + dy};
}
Rect Offset(Rect r, int dx, int dy) {
    return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

Pen NullPen() {
    return Pen{PenStyle::Null, 0, kBlack};
}
Pen BlackPen() {
    return Pen{PenStyle::Solid, 0, kBlack};
}
Pen WhitePen() {
    return Pen{PenStyle::Solid, 0, kWhite};
}
Brush SolidBrush(Color c) {
    return Brush{BrushStyle::Solid, c};
}
Brush LightGrayBrush() {
    return SolidBrush(kLightGray);
}
Brush GrayBrush() {
    return SolidBrush(kGray);
}
Brush WhiteBrush() {
    return SolidBrush(kWhite);
}
Brush BlackBrush() {
    return SolidBrush(kBlack);
}
Brush NullBrush() {
    return Brush{BrushStyle::Null, kBlack};
}
Brush HollowBrush() {
    return NullBrush();
}

Font SystemFont() {
    // 16 pixels on a 96 dpi screen, whatever the window's mapping.
    return Font{"System", 16, kWeightBold, false, 12};
}

DeviceContext::DeviceContext(Surface* surface) : m_surface(surface) {}

DeviceCaps DeviceContext::Caps() const {
    return m_surface ? m_surface->Caps() : DeviceCaps{};
}

MapMode DeviceContext::SetMapMode(MapMode mode) {
    MapMode old = m_s.mode;
    m_s.mode = mode;
    if (mode == MapMode::Text) {
        m_s.windowExt = Size{1, 1};
        m_s.viewportExt = Size{1, 1};
    }
    return old;
}

Size DeviceContext::SetWindowExt(int cx, int cy) {
    Size old = m_s.windowExt;
    // A zero extent would make every conversion divide by zero: refused, as the platform does.
    if (m_s.mode == MapMode::Anisotropic && cx != 0 && cy != 0) m_s.windowExt = Size{cx, cy};
    return old;
}

Size DeviceContext::SetViewportExt(int cx, int cy) {
    Size old = m_s.viewportExt;
    if (m_s.mode == MapMode::Anisotropic && cx != 0 && cy != 0) m_s.viewportExt = Size{cx, cy};
    return old;
}

Point DeviceContext::SetWindowOrg(int x, int y) {
    Point old = m_s.windowOrg;
    m_s.windowOrg = Point{x, y};
    return old;
}

Point DeviceContext::SetViewportOrg(int x, int y) {
    Point old = m_s.viewportOrg;
    m_s.viewportOrg = Point{x, y};
    return old;
}

Point DeviceContext::LogicalToDevice(Point p) const {
    return Point{
        MulDiv(p.x - m_s.windowOrg.x, m_s.viewportExt.cx, m_s.windowExt.cx) + m_s.viewportOrg.x,
        MulDiv(p.y - m_s.windowOrg.y, m_s.viewportExt.cy, m_s.windowExt.cy) + m_s.viewportOrg.y};
}

Point DeviceContext::DeviceToLogical(Point p) const {
    return Point{
        MulDiv(p.x - m_s.viewportOrg.x, m_s.windowExt.cx, m_s.viewportExt.cx) + m_s.windowOrg.x,
        MulDiv(p.y - m_s.viewportOrg.y, m_s.windowExt.cy, m_s.viewportExt.cy) + m_s.windowOrg.y};
}

Rect DeviceContext::LogicalToDevice(const Rect& r) const {
    Point a = LogicalToDevice(Point{r.left, r.top});
    Point b = LogicalToDevice(Point{r.right, r.bottom});
    return Rect{a.x, a.y, b.x, b.y};
}

Rect DeviceContext::DeviceToLogical(const Rect& r) const {
    Point a = DeviceToLogical(Point{r.left, r.top});
    Point b = DeviceToLogical(Point{r.right, r.bottom});
    return Rect{a.x, a.y, b.x, b.y};
}

int DeviceContext::Save() {
    m_saved.push_back(m_s);
    return static_cast<int>(m_saved.size());
}

bool DeviceContext::Restore(int level) {
    int depth = static_cast<int>(m_saved.size());
    int target = level < 0 ? depth + level + 1 : level;  // the depth whose state comes back
    if (target < 1 || target > depth) return false;
    m_s = m_saved[static_cast<std::size_t>(target - 1)];
    m_saved.resize(static_cast<std::size_t>(target - 1));
    return true;
}

Pen DeviceContext::SelectPen(const Pen& pen) {
    Pen old = m_s.pen;
    m_s.pen = pen;
    return old;
}

Brush DeviceContext::SelectBrush(const Brush& brush) {
    Brush old = m_s.brush;
    m_s.brush = brush;
    return old;
}

Font DeviceContext::SelectFont(const Font& font) {
    Font old = m_s.font;
    m_s.font = font;
    return old;
}

DeviceFont DeviceContext::Realize(const Font& font) const {
    DeviceFont d;
    d.face = font.face;
    d.weight = font.weight;
    d.italic = font.italic;
    if (font.points > 0) {
        d.pixelHeight = std::max(1, MulDiv(font.points, Caps().logPixelsY, 72));
        d.cellHeight = font.height > 0;
    } else if (font.height == 0) {
        d.pixelHeight = 12;
    } else {
        d.pixelHeight =
            std::max(1, std::abs(MulDiv(font.height, m_s.viewportExt.cy, m_s.windowExt.cy)));
        d.cellHeight = font.height > 0;
    }
    return d;
}

int DeviceContext::PenPixels(const Pen& pen) const {
    if (pen.width <= 0) return 1;
    return std::max(1, std::abs(MulDiv(pen.width, m_s.viewportExt.cx, m_s.windowExt.cx)));
}

int DeviceContext::LogicalLengthX(int deviceLength) const {
    return std::abs(MulDiv(deviceLength, m_s.windowExt.cx, m_s.viewportExt.cx));
}

int DeviceContext::LogicalLengthY(int deviceLength) const {
    return std::abs(MulDiv(deviceLength, m_s.windowExt.cy, m_s.viewportExt.cy));
}

Color DeviceContext::SetTextColor(Color c) {
    return std::exchange(m_s.textColor, c);
}

Color DeviceContext::SetBkColor(Color c) {
    return std::exchange(m_s.bkColor, c);
}

BkMode DeviceContext::SetBkMode(BkMode mode) {
    return std::exchange(m_s.bkMode, mode);
}

unsigned DeviceContext::SetTextAlign(unsigned align) {
    return std::exchange(m_s.textAlign, align);
}

RasterOp DeviceContext::SetRop2(RasterOp op) {
    return std::exchange(m_s.rop, op);
}

TextMetrics DeviceContext::GetTextMetrics() const {
    if (!m_surface) return TextMetrics{};
    TextMetrics d = m_surface->Metrics(CurrentDeviceFont());
    TextMetrics l;
    l.height = LogicalLengthY(d.height);
    l.ascent = LogicalLengthY(d.ascent);
    l.descent = LogicalLengthY(d.descent);
    l.internalLeading = LogicalLengthY(d.internalLeading);
    l.externalLeading = LogicalLengthY(d.externalLeading);
    l.aveCharWidth = LogicalLengthX(d.aveCharWidth);
    l.maxCharWidth = LogicalLengthX(d.maxCharWidth);
    return l;
}

Size DeviceContext::GetTextExtent(std::string_view utf8) const {
    if (!m_surface) return Size{};
    int w = m_surface->TextWidth(CurrentDeviceFont(), utf8);
    int h = m_surface->Metrics(CurrentDeviceFont()).height;
    return Size{LogicalLengthX(w), LogicalLengthY(h)};
}

void DeviceContext::IntersectClipRect(int left, int top, int right, int bottom) {
    Rect r = Normalized(LogicalToDevice(Rect{left, top, right, bottom}));
    m_s.clip = m_s.clip ? Intersect(*m_s.clip, r) : r;
}

void DeviceContext::SelectClipRect(const Rect* deviceRect) {
    if (deviceRect)
        m_s.clip = Normalized(*deviceRect);
    else
        m_s.clip.reset();
}

Primitive DeviceContext::Begin(PrimitiveKind kind) const {
    Primitive p;
    p.kind = kind;
    p.pen = m_s.pen;
    p.penPixels = PenPixels(m_s.pen);
    p.brush = m_s.brush;
    p.font = m_s.font;
    p.deviceFont = CurrentDeviceFont();
    p.textColor = m_s.textColor;
    p.bkColor = m_s.bkColor;
    p.bkMode = m_s.bkMode;
    p.rop = m_s.rop;
    p.clip = m_s.clip;
    return p;
}

void DeviceContext::Emit(Primitive& p) {
    if (m_surface) m_surface->Draw(p);
}

Point DeviceContext::MoveTo(int x, int y) {
    Point old = m_s.position;
    m_s.position = Point{x, y};
    return old;
}

void DeviceContext::LineTo(int x, int y) {
    Primitive p = Begin(PrimitiveKind::Line);
    Point a = m_s.position, b{x, y};
    p.logical = {a, b};
    p.device = {LogicalToDevice(a), LogicalToDevice(b)};
    m_s.position = b;
    Emit(p);
}

void DeviceContext::Polyline(const std::vector<Point>& points) {
    if (points.size() < 2) return;
    Primitive p = Begin(PrimitiveKind::Polyline);
    p.logical = points;
    p.device.reserve(points.size());
    for (Point q : points) p.device.push_back(LogicalToDevice(q));
    Emit(p);
}

void DeviceContext::Rectangle(int left, int top, int right, int bottom) {
    Primitive p = Begin(PrimitiveKind::Rectangle);
    p.logical = {Point{left, top}, Point{right, bottom}};
    p.device = {LogicalToDevice(p.logical[0]), LogicalToDevice(p.logical[1])};
    Emit(p);
}

void DeviceContext::FillRect(const Rect& r, const Brush& brush) {
    Primitive p = Begin(PrimitiveKind::FillRect);
    p.brush = brush;
    p.pen = NullPen();
    p.rop = RasterOp::CopyPen;
    p.logical = {Point{r.left, r.top}, Point{r.right, r.bottom}};
    p.device = {LogicalToDevice(p.logical[0]), LogicalToDevice(p.logical[1])};
    Emit(p);
}

void DeviceContext::TextOut(int x, int y, std::string_view utf8) {
    if (!m_surface) return;
    const DeviceFont df = CurrentDeviceFont();
    TextMetrics dm = m_surface->Metrics(df);
    int w = m_surface->TextWidth(df, utf8);
    Point ref = LogicalToDevice(Point{x, y});
    int x0 = ref.x, y0 = ref.y;
    switch (m_s.textAlign & 6u) {
        case kAlignRight:
            x0 -= w;
            break;
        case kAlignCenter:
            x0 -= w / 2;
            break;
        default:
            break;
    }
    switch (m_s.textAlign & 24u) {
        case kAlignBottom:
            y0 -= dm.height;
            break;
        case kAlignBaseline:
            y0 -= dm.ascent;
            break;
        default:
            break;
    }
    Primitive p = Begin(PrimitiveKind::Text);
    p.text = std::string(utf8);
    p.logical = {Point{x, y}};
    p.device = {Point{x0, y0}};
    p.box = Rect{x0, y0, x0 + w, y0 + dm.height};
    p.ascent = dm.ascent;
    Emit(p);
}

namespace {

// Splits at line feeds (a carriage return before one is dropped).
std::vector<std::string> SplitLines(std::string_view s) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (true) {
        std::size_t nl = s.find('\n', pos);
        std::string_view l = s.substr(pos, nl == std::string_view::npos ? s.npos : nl - pos);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        lines.emplace_back(l);
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    return lines;
}

}  // namespace

int DeviceContext::DrawText(std::string_view utf8, Rect& r, unsigned format) {
    if (!m_surface) return 0;
    const DeviceFont df = CurrentDeviceFont();
    TextMetrics dm = m_surface->Metrics(df);
    Rect dr = Normalized(LogicalToDevice(r));

    std::vector<std::string> lines;
    if (format & kFormatSingleLine) {
        std::string one;
        for (char c : utf8)
            if (c != '\r' && c != '\n') one.push_back(c);
        lines.push_back(one);
    } else {
        for (std::string& l : SplitLines(utf8)) {
            if (!(format & kFormatWordBreak) || m_surface->TextWidth(df, l) <= dr.Width()) {
                lines.push_back(l);
                continue;
            }
            // Break at blanks; a word wider than the rectangle stays whole on its line.
            std::string cur;
            std::size_t i = 0;
            while (i <= l.size()) {
                std::size_t sp = l.find(' ', i);
                std::string word =
                    l.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
                std::string tryLine = cur.empty() ? word : cur + " " + word;
                if (!cur.empty() && m_surface->TextWidth(df, tryLine) > dr.Width()) {
                    lines.push_back(cur);
                    cur = word;
                } else {
                    cur = tryLine;
                }
                if (sp == std::string::npos) break;
                i = sp + 1;
            }
            lines.push_back(cur);
        }
    }

    int total = dm.height * static_cast<int>(lines.size());
    int maxWidth = 0;
    for (const std::string& l : lines) maxWidth = std::max(maxWidth, m_surface->TextWidth(df, l));

    if (format & kFormatCalcRect) {
        Point tl = DeviceToLogical(Point{dr.left, dr.top});
        Point br = DeviceToLogical(Point{dr.left + maxWidth, dr.top + total});
        r.right = r.left + (br.x - tl.x);
        r.bottom = r.top + (br.y - tl.y);
        return LogicalLengthY(total);
    }

    int y = dr.top;
    if (format & kFormatSingleLine) {
        if (format & kFormatBottom)
            y = dr.bottom - dm.height;
        else if (format & kFormatVCenter)
            y = dr.top + (dr.Height() - dm.height) / 2;
    }
    std::optional<Rect> textClip;
    if (!(format & kFormatNoClip)) textClip = dr;
    for (const std::string& l : lines) {
        int w = m_surface->TextWidth(df, l);
        int x = dr.left;
        if (format & kFormatCenter)
            x = dr.left + (dr.Width() - w) / 2;
        else if (format & kFormatRight)
            x = dr.right - w;
        Primitive p = Begin(PrimitiveKind::Text);
        p.text = l;
        p.device = {Point{x, y}};
        p.logical = {DeviceToLogical(Point{x, y})};
        p.box = Rect{x, y, x + w, y + dm.height};
        p.ascent = dm.ascent;
        p.textClip = textClip;
        Emit(p);
        y += dm.height;
    }
    return LogicalLengthY(total);
}

void DeviceContext::ScrollRect(const Rect& deviceRect, int dx, int dy) {
    Primitive p = Begin(PrimitiveKind::Scroll);
    p.box = Normalized(deviceRect);
    p.dx = dx;
    p.dy = dy;
    Emit(p);
}

}  // namespace zel::display
