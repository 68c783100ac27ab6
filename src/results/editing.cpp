#include "results/editing.h"

#include "core/config.h"
#include "nystagmus/measures.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace zel::results {

void DropZone(examination::ZoneList& zones, int start, int end) {
    examination::AddZone(zones, start, end);
}

void ApplyZones(nystagmus::NystagmusList& beats, const examination::ZoneList& zones) {
    nystagmus::MarkZoneBeats(beats, nystagmus::ViewOf(zones));
}

namespace {

bool NearSignal(std::span<const std::int16_t> signal, display::Point p) {
    if (p.x < 0 || p.x >= static_cast<int>(signal.size())) return false;
    const long long d = static_cast<long long>(p.y) - signal[static_cast<std::size_t>(p.x)];
    return std::llabs(d) <= kBeatOffSignal;
}

}  // namespace

ManualBeat AddManualBeat(nystagmus::NystagmusList& beats, std::span<const std::int16_t> signal,
                         display::Point a, display::Point b) {
    if (!NearSignal(signal, a) || !NearSignal(signal, b)) return ManualBeat::OffSignal;
    const long long dx = static_cast<long long>(b.x) - a.x;
    const long long dy = static_cast<long long>(b.y) - a.y;
    if (dx * dx + dy * dy < kMinBeatLengthSquared) return ManualBeat::TooShort;
    const auto r = nystagmus::AddBeat(beats, nystagmus::kHandDrawn, 0.0f, a.x, a.y, b.x, b.y);
    return r == nystagmus::AddResult::Full ? ManualBeat::Full : ManualBeat::Added;
}

int ToggleBeat(nystagmus::NystagmusList& beats, display::Point p) {
    return nystagmus::ToggleBeatAt(beats, p.x, p.y);
}

std::string FormatResolution(float factor, bool saccade) {
    std::array<char, 400> buf{};
    const auto r =
        std::to_chars(buf.data(), buf.data() + buf.size(), static_cast<double>(factor) * 4.0,
                      std::chars_format::fixed, saccade ? 3 : 2);
    return r.ec == std::errc() ? std::string(buf.data(), r.ptr) : std::string();
}

bool ParseResolution(const std::string& text, float& factor) {
    float value = 0.0f;
    // Read as "%f" reads, whatever the process locale; a factor of 0, below 0 or not finite
    // would make every figure of the analysis meaningless, so it is refused.
    if (!core::ScanFloat(text, value) || !std::isfinite(value) || value <= 0.0f) return false;
    factor = static_cast<float>(static_cast<double>(value) / 4.0);
    return true;
}

}  // namespace zel::results
