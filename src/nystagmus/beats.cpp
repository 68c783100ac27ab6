#include "nystagmus/beats.h"

#include "core/errors.h"

#include <algorithm>
#include <cmath>

namespace zel::nystagmus {

void ReportSlopeNan() {
    core::ReportError(core::kError, 66, "SYS.NYS.SLP.NAN");
}

void ReportListOverflow() {
    core::ReportError(core::kCritical, 67, "SYS.NYS.OVR.000");
}

AddResult InsertBeat(NystagmusList& list, std::uint32_t flags, float slope, std::int32_t start,
                     std::int32_t startValue, std::int32_t end, std::int32_t endValue) {
    if (list.count >= NystagmusList::kCapacity) return AddResult::Full;
    if (start > end) {
        std::swap(start, end);
        std::swap(startValue, endValue);
    }
    if (slope == 0.0f) {
        // Differences in 64 bits: the quotient is the same, without the overflow of extreme ends.
        slope = static_cast<float>(static_cast<std::int64_t>(startValue) - endValue) /
                static_cast<float>(static_cast<std::int64_t>(start) - end);
    }
    const int n = list.count;
    // First beat whose start is >= the new one: among equal starts the newest comes first.
    const int at =
        static_cast<int>(std::lower_bound(list.starts.begin(), list.starts.begin() + n, start) -
                         list.starts.begin());
    auto shift = [&](auto& a) {
        std::copy_backward(a.begin() + at, a.begin() + n, a.begin() + n + 1);
    };
    shift(list.slopes);
    shift(list.flags);
    shift(list.starts);
    shift(list.startValues);
    shift(list.ends);
    shift(list.endValues);
    list.slopes[at] = slope;
    list.flags[at] = flags;
    list.starts[at] = start;
    list.startValues[at] = startValue;
    list.ends[at] = end;
    list.endValues[at] = endValue;
    list.count = n + 1;
    return std::isnan(slope) ? AddResult::AddedNan : AddResult::Added;
}

AddResult AddBeat(NystagmusList& list, std::uint32_t flags, float slope, std::int32_t start,
                  std::int32_t startValue, std::int32_t end, std::int32_t endValue) {
    AddResult r = InsertBeat(list, flags, slope, start, startValue, end, endValue);
    if (r == AddResult::Full) ReportListOverflow();
    if (r == AddResult::AddedNan) ReportSlopeNan();
    return r;
}

void RemoveBeat(NystagmusList& list, int i) {
    if (i < 0 || i >= list.count) return;
    auto pull = [&](auto& a) {
        std::copy(a.begin() + i + 1, a.begin() + list.count, a.begin() + i);
    };
    pull(list.slopes);
    pull(list.flags);
    pull(list.starts);
    pull(list.startValues);
    pull(list.ends);
    pull(list.endValues);
    --list.count;
}

}  // namespace zel::nystagmus
