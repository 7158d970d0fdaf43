/*
 * Reads dates written in several forms and turns them into calendar dates or day serials, with the
 * wording of dates and ranges beside it. Written forms go through parse, which settles only the
 * form and yields raw numbers; its callers then check that these name a real day. A text of no
 * known form gives an empty optional, which daySerialOfText turns into an error. commandLineDate
 * adds relative words, offsets and weekdays in front of the ISO and written readers.
 */
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/calendar/calendar.h"
#include "core/errors/runtime_error.h"
#include "core/text/text.h"

namespace pel {
namespace {

using text::isDigit;

constexpr std::size_t kShortestMonthName = 3;  // JAN .. DEC tell every month apart

// The numbers as they were read, before any check that they name a real day: "13/45/1990" becomes
// month 13, day 45.
struct ParsedDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view stripBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Reads a date text from left to right; every take* consumes only on success.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : rest_(text) {}

  bool atEnd() const { return rest_.empty(); }
  std::optional<char> peek() const { return rest_.empty() ? std::nullopt : std::optional(rest_.front()); }

  template <typename Predicate>
  std::string_view takeWhile(Predicate predicate) {
    std::size_t length = 0;
    while (length < rest_.size() && predicate(rest_[length])) ++length;
    const std::string_view taken = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return taken;
  }
  std::string_view takeDigits() { return takeWhile(isDigit); }
  std::string_view takeLetters() { return takeWhile(isLetter); }
  // Tells whether there was at least one blank. Callers that require a blank test the result;
  // those that merely allow one ignore it.
  bool takeBlanks() { return !takeWhile(isBlank).empty(); }
  bool take(char c) {
    if (rest_.empty() || rest_.front() != c) return false;
    rest_.remove_prefix(1);
    return true;
  }

