#pragma once
// The caloric tests of one day opened together, without the open dialog: for each irrigation
// the one saved last that day (universal time), and their analysis on the signal of interest
// that printing takes (the right eye and the horizontal axis where the tests leave a choice).

#include "caloric/analysis.h"
#include "examination/testdescriptor.h"

#include <optional>
#include <string>
#include <string_view>

namespace zel::caloric {

struct CalendarDay {
    int year = 0, month = 0, day = 0;  // universal time
    bool operator==(const CalendarDay&) const = default;
};
CalendarDay DayOf(std::uint32_t saveTime);
// "YYYY-MM-DD"; nothing for another text or a day that does not exist.
std::optional<CalendarDay> ParseDay(std::string_view text);
std::string DayText(const CalendarDay& d);

// The patient's caloric tests of the day (of the last saved test when none is given), one per
// irrigation, attached to a; false when there is none. The analysis is opened (detection
// included) on the signal of interest of those tests.
bool OpenCaloricDay(CaloricAnalysis& a, const examination::TestLocation& where,
                    std::optional<CalendarDay> day, CalendarDay* opened = nullptr);

}  // namespace zel::caloric
