#pragma once
// The compute-zone list every examination uses to mark the stretches of a recording that the
// analysis takes into account. Header only, no Qt; the zone files live with the test files.

#include <cstdint>
#include <cstdlib>

namespace zel::examination {

inline constexpr int kMaxZones = 30;

// A stored position equals sample index × scale / 1000: scale 1000 means sample indices.
struct ZoneList {
    std::int32_t count = 0;
    std::int32_t scale = 1000;
    std::int32_t start[kMaxZones] = {};
    std::int32_t end[kMaxZones] = {};
};

// Every bound becomes value × s / old scale, truncated toward zero.
inline void RescaleZones(ZoneList& list, std::int32_t s) {
    if (list.scale == 0) {  // a list read from garbage: nothing meaningful to convert
        list.scale = s;
        return;
    }
    for (int i = 0; i < list.count && i < kMaxZones; ++i) {
        list.start[i] = static_cast<std::int32_t>(std::int64_t(list.start[i]) * s / list.scale);
        list.end[i] = static_cast<std::int32_t>(std::int64_t(list.end[i]) * s / list.scale);
    }
    list.scale = s;
}

// Removes the first zone that holds p strictly inside; the last zone takes its slot.
inline void RemoveZoneAt(ZoneList& list, std::int32_t p) {
    for (int i = 0; i < list.count; ++i) {
        if (list.start[i] < p && p < list.end[i]) {
            list.start[i] = list.start[list.count - 1];
            list.end[i] = list.end[list.count - 1];
            --list.count;
            return;
        }
    }
}

// Zones shorter than 10 samples are not added; zones inside the new one disappear. A full
// list keeps its zones: the 31st is dropped rather than written past the arrays.
inline void AddZone(ZoneList& list, std::int32_t a, std::int32_t b) {
    std::int32_t lo = a < b ? a : b;
    std::int32_t hi = a < b ? b : a;
    RemoveZoneAt(list, lo);
    RemoveZoneAt(list, hi);
    if (list.scale == 0 || std::llabs(std::int64_t(hi) - lo) * 1000 / list.scale < 10) return;
    for (int i = 0; i < list.count;) {
        if (lo < list.start[i] && list.end[i] < hi) {
            list.start[i] = list.start[list.count - 1];
            list.end[i] = list.end[list.count - 1];
            --list.count;
        } else {
            ++i;
        }
    }
    if (list.count >= kMaxZones) return;
    list.start[list.count] = lo;
    list.end[list.count] = hi;
    ++list.count;
}

}  // namespace zel::examination