 private:
  // The part not yet read. It is a view into the caller's text, as are the pieces handed out, so
  // that text must outlive them.
  std::string_view rest_;
};

// One to four digits; three or four of them must not start a number below 100, so "0090" is
// refused instead of being read as some year.
std::optional<int> numberOf(std::string_view digits) {
  // takeDigits gives an empty piece when no digit stands next, as at the start of "/5/1990"; that
  // is refused here and not read as 0.
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  if (digits.size() >= 3 && value < 100) return std::nullopt;
  return value;
}

// A year of one or two digits is one of the 1900s.
std::optional<int> yearOf(std::string_view digits) {
  const std::optional<int> value = numberOf(digits);
  // The number of digits decides, not the value: "5" gives 1905 and "00" gives 1900, while "100"
  // stays the year 100.
  if (value && digits.size() <= 2) return 1900 + *value;
  return value;
}

std::optional<int> monthOfName(std::string_view word) {
  // The loop below returns the first month that fits, so a shorter cut would be settled by order
  // alone: "JU" would give June although July fits too.
  if (word.size() < kShortestMonthName) return std::nullopt;
  for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
    const std::string_view name = kMonthNames[i];
    // A longer word is no cut of this name, and passing over it keeps name[k] within the name.
    if (word.size() > name.size()) continue;
    bool matches = true;
    for (std::size_t k = 0; k < word.size() && matches; ++k) matches = upper(word[k]) == name[k];
    if (matches) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

// m/d/y, m-d-y, m/d or m-d, one separator throughout.
std::optional<ParsedDate> numericForm(std::string_view text, int currentYear) {
  Scanner scanner(text);
  const std::optional<int> month = numberOf(scanner.takeDigits());
  const std::optional<char> separator = scanner.peek();
  // At the end of the text the separator is empty and differs from both characters, so a lone "5"
  // is refused here and the dereferences below have a value.
  if (!month || (separator != '/' && separator != '-')) return std::nullopt;
  scanner.take(*separator);
  const std::optional<int> day = numberOf(scanner.takeDigits());
  if (!day) return std::nullopt;
  if (scanner.atEnd()) return ParsedDate{currentYear, *month, *day};
  // The first separator must come again: "11/5-1990" ends here.
  if (!scanner.take(*separator)) return std::nullopt;
  const std::optional<int> year = yearOf(scanner.takeDigits());
  if (!year || !scanner.atEnd()) return std::nullopt;
  return ParsedDate{*year, *month, *day};
}

// NOV 5, 1990
std::optional<ParsedDate> nameFirstForm(std::string_view text) {
  Scanner scanner(text);
  const std::optional<int> month = monthOfName(scanner.takeLetters());
  if (!month || !scanner.takeBlanks()) return std::nullopt;
  const std::optional<int> day = numberOf(scanner.takeDigits());
  // Blanks before the comma are optional, so the result is dropped; the comma itself is required,
  // which is what refuses "NOV 5 1990".
  scanner.takeBlanks();
  if (!day || !scanner.take(',')) return std::nullopt;
  scanner.takeBlanks();
  const std::optional<int> year = yearOf(scanner.takeDigits());
  if (!year || !scanner.atEnd()) return std::nullopt;
  return ParsedDate{*year, *month, *day};
}

// 5 NOV 1990
std::optional<ParsedDate> dayFirstForm(std::string_view text) {
  Scanner scanner(text);
  const std::optional<int> day = numberOf(scanner.takeDigits());
  if (!day || !scanner.takeBlanks()) return std::nullopt;
  const std::optional<int> month = monthOfName(scanner.takeLetters());
  if (!month || !scanner.takeBlanks()) return std::nullopt;
  const std::optional<int> year = yearOf(scanner.takeDigits());
  if (!year || !scanner.atEnd()) return std::nullopt;
  return ParsedDate{*year, *month, *day};
}

std::optional<ParsedDate> parse(std::string_view text, int currentYear) {
  // front() below needs at least one character.
  if (text.empty()) return std::nullopt;
  if (isLetter(text.front())) return nameFirstForm(text);
  // Both remaining forms start with a number. "5 NOV 1990" fails in numericForm at the blank after
  // the 5, and dayFirstForm then starts afresh, as each form makes its own scanner.
  if (std::optional<ParsedDate> date = numericForm(text, currentYear)) return date;
  return dayFirstForm(text);
}

constexpr std::string_view kWeekdayNames[] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                              "THURSDAY", "FRIDAY", "SATURDAY"};
// Beside the three-letter forms, the longer cuts people write.
constexpr std::string_view kMiddleWeekdayForms[] = {"TUES", "WEDS", "THUR", "THURS"};
// Runs parallel to kMiddleWeekdayForms: the entry at the same index is the weekday, 0 for Sunday,
// so both lists must change together.
constexpr int kMiddleWeekdays[] = {2, 3, 4, 4};
// Six digits of days reach past any calendar the programs have; more is no offset.
constexpr std::size_t kMostOffsetDigits = 6;

std::optional<int> weekdayOfName(std::string_view word) {
  for (int weekday = 0; weekday < 7; ++weekday) {
    const std::string_view name = kWeekdayNames[weekday];
    // The full name or exactly its first three letters, in capitals: "FRI" matches and "FRID" does
    // not.
    if (word == name || word == name.substr(0, 3)) return weekday;
  }
  for (std::size_t i = 0; i < std::size(kMiddleWeekdayForms); ++i) {
    if (word == kMiddleWeekdayForms[i]) return kMiddleWeekdays[i];
  }
  return std::nullopt;
}

CivilDate movedBy(const CivilDate& date, long long days) { return civilFromDays(daysFromCivil(date) + days); }

std::optional<long long> signedOffset(std::string_view word) {
  if (word.size() < 2 || (word.front() != '+' && word.front() != '-')) return std::nullopt;
  const std::string_view digits = word.substr(1);
  // The length limit also bounds the sum below to 999,999 days, and the digit check lets the loop
  // subtract '0' from each character unchecked.
  if (digits.size() > kMostOffsetDigits || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  long long days = 0;
  for (const char c : digits) days = days * 10 + (c - '0');
  return word.front() == '-' ? -days : days;
}

}  // namespace

std::optional<CalendarDate> isoDateOf(std::string_view text) {
  text = stripBlanks(text);
  // The length is tested first, so that the fixed positions read here and below all exist.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!isDigit(text[i])) return std::nullopt;
  }
  const auto number = [text](std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const int year = number(0, 4);
  const int month = number(5, 2);
  const int day = number(8, 2);
  // The month is checked before gregorianMonthLength, which uses it as a table index. 2027-02-29
  // is refused, as that month has 28 days; 2028-02-29 passes.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > gregorianMonthLength(year, month))
    return std::nullopt;
  return CalendarDate{static_cast<std::int16_t>(year), static_cast<std::int16_t>(month),
                      static_cast<std::int16_t>(day)};
}

bool looksLikeIsoDate(std::string_view text) {
  text = stripBlanks(text);
  // Six characters are the least that hold the year, the dash and one digit. What follows is not
  // looked at, so that a mistyped ISO date is still recognised as one.
  return text.size() >= 6 && isDigit(text[0]) && isDigit(text[1]) && isDigit(text[2]) && isDigit(text[3]) &&
         text[4] == '-' && isDigit(text[5]);
}

std::string dayMonthYearText(const CalendarDate& date) {
  // Four digits of year, as the ISO text had them: "0099" is no year 99 of the 1900s.
  std::string year = std::to_string(date.year);
  if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
  // The month must already be 1 to 12, as it picks the name by index.
  return std::to_string(date.day) + " " + std::string(kMonthNames[static_cast<std::size_t>(date.month - 1)]) +
         " " + year;
}

std::optional<CivilDate> writtenDateOf(std::string_view text, int currentYear) {
  const std::optional<ParsedDate> date = parse(stripBlanks(text), currentYear);
  // The order matters: the month is known to be 1 to 12 by the time its length is looked up.
  if (!date || date->year < 1 || date->year > 9999 || date->month < 1 || date->month > 12 || date->day < 1 ||
      date->day > gregorianMonthLength(date->year, date->month))
    return std::nullopt;
  return CivilDate{date->year, date->month, date->day};
}

DaySerial daySerialOfText(std::string_view text, int currentYear) {
  const std::optional<ParsedDate> date = parse(stripBlanks(text), currentYear);
  if (!date) {
    // This call must not return, since the date is dereferenced after it. The message quotes the
    // text as given, blanks included.
    throwIllegalFunctionCall("\"" + std::string(text) +
                             "\" is not a date: use m/d/y, m-d-y, m/d, NOV 5, 1990 or 5 NOV 1990");
  }
  return daySerialOfDate(date->year, date->month, date->day);
}

std::optional<CivilDate> commandLineDate(std::string_view text, const CivilDate& today) {
  std::string word(stripBlanks(text));
  for (char& c : word) c = upper(c);
  if (word.empty()) return std::nullopt;
  if (word == "TODAY") return today;
  if (word == "TOMORROW") return movedBy(today, 1);
  if (word == "YESTERDAY") return movedBy(today, -1);
  if (const auto days = signedOffset(word)) return movedBy(today, *days);
  // The days until the next such weekday, 0 when it is today: from a Wednesday (3), "TUES" (2)
  // gives (2 - 3 + 7) % 7 = 6.
  if (const auto weekday = weekdayOfName(word)) return movedBy(today, (*weekday - weekdayOf(today) + 7) % 7);
  // writtenDateOf would not take this form: it would read 2027-01-20 as month 2027, day 1, year
  // 1920, and refuse the month.
  if (const auto iso = isoDateOf(word)) return CivilDate{iso->year, iso->month, iso->day};
  return writtenDateOf(word, today.year);
}

SystemDate::SystemDate(std::string mmddyyyy) : text_(std::move(mmddyyyy)) {
  // The view is taken from the member, because the parameter has been moved from by now.
  const std::string_view text = text_;
  const auto number = [text](std::size_t at, std::size_t length) {
    int value = 0;
    for (const char c : text.substr(std::min(at, text.size()), length)) {
      // Characters other than digits are skipped without an error, and nothing checks that the
      // result is a real date: an empty text gives year 0, month 0, day 0.
      if (isDigit(c)) value = 10 * value + (c - '0');
    }
    return value;
  };
  date_ = CivilDate{number(6, 4), number(0, 2), number(3, 2)};
}

CalendarDate SystemDate::calendarDate() const {
  // The constructor reads at most four digits of year and two each of month and day, so the values
  // fit 16 bits.
  return CalendarDate{static_cast<std::int16_t>(date_.year), static_cast<std::int16_t>(date_.month),
                      static_cast<std::int16_t>(date_.day)};
}

bool DateRange::holds(const CivilDate& date) const {
  // Comparing day counts puts year, month and day in one number each; both ends belong to the
  // range.
  return daysFromCivil(first) <= daysFromCivil(date) && daysFromCivil(date) <= daysFromCivil(last);
}

std::string DateRange::text() const {
  const auto iso = [](const CivilDate& date) {
    // Month and day are padded to two digits, while the year keeps the digits it has.
    std::string text = std::to_string(date.year) + "-";
    if (date.month < 10) text += '0';
    text += std::to_string(date.month) + "-";
    if (date.day < 10) text += '0';
    return text + std::to_string(date.day);
  };
  return iso(first) + " to " + iso(last);
}

}  // namespace pel
