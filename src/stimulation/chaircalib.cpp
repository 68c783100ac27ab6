#include "stimulation/chaircalib.h"

#include "core/config.h"

namespace zel::stimulation {

ChairCalibration ReadChairCalibration(const std::string& file) {
    ChairCalibration c;
    c.leftValDevice = core::ReadIntKey(kChairSection, "calib_chair_l_valdevice", 0, file);
    c.leftValDegre = core::ReadIntKey(kChairSection, "calib_chair_l_valdegre", 0, file);
    c.rightValDevice = core::ReadIntKey(kChairSection, "calib_chair_r_valdevice", 0, file);
    c.rightValDegre = core::ReadIntKey(kChairSection, "calib_chair_r_valdegre", 0, file);
    return c;
}

std::string ChairDeviceName(const std::string& file) {
    return core::ReadStringKey(kChairSection, "DEVICE", "VIRTUAL", 39, file);
}

bool ParseFieldNumber(std::string_view text, bool isSigned, std::int64_t& out) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (isSigned && i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    std::int64_t v = 0;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        v = v * 10 + (text[i] - '0');
        if (v > 4294967295LL) return false;
    }
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (digits == 0 || i != text.size()) return false;
    if (negative) v = -v;
    if (isSigned ? (v < -2147483648LL || v > 2147483647LL) : v > 4294967295LL) return false;
    out = v;
    return true;
}

std::int32_t FieldValue(std::string_view text, bool isSigned) {
    std::int64_t v = 0;
    if (!ParseFieldNumber(text, isSigned, v)) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

std::int32_t ReadingFieldValue(std::string_view text) {
    std::int64_t v = 0;
    if (ParseFieldNumber(text, false, v) || ParseFieldNumber(text, true, v))
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return 0;
}

}  // namespace zel::stimulation
