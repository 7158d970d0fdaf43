#include "pelmark/month_step.h"

#include <algorithm>

namespace pel {

bool stepMonth(CalendarDate& date, int by, const MonthTable& table) {
  // Months counted from January of year 0, so that the step crosses year ends by itself.
  const int months = date.year * 12 + (date.month - 1) + by;
  const int year = months / 12;
  const int month = months % 12 + 1;
  if (months < 0 || year < kFirstCalendarYear || year > kLastCalendarYear) return false;
  const int length = mondayMonthFacts(table, year, month).days;
  date.year = static_cast<std::int16_t>(year);
  date.month = static_cast<std::int16_t>(month);
  date.day = static_cast<std::int16_t>(std::min<int>(date.day, length));
  return true;
}

}  // namespace pel
