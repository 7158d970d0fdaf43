/*
 * Converts between calendar dates and day serials, which count days from 1 January of the first
 * calendar year as 0. Both directions rest on serialOfNewYear and daysBefore, so they stay inverse
 * to each other as long as they share them. Dates and serials outside the calendar are refused
 * with an error, never clamped.
 */
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/calendar/calendar.h"
#include "core/errors/runtime_error.h"

namespace pel {
namespace {

// Days of the months of a common year before each month, January first.
constexpr std::array<int, 13> kDaysBeforeMonth = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// Serial of 1 January of `year` (kFirstCalendarYear <= year <= kLastCalendarYear + 1).
constexpr int serialOfNewYear(int year) {
  return 365 * (year - kFirstCalendarYear) +
         static_cast<int>(leapYearsThrough(year - 1) - leapYearsThrough(kFirstCalendarYear - 1));
}

static_assert(serialOfNewYear(kLastCalendarYear + 1) - 1 == static_cast<int>(kLastDaySerial),
              "the last serial must be that of 31 December 2078");

// The leap day counts only from March on, since February starts before it.
constexpr int daysBefore(int year, int month) {
  return kDaysBeforeMonth[month - 1] + (month > 2 && isLeapYear(year) ? 1 : 0);
}

std::string serialText(DaySerial serial) {
  if (std::isnan(serial)) return "NaN";
  return std::to_string(serial);
}

// The whole day a serial stands for, or an error when it lies outside 1753-2078.
int wholeSerial(DaySerial serial) {
  // Written as a negated range so that NaN, which fails every comparison, is refused too. The
  // upper bound lets through fractions of the last day.
  if (!(serial >= kFirstDaySerial && serial < kLastDaySerial + 1)) {
    throwIllegalFunctionCall("day serial " + serialText(serial) + " lies outside 1/1/1753 - 12/31/2078");
  }
  return static_cast<int>(std::floor(serial));
}

}  // namespace

DaySerial daySerialOfDate(int year, int month, int day) {
  if (year < kFirstCalendarYear || year > kLastCalendarYear || month < 1 || month > 12 || day < 1 ||
      day > gregorianMonthLength(year, month)) {
    throwIllegalFunctionCall("no date " + slashDateText(year, month, day) +
                             " between 1/1/1753 and 12/31/2078");
  }
  // 1 March 1756: 1095 days for three common years, 60 before March in a leap year, plus 1 - 1,
  // makes 1155.
  return serialOfNewYear(year) + daysBefore(year, month) + day - 1;
}

CalendarDate dateOfSerial(DaySerial serial) {
  const int whole = wholeSerial(serial);
  // 146097 days in 400 years: the estimate is at most one year off either way.
  int year = kFirstCalendarYear + static_cast<int>(static_cast<std::int64_t>(whole) * 400 / 146097);
  while (year < kLastCalendarYear && serialOfNewYear(year + 1) <= whole) ++year;
  while (serialOfNewYear(year) > whole) --year;
  const int dayOfYear = whole - serialOfNewYear(year);
  // Walks back from December and stops at January at the latest, which has 0 days before it.
  // Serial 1155 is day 60 of 1756, so March, day 1.
  int month = 12;
  while (daysBefore(year, month) > dayOfYear) --month;
  return CalendarDate{static_cast<std::int16_t>(year), static_cast<std::int16_t>(month),
                      static_cast<std::int16_t>(dayOfYear - daysBefore(year, month) + 1)};
}

int yearOf(DaySerial serial) { return dateOfSerial(serial).year; }
int monthOf(DaySerial serial) { return dateOfSerial(serial).month; }
int dayOf(DaySerial serial) { return dateOfSerial(serial).day; }

std::string slashDateText(int year, int month, int day) {
  return std::to_string(month) + "/" + std::to_string(day) + "/" + std::to_string(year);
}

}  // namespace pel
