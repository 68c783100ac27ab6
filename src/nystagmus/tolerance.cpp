#include "nystagmus/tolerance.h"

#include "core/config.h"
#include "nystagmus/beats.h"

#include <algorithm>
#include <cmath>

namespace zel::nystagmus {

bool SetToleranceKey(ToleranceSettings& s, std::string_view key, std::int32_t v) {
    auto is = [&](const char* k) { return core::EqualsNoCase(key, k); };
    if (is("fusion"))
        s.fusion = static_cast<std::uint32_t>(v);
    else if (is("extraplat"))
        s.extraLinearity = static_cast<std::uint32_t>(v);
    else if (is("o"))
        s.flatTops = static_cast<std::uint32_t>(v);
    else if (is("mwhard"))
        s.pointedTops = static_cast<std::uint32_t>(v);
    else if (is("distinct"))
        s.distinctSlopes = static_cast<std::uint32_t>(v);
    else if (is("retry"))
        s.tolerance = v;
    else if (is("r"))
        s.linearity = static_cast<float>(v / 100.0);
    else
        return false;
    return true;
}

void LoadToleranceSettings(ToleranceSettings& s, const std::string& path) {
    const std::string file = path.empty() ? core::ConfigPath(core::kMainConfigFile) : path;
    for (const ToleranceKey& k : kToleranceKeys)
        SetToleranceKey(s, k.key, core::ReadIntKey("TOLERANCE", k.key, k.defaultValue, file));
}

ToleranceSettings& CurrentToleranceSettings() {
    static ToleranceSettings settings;
    return settings;
}

float LinearityThreshold(const ToleranceSettings& s) {
    return s.extraLinearity ? 0.995f : s.linearity;
}

std::int32_t AllowedExceptions(const ToleranceSettings& s) {
    // A negative tolerance (only from a hand-edited file) gives no number here: INT32_MIN, so
    // that every run is rejected, as the x86 conversion gives it.
    return TruncToInt(std::pow(static_cast<double>(s.tolerance), 1.3));
}

ToleranceDialogState OpenToleranceDialog(const ToleranceSettings& s) {
    ToleranceDialogState st;
    st.fusion = s.fusion != 0;
    st.extraLinearity = s.extraLinearity != 0;
    st.flatTops = s.flatTops != 0;
    st.pointedTops = s.pointedTops != 0;
    st.distinctSlopes = s.distinctSlopes != 0;
    st.tolerancePos = std::clamp(s.tolerance, kToleranceMin, kToleranceMax);
    // Single precision, as the field is: 0.76f * 100 in double would truncate to 75.
    const float lin = s.linearity * 100.0f;
    st.linearityPos = std::clamp(TruncToInt(lin), kLinearityMin, kLinearityMax);
    return st;
}

void AcceptToleranceDialog(const ToleranceDialogState& st, ToleranceSettings& s) {
    s.tolerance = st.tolerancePos;
    s.linearity = static_cast<float>(st.linearityPos / 100.0);
    s.fusion = st.fusion;
    s.extraLinearity = st.extraLinearity;
    s.flatTops = st.flatTops;
    s.pointedTops = st.pointedTops;
    s.distinctSlopes = st.distinctSlopes;
}

void DefaultToleranceDialog(ToleranceSettings& s, const std::string& path) {
    LoadToleranceSettings(s, path);
}

}  // namespace zel::nystagmus
