#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar/calendar.h"

// Which reminder lines say exactly what one recurrence rule says: the mapping from a rule, as
// plain values, to periodic lines, apart from libical so that it can be tried on its own.
namespace pel::ical {

// unknown: a rule without a frequency libical knows.
enum class Frequency { unknown, secondly, minutely, hourly, daily, weekly, monthly, yearly };

// A recurrence rule as the mapping needs to see it.
struct SimpleRule {
  Frequency frequency = Frequency::daily;
  int interval = 1;
  bool ends = false;               // a COUNT or an UNTIL
  bool finerParts = false;         // BYSECOND, BYMINUTE, BYHOUR, BYYEARDAY, BYWEEKNO or BYSETPOS
  std::vector<int> weekdays;       // BYDAY, 0 = Sunday, without a position
  bool positionedWeekday = false;  // a BYDAY with a position ("1MO", "-1SU")
  std::vector<int> monthDays;      // BYMONTHDAY
  std::vector<int> months;         // BYMONTH
};

// The lines of a rule that starts on `first` (the event's first day as this machine shows it),
// each with `shown` as its text; none (std::nullopt) when no set of lines says exactly what the
// rule says, so that the occurrences must be expanded instead. `keepsDailyLines` tells whether
// a daily rule may become one daily line or must become a line for each weekday. Values named
// twice give one line.
std::optional<std::vector<std::string>> exactLinesOf(const SimpleRule& rule, const CivilDate& first,
                                                     std::string_view shown, bool keepsDailyLines);

}  // namespace pel::ical
