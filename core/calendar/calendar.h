#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pel {

// A calendar date as the programs hold it. pelmark's month may stand at 0 or 13 for a moment;
// tavrin's day may run up to 99 after a typed date.
struct CalendarDate {
  std::int16_t year = 0;
  std::int16_t month = 0;
  std::int16_t day = 0;

  bool operator==(const CalendarDate&) const = default;
};

// The three data lines both programs load their month table from: for each month a name item
// and a days item, separated by commas; the end of a line also ends an item. The one place the
// months' names and lengths are written: kMonthNames and kCommonMonthDays are read from them
// as the build compiles, the month table when a program starts.
inline constexpr std::array<std::string_view, 3> kMonthDataLines = {
    " January, 31, February, 28, March, 31",
    " April, 30, May, 31, June, 30, July, 31, August, 31",
    " September, 30, October, 31, November, 30, December, 31",
};
std::span<const std::string_view> monthDataLines();

namespace detail {

// The items of data lines in order, read as typed text fields are: split at commas, a line end
// also ends one, and each loses the blanks around it.
constexpr std::vector<std::string_view> dataItemsOf(std::span<const std::string_view> lines) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  std::vector<std::string_view> items;
  for (std::string_view line : lines) {
    while (true) {
      const std::size_t comma = line.find(',');
      std::string_view item = line.substr(0, comma);
      while (!item.empty() && isBlank(item.front())) item.remove_prefix(1);
      while (!item.empty() && isBlank(item.back())) item.remove_suffix(1);
      items.push_back(item);
      if (comma == std::string_view::npos) break;
      line.remove_prefix(comma + 1);
    }
  }
  return items;
}

// The month data lines' 24 items: for months 1 to 12, a name and then its days.
constexpr std::array<std::string_view, 24> monthDataItems() {
  const std::vector<std::string_view> read = dataItemsOf(kMonthDataLines);
  std::array<std::string_view, 24> items{};
  for (std::size_t i = 0; i < items.size() && i < read.size(); ++i) items[i] = read[i];
  return items;
}

struct UpperMonthNames {
  std::array<std::array<char, 10>, 12> letters{};
  std::array<std::size_t, 12> sizes{};
};

