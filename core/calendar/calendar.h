#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pel {

// A calendar date as the programs hold it. pelmark's month may stand at 0 or 13 for a moment;
// tavrin's day may run up to 99 after a typed date.
struct CalendarDate {
  std::int16_t year = 0;
  std::int16_t month = 0;
  std::int16_t day = 0;

  bool operator==(const CalendarDate&) const = default;
};

// The twelve month names (each a 9-character field padded with blanks) and lengths (February
// 28), loaded from the month data lines.
class MonthTable {
 public:
  static MonthTable load();

  std::int16_t daysOf(int month) const;           // months 1-12
  const std::string& nameOf(int month) const;     // the 9-character field
  std::string trimmedNameOf(int month) const;     // without its trailing blanks

 private:
  struct Entry {
    std::int16_t days = 0;
    std::string name;
  };
  std::array<Entry, 12> entries_{};
};

bool isLeapYear(int year);

// pelmark's form: days counted from 1 January 1753, weekdays from Monday (0 = Monday).
struct MondayMonthFacts {
  int weekdayOfFirst = 0;
  int days = 0;
  std::int32_t dayCount = 0;
};
MondayMonthFacts mondayMonthFacts(const MonthTable& table, int year, int month);

// tavrin's form: the weekday accumulator from 1 January 1899, weekdays from Sunday.
struct SundayMonthFacts {
  int weekdayOfFirst = 0;
  int days = 0;
  std::int16_t accumulator = 0;
};
SundayMonthFacts sundayMonthFacts(const MonthTable& table, int year, int month);

// Day serials: whole days, consecutive dates differing by 1, valid from 1 January 1753 to
// 31 December 2078. Failures raise RuntimeError 5.
using DaySerial = double;

// Accepted texts: m/d/y or m-d-y (a year of one or two digits means 1900 plus it; a number has
// at most four digits, and one of three or four digits must be at least 100), m/d (the year
// `currentYear`), "NOV 5, 1990" and "5 NOV 1990" (a month name of at least three letters, any
// case).
DaySerial daySerialOfText(const std::string& text, int currentYear);
DaySerial daySerialOfDate(int year, int month, int day);  // fails outside the range
CalendarDate dateOfSerial(DaySerial serial);              // fails outside the range
int yearOf(DaySerial serial);
int monthOf(DaySerial serial);
int dayOf(DaySerial serial);
// Month, day and year as plain decimal numbers joined by "/": 5 January 1991 gives 1/5/1991.
std::string slashDateText(int year, int month, int day);

}  // namespace pel
