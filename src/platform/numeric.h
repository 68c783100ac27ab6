#pragma once
// Number conversions as the x86 instructions the stored values were computed with do them.

#include <cstdint>
#include <limits>

namespace zel::platform {

// Floating point to int32 toward zero; NaN or a value out of range gives INT32_MIN, as the x86
// conversion does, where a plain cast is undefined.
inline std::int32_t TruncToInt(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}
inline std::int32_t TruncToInt(float v) {
    return TruncToInt(static_cast<double>(v));
}

}  // namespace zel::platform
