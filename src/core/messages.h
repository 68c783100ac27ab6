#pragma once
// The message catalogue (resources/messages.txt, compiled in).

#include <string>

namespace zel::core {

// The catalogue's text of id, or empty text when it has none. A copy, so threads never share.
std::string LoadMessage(unsigned id);

// Month 1..12 and weekday 0..6 (Sunday first) abbreviations of the catalogue.
std::string MonthAbbreviation(int month);
std::string WeekdayAbbreviation(int weekday);

}  // namespace zel::core
