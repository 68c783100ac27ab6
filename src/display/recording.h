#pragma once
// The recording backend: a surface that draws nothing and keeps every primitive, with its
// logical and device coordinates and the pen, brush and font in use. Tests draw through a
// DeviceContext on it and inspect what arrived.

#include "display/surface.h"

#include <string>
#include <vector>

namespace zel::display {

// Fixed, documented font metrics from the Liberation Sans / Arial design (2048 units per
// em), for an em height of N device pixels, each rounded to the nearest pixel:
//   ascent = N·1854/2048, descent = N·434/2048, height = ascent + descent,
//   internal leading = height − N, external leading = N·67/2048,
//   average width = N·904/2048 (bold N·983/2048), maximum width = N·2240/2048 (bold 2283),
// and a text's width is its character count (UTF-8 code points) × the average width.
// A cell height C (positive font height) stands for the em height C·2048/2288.
class FixedFontMetrics : public FontMetricsProvider {
public:
    TextMetrics Metrics(const DeviceFont& font) const override;
    int TextWidth(const DeviceFont& font, std::string_view utf8) const override;
    static int EmPixels(const DeviceFont& font);
};

class RecordingSurface : public Surface {
public:
    explicit RecordingSurface(DeviceCaps caps = DeviceCaps{800, 600, 96, 96}) : m_caps(caps) {}

    DeviceCaps Caps() const override { return m_caps; }
    void SetCaps(DeviceCaps caps) { m_caps = caps; }
    void Draw(const Primitive& p) override { m_primitives.push_back(p); }
    TextMetrics Metrics(const DeviceFont& font) const override { return m_metrics.Metrics(font); }
    int TextWidth(const DeviceFont& font, std::string_view utf8) const override {
        return m_metrics.TextWidth(font, utf8);
    }

    const std::vector<Primitive>& Primitives() const { return m_primitives; }
    std::vector<Primitive> OfKind(PrimitiveKind kind) const;
    std::vector<std::string> Texts() const;
    // The first text primitive whose text equals t, or null.
    const Primitive* FindText(const std::string& t) const;
    void Clear() { m_primitives.clear(); }

private:
    DeviceCaps m_caps;
    FixedFontMetrics m_metrics;
    std::vector<Primitive> m_primitives;
};

}  // namespace zel::display
