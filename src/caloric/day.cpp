#include "caloric/day.h"

#include "caloric/defaults.h"
#include "examination/lifecycle.h"
#include "examination/testfiles.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace zel::caloric {

CalendarDay DayOf(std::uint32_t saveTime) {
    const std::time_t t = static_cast<std::time_t>(saveTime);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::optional<CalendarDay> ParseDay(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    CalendarDay d;
    auto field = [&](std::size_t at, std::size_t n, int& out) {
        const auto r = std::from_chars(text.data() + at, text.data() + at + n, out);
        return r.ec == std::errc() && r.ptr == text.data() + at + n;
    };
    if (!field(0, 4, d.year) || !field(5, 2, d.month) || !field(8, 2, d.day)) return std::nullopt;
    // Round trip through the calendar: 2026-02-30 is no day.
    std::tm tm{};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    const std::time_t t = timegm(&tm);
    if (t < 0 || t > 0xFFFFFFFFll || !(DayOf(static_cast<std::uint32_t>(t)) == d))
        return std::nullopt;
    return d;
}

std::string DayText(const CalendarDay& d) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

bool OpenCaloricDay(CaloricAnalysis& a, const examination::TestLocation& where,
                    std::optional<CalendarDay> day, CalendarDay* opened) {
    std::vector<std::unique_ptr<examination::TestDescriptor>> all =
        examination::ListTests(examination::TestType::Caloric, where);
    if (all.empty()) return false;
    if (!day) {
        std::uint32_t last = 0;
        for (const auto& t : all) last = std::max(last, t->header.saveTime);
        day = DayOf(last);
    }
    if (opened) *opened = *day;
    // The last of each irrigation that day.
    std::array<examination::TestDescriptor*, kIrrigations> chosen{};
    for (const auto& t : all) {
        if (!(DayOf(t->header.saveTime) == *day)) continue;
        const auto& c = static_cast<const examination::CaloricTest&>(*t);
        const int i = IrrigationIndex(c.block.irrigation);
        if (i < 0) continue;
        auto& slot = chosen[static_cast<std::size_t>(i)];
        if (!slot || slot->header.saveTime <= t->header.saveTime) slot = t.get();
    }
    std::vector<std::uint32_t> flags;
    for (auto& t : all) {
        for (int i = 0; i < kIrrigations; ++i) {
            if (chosen[static_cast<std::size_t>(i)] != t.get()) continue;
            flags.push_back(t->header.signalFlags);
            AttachIrrigation(a, std::unique_ptr<examination::CaloricTest>(
                                    static_cast<examination::CaloricTest*>(t.release())));
            break;
        }
    }
    if (flags.empty()) return false;
    a.printing = true;
    a.signalFlags = examination::ResolveSignalOfInterest(flags, true, {});
    OpenCaloricAnalysis(a);
    return true;
}

}  // namespace zel::caloric
