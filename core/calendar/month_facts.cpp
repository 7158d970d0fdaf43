#include <cstdint>
#include <limits>
#include <string>

#include "core/calendar/calendar.h"
#include "core/errors/runtime_error.h"

namespace pel {
namespace {

constexpr int kMondayOriginYear = 1753;  // 1 January 1753 was a Monday
constexpr int kSundayOriginYear = 1899;  // 1 January 1899 was a Sunday

// Leap years among origin .. year-1; none when year <= origin. Stands in for a loop over
// those years, which would be linear in the distance from the origin.
std::int64_t leapYearsBefore(int origin, int year) {
  if (year <= origin) return 0;
  return leapYearsThrough(static_cast<std::int64_t>(year) - 1) - leapYearsThrough(origin - 1);
}

std::int64_t wholeYearsBefore(int origin, int year) {
  return year <= origin ? 0 : static_cast<std::int64_t>(year) - origin;
}

void requireMonth(int month) {
  if (month < 1 || month > 12) throwIllegalFunctionCall("month " + std::to_string(month) + " (use 1-12)");
}

// Days of the common-year months before `month`, plus the leap day once February is past.
std::int64_t daysBeforeMonth(const MonthTable& table, int year, int month) {
  std::int64_t days = 0;
  for (int i = 1; i < month; ++i) days += table.daysOf(i);
  if (month > 2 && isLeapYear(year)) days += 1;
  return days;
}

int daysInMonth(const MonthTable& table, int year, int month) {
  return table.daysOf(month) + (month == 2 && isLeapYear(year) ? 1 : 0);
}

template <typename Narrow>
Narrow narrowOrOverflow(std::int64_t value) {
  if (value > std::numeric_limits<Narrow>::max()) throw RuntimeError(error_number::kOverflow);
  return static_cast<Narrow>(value);
}

}  // namespace

MondayMonthFacts mondayMonthFacts(const MonthTable& table, int year, int month) {
  requireMonth(month);
  const std::int64_t count = 365 * wholeYearsBefore(kMondayOriginYear, year) +
                             leapYearsBefore(kMondayOriginYear, year) + daysBeforeMonth(table, year, month);
  MondayMonthFacts facts;
  facts.dayCount = narrowOrOverflow<std::int32_t>(count);
  facts.weekdayOfFirst = static_cast<int>(count % 7);
  facts.days = daysInMonth(table, year, month);
  return facts;
}

SundayMonthFacts sundayMonthFacts(const MonthTable& table, int year, int month) {
  requireMonth(month);
  // 1 per common year and 2 per leap year: 365 and 366 reduced modulo 7.
  const std::int64_t accumulator = wholeYearsBefore(kSundayOriginYear, year) +
                                   leapYearsBefore(kSundayOriginYear, year) +
                                   daysBeforeMonth(table, year, month);
  SundayMonthFacts facts;
  facts.accumulator = narrowOrOverflow<std::int16_t>(accumulator);
  facts.weekdayOfFirst = static_cast<int>(accumulator % 7);
  facts.days = daysInMonth(table, year, month);
  return facts;
}

}  // namespace pel