constexpr UpperMonthNames upperMonthNames() {
  UpperMonthNames names;
  const std::array<std::string_view, 24> items = monthDataItems();
  for (std::size_t month = 0; month < 12; ++month) {
    const std::string_view name = items[2 * month];
    for (std::size_t i = 0; i < name.size(); ++i) {
      const char c = name[i];
      names.letters[month][i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    names.sizes[month] = name.size();
  }
  return names;
}

inline constexpr UpperMonthNames kUpperMonthNames = upperMonthNames();

constexpr std::array<std::string_view, 12> monthNameViews() {
  std::array<std::string_view, 12> views{};
  for (std::size_t month = 0; month < 12; ++month) {
    views[month] = std::string_view(kUpperMonthNames.letters[month].data(), kUpperMonthNames.sizes[month]);
  }
  return views;
}

constexpr std::array<int, 12> commonMonthDays() {
  std::array<int, 12> days{};
  const std::array<std::string_view, 24> items = monthDataItems();
  for (std::size_t month = 0; month < 12; ++month) {
    for (const char c : items[2 * month + 1]) days[month] = 10 * days[month] + (c - '0');
  }
  return days;
}

}  // namespace detail

// The month names in capitals, "JANUARY" to "DECEMBER", as the date readers match them.
inline constexpr std::array<std::string_view, 12> kMonthNames = detail::monthNameViews();
// The days of each month in a common year, February 28.
inline constexpr std::array<int, 12> kCommonMonthDays = detail::commonMonthDays();

static_assert(kMonthNames[0] == "JANUARY" && kMonthNames[8] == "SEPTEMBER" && kMonthNames[11] == "DECEMBER");
static_assert(kCommonMonthDays[0] == 31 && kCommonMonthDays[1] == 28 && kCommonMonthDays[10] == 30);

// The twelve month names (each a 9-character field padded with blanks) and lengths (February
// 28), loaded from the month data lines. Months outside 1-12 raise RuntimeError 5.
class MonthTable {
 public:
  static MonthTable load();  // from monthDataLines()
  // Reads 24 items, name then days for months 1 to 12; each item loses its surrounding blanks.
  // Too few or too many items, or a days item that is not a whole number, raise RuntimeError 5.
  static MonthTable fromDataLines(std::span<const std::string_view> lines);

  std::int16_t daysOf(int month) const;        // months 1-12
  const std::string& nameOf(int month) const;  // the 9-character field
  std::string trimmedNameOf(int month) const;  // without its trailing blanks

 private:
  struct Entry {
    std::int16_t days = 0;
    std::string name;
  };
  const Entry& entry(int month) const;

  std::array<Entry, 12> entries_{};
};

inline constexpr int kNameFieldWidth = 9;

// The Gregorian leap-year rule, the one place it is written.
constexpr bool isLeapYear(long long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
// Leap years from year 1 up to and including `year` (year >= 0), counted without a loop.
constexpr long long leapYearsThrough(long long year) { return year / 4 - year / 100 + year / 400; }
// A Gregorian date of any year, for arithmetic beyond the calendar's own years (an imported
// event's dates); the calendar's screens use day serials.
struct CivilDate {
  long long year = 1970;
  int month = 1;
  int day = 1;
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// Days from 1 January 1970 to `date`, and back: Howard Hinnant's civil-date algorithms, which
// count 400-year eras of 146,097 days and the days within an era from 1 March, so that the
// leap day falls at the end of the counted year.
constexpr long long daysFromCivil(const CivilDate& date) {
  const long long y = date.year - (date.month <= 2 ? 1 : 0);
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yearOfEra = y - era * 400;
  const long long dayOfYear = (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

constexpr CivilDate civilFromDays(long long days) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long shiftedMonth = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The weekday of `date`, 0 = Sunday (1 January 1970 was a Thursday).
constexpr int weekdayOf(const CivilDate& date) {
  const long long days = daysFromCivil(date);
  return static_cast<int>(((days + 4) % 7 + 7) % 7);
}

static_assert(daysFromCivil({1970, 1, 1}) == 0 && civilFromDays(-1) == CivilDate{1969, 12, 31});
static_assert(weekdayOf({1753, 1, 1}) == 1 && weekdayOf({2026, 12, 25}) == 5, "a Monday and a Friday");

// The days of a month (1-12) of the Gregorian calendar in any year, February 29 in a leap year.
constexpr int gregorianMonthLength(long long year, int month) {
  return month == 2 && isLeapYear(year) ? 29 : kCommonMonthDays[static_cast<std::size_t>(month - 1)];
}

// Both forms give the weekday of the first of the month and its length, February 29 days in
// a leap year. Years before the form's origin year count no whole years, so they give the
// weekday the month has in the origin year, moved only by the year's own leap day. A month
// outside 1-12 raises RuntimeError 5; a year so far ahead that the count no longer fits its
// width raises RuntimeError 6 (Overflow) rather than wrap.

// pelmark's form: days counted from 1 January 1753, weekdays from Monday (0 = Monday).
struct MondayMonthFacts {
  int weekdayOfFirst = 0;
  int days = 0;
  std::int32_t dayCount = 0;
};
MondayMonthFacts mondayMonthFacts(const MonthTable& table, int year, int month);

// tavrin's form: the weekday accumulator from 1 January 1899, weekdays from Sunday. The
// accumulator adds 1 per common and 2 per leap year before `year`, so it is not a day count;
// within one year it grows as a day count does.
struct SundayMonthFacts {
  int weekdayOfFirst = 0;
  int days = 0;
  std::int16_t accumulator = 0;
};
SundayMonthFacts sundayMonthFacts(const MonthTable& table, int year, int month);

// Day serials: whole days, consecutive dates differing by 1, valid from 1 January 1753 to
// 31 December 2078. The serial of a date is the number of days since 1 January 1753, so it
// equals pelmark's day count of the month plus the day minus 1. A serial with a fraction
// stands for the date of its whole part, rounded down. Failures raise RuntimeError 5.
using DaySerial = double;
inline constexpr int kFirstCalendarYear = 1753;
inline constexpr int kLastCalendarYear = 2078;
inline constexpr DaySerial kFirstDaySerial = 0;      // 1 January 1753
inline constexpr DaySerial kLastDaySerial = 119068;  // 31 December 2078

// Accepted texts, with or without blanks around them:
// - m/d/y or m-d-y, one separator throughout (11/5/1990, 08-05-1990); m/d or m-d takes the
//   year `currentYear`. Each number is written with one to four digits and nothing else; one
//   written with three or four digits must be at least 100 (0090 is refused rather than
//   guessed at). A year of one or two digits means 1900 plus it (11/5/90 is 5 November 1990).
// - "NOV 5, 1990" and "5 NOV 1990": an English month name in full or cut to at least three
//   letters, any case; where a blank is written one or more are accepted, blanks may stand
//   before the comma and the one after it may be left out (NOV 5,1990). The year reads as
//   above. Forms without a year or without the comma (NOV 5, NOV 5 1990) are refused.
// Three numbers are always month, day, year. Anything else, the empty text included, and
// any date that is not real or lies outside the serial range, raises RuntimeError 5.
DaySerial daySerialOfText(std::string_view text, int currentYear);
// The date an ISO 8601 text "2027-01-20" names (blanks around it allowed), when it is a real
// date of the Gregorian calendar; nothing for any other text.
std::optional<CalendarDate> isoDateOf(std::string_view text);
// Whether `text` is written the ISO way, whether or not it names a date: four digits, a dash
// and a digit first (blanks before it allowed), as in "2027-01-20", "1800-01-01" or
// "2027-01-05x". No other date form begins so.
bool looksLikeIsoDate(std::string_view text);

// The written forms daySerialOfText takes (m/d/y, m-d-y, m/d, "NOV 5, 1990", "5 NOV 1990"), as
// a date of the Gregorian calendar of any year from 1 to 9999, without the serials' range.
std::optional<CivilDate> writtenDateOf(std::string_view text, int currentYear);

// The dates both programs take on the command line of the modes that are theirs alone (the
// agenda, the add, the search, pelmark's start date): an ISO date (2027-01-20), the written
// forms above (month first: 1/20/2027, "january 20, 2027", "20 jan 2027"), "today",
// "tomorrow", "yesterday", +N and -N days from today, and a weekday's name in full or cut to
// three letters (the next such day, today included). Any case, blanks around allowed. Nothing
// for any other text; the caller checks the date against its own range.
std::optional<CivilDate> commandLineDate(std::string_view text, const CivilDate& today);
// The forms commandLineDate takes, for a refusal to name.
inline constexpr std::string_view kCommandLineDateForms =
    "2027-01-20, 1/20/2027, \"january 20, 2027\", \"20 jan 2027\", today, tomorrow, yesterday, +N or -N days, "
    "or a weekday (friday, fri)";

// The system date as the clock gives it, "mm-dd-yyyy" (two-digit month, two-digit day,
// four-digit year), taken apart once, where it enters the program: its month is the number in
// characters 1-2, its day the one in 4-5, its year the one in 7-10. The text stays for what
// reads it as a text (pelmark starts on it as on a typed date) and for messages.
class SystemDate {
 public:
  SystemDate(std::string mmddyyyy);
  SystemDate(const char* mmddyyyy) : SystemDate(std::string(mmddyyyy)) {}

  const std::string& text() const { return text_; }
  const CivilDate& date() const { return date_; }
  // The same date as the screens hold it.
  CalendarDate calendarDate() const;

 private:
  std::string text_;
  CivilDate date_;
};

// The first and last day a program can compute.
struct DateRange {
  CivilDate first;
  CivilDate last;
  bool holds(const CivilDate& date) const;
  std::string text() const;  // "1753-01-01 to 2078-12-31"
};

// "20 JANUARY 2027": the one wording of a date that both programs' date readers take as it is.
std::string dayMonthYearText(const CalendarDate& date);

DaySerial daySerialOfDate(int year, int month, int day);  // fails unless a real date in range
CalendarDate dateOfSerial(DaySerial serial);              // fails outside the range
int yearOf(DaySerial serial);
int monthOf(DaySerial serial);
int dayOf(DaySerial serial);
// Month, day and year as plain decimal numbers joined by "/": 5 January 1991 gives 1/5/1991.
std::string slashDateText(int year, int month, int day);

}  // namespace pel
