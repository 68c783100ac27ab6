#include "display/recording.h"

#include <algorithm>

namespace zel::display {
namespace {

int Scale(int n, int units) {
    return (n * units + 1024) / 2048;
}

int CodePoints(std::string_view s) {
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

int FixedFontMetrics::EmPixels(const DeviceFont& font) {
    int n = font.cellHeight ? (font.pixelHeight * 2048 + 1144) / 2288 : font.pixelHeight;
    return std::max(1, n);
}

TextMetrics FixedFontMetrics::Metrics(const DeviceFont& font) const {
    int n = EmPixels(font);
    bool bold = font.weight >= 600;
    TextMetrics m;
    m.ascent = Scale(n, 1854);
    m.descent = Scale(n, 434);
    m.height = m.ascent + m.descent;
    m.internalLeading = m.height - n;
    m.externalLeading = Scale(n, 67);
    m.aveCharWidth = std::max(1, Scale(n, bold ? 983 : 904));
    m.maxCharWidth = std::max(1, Scale(n, bold ? 2283 : 2240));
    return m;
}

int FixedFontMetrics::TextWidth(const DeviceFont& font, std::string_view utf8) const {
    return CodePoints(utf8) * Metrics(font).aveCharWidth;
}

std::vector<Primitive> RecordingSurface::OfKind(PrimitiveKind kind) const {
    std::vector<Primitive> out;
    std::copy_if(m_primitives.begin(), m_primitives.end(), std::back_inserter(out),
                 [kind](const Primitive& p) { return p.kind == kind; });
    return out;
}

std::vector<std::string> RecordingSurface::Texts() const {
    std::vector<std::string> out;
    for (const Primitive& p : m_primitives)
        if (p.kind == PrimitiveKind::Text) out.push_back(p.text);
    return out;
}

const Primitive* RecordingSurface::FindText(const std::string& t) const {
    for (const Primitive& p : m_primitives)
        if (p.kind == PrimitiveKind::Text && p.text == t) return &p;
    return nullptr;
}

}  // namespace zel::display
