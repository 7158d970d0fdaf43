/*
 * Turns command-line words into dates counted from a given today, and tests and words a range of
 * dates. commandLineDate trims and capitalises its text once, so the helpers compare against
 * capitals only, then tries fixed words, offsets, weekdays, ISO dates and written forms in turn;
 * the first match wins. Moves go through day counts, so month ends and leap days need no handling
 * of their own.
 */
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/calendar/calendar.h"

namespace pel {
namespace {

// In the order of weekdayOf's numbers, 0 for Sunday, so that an index here can be subtracted from
// its result.
constexpr std::string_view kWeekdayNames[] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                              "THURSDAY", "FRIDAY", "SATURDAY"};
// Beside the three-letter forms, the longer cuts people write.
constexpr std::string_view kMiddleWeekdayForms[] = {"TUES", "WEDS", "THUR", "THURS"};
constexpr int kMiddleWeekdays[] = {2, 3, 4, 4};
// Six digits of days reach past any calendar the programs have; more is no offset.
constexpr std::size_t kMostOffsetDigits = 6;

std::string upperCased(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string_view withoutBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::optional<int> weekdayOfName(std::string_view word) {
  for (int weekday = 0; weekday < 7; ++weekday) {
    const std::string_view name = kWeekdayNames[weekday];
    if (word == name || word == name.substr(0, 3)) return weekday;
  }
  for (std::size_t i = 0; i < std::size(kMiddleWeekdayForms); ++i) {
    if (word == kMiddleWeekdayForms[i]) return kMiddleWeekdays[i];
  }
  return std::nullopt;
}

CivilDate movedBy(const CivilDate& date, long long days) { return civilFromDays(daysFromCivil(date) + days); }

std::optional<long long> signedOffset(std::string_view word) {
  // A lone sign has no digits to read and is refused here, so it never counts as an offset of
  // zero.
  if (word.size() < 2 || (word.front() != '+' && word.front() != '-')) return std::nullopt;
  const std::string_view digits = word.substr(1);
  if (digits.size() > kMostOffsetDigits || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  long long days = 0;
  for (const char c : digits) days = days * 10 + (c - '0');
  return word.front() == '-' ? -days : days;
}

}  // namespace

std::optional<CivilDate> commandLineDate(std::string_view text, const CivilDate& today) {
  const std::string word = upperCased(withoutBlanks(text));
  if (word.empty()) return std::nullopt;
  if (word == "TODAY") return today;
  if (word == "TOMORROW") return movedBy(today, 1);
  if (word == "YESTERDAY") return movedBy(today, -1);
  if (const auto days = signedOffset(word)) return movedBy(today, *days);
  // Adding 7 keeps the difference from going negative before the remainder is taken, which leaves
  // 0 to 6 days: on a Friday (5), "MON" gives (1 - 5 + 7) % 7 = 3, and "FRI" gives 0, today
  // itself.
  if (const auto weekday = weekdayOfName(word)) return movedBy(today, (*weekday - weekdayOf(today) + 7) % 7);
  if (const auto iso = isoDateOf(word)) return CivilDate{iso->year, iso->month, iso->day};
  return writtenDateOf(word, today.year);
}

CivilDate dateOfSystemDateText(std::string_view mmddyyyy) {
  const auto number = [mmddyyyy](std::size_t at, std::size_t length) {
    int value = 0;
    // substr throws when it starts past the end, so the start is held to the text's size; a part
    // that is not there reads as 0, as the year does in "03-15".
    for (const char c : mmddyyyy.substr(std::min(at, mmddyyyy.size()), length)) {
      if (c >= '0' && c <= '9') value = 10 * value + (c - '0');
    }
    return value;
  };
  return CivilDate{number(6, 4), number(0, 2), number(3, 2)};
}

bool DateRange::holds(const CivilDate& date) const {
  // Both ends belong to the range.
  return daysFromCivil(first) <= daysFromCivil(date) && daysFromCivil(date) <= daysFromCivil(last);
}

std::string DateRange::text() const {
  const auto iso = [](const CivilDate& date) {
    std::string text = std::to_string(date.year) + "-";
    if (date.month < 10) text += '0';
    text += std::to_string(date.month) + "-";
    if (date.day < 10) text += '0';
    return text + std::to_string(date.day);
  };
  return iso(first) + " to " + iso(last);
}

}  // namespace pel
