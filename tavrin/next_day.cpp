/*
 * Steps a date by one day, carrying into month and year: 31 December 1990 gives 1 January 1991.
 */
#include "tavrin/next_day.h"

namespace pel {

CalendarDate nextDay(const MonthTable& table, CalendarDate date) {
  ++date.day;
  if (date.day > sundayMonthFacts(table, date.year, date.month).days) {
    date.day = 1;
    ++date.month;
  }
  if (date.month == 13) {
    date.month = 1;
    ++date.year;
  }
  return date;
}

}  // namespace pel
