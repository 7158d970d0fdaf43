// The day-serial date text parser: any text is either refused with error 5 or gives the serial
// of a real date in range, and that date's own slash text reads back as the same serial.
// The input also describes a date text of one of the accepted shapes (numbers with their
// widths, or a month name cut to some length); whether it is accepted, and as which date, is
// worked out here from the rules of the shapes and compared with what the parser says.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/calendar/calendar.h"
#include "core/errors/runtime_error.h"
#include "core/text/text.h"
#include "fuzz/support/fuzz_input.h"

namespace {

// The current year only matters for texts without one; the range's last year makes a
// month/day text land on the range's edge.
constexpr int kCurrentYears[] = {1990, 2078};

void checkText(std::string_view text, int currentYear) {
  using pel::fuzz::expect;
  pel::DaySerial serial = 0;
  try {
    serial = pel::daySerialOfText(text, currentYear);
  } catch (const pel::RuntimeError& error) {
    expect(error.number() == pel::error_number::kIllegalFunctionCall, "a refused text to be error 5", text);
    return;
  }
  expect(serial >= pel::kFirstDaySerial && serial <= pel::kLastDaySerial, "a serial within the range", text);
  expect(serial == std::floor(serial), "a whole-day serial", text);

  const pel::CalendarDate date = pel::dateOfSerial(serial);
  expect(date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31, "a real date", text);
  expect(pel::yearOf(serial) == date.year && pel::monthOf(serial) == date.month &&
             pel::dayOf(serial) == date.day,
         "the serial's parts to agree with its date", text);
  expect(pel::daySerialOfDate(date.year, date.month, date.day) == serial, "the date to give the same serial",
         text);
  const std::string slash = pel::slashDateText(date.year, date.month, date.day);
  expect(pel::daySerialOfText(slash, currentYear) == serial, "the date's slash text to read back the same",
         text);
}

constexpr std::string_view kMonthNames[] = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                            "MAY",       "JUNE",     "JULY",     "AUGUST",
                                            "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};

// A number written with `width` digits (zeros in front), as a user might type it.
std::string digits(int value, int width) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < width)
    text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  return text;
}

bool isRealDate(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// A date text of an accepted shape built from the input, with the date it names when it names
// one that the parser must take.
struct Shaped {
  std::string text;
  std::optional<pel::CalendarDate> date;
};

Shaped shapedText(FuzzedDataProvider& input, int currentYear) {
  const int shape = input.ConsumeIntegralInRange(0, 5);
  int month = input.ConsumeIntegralInRange(0, 13);
  const int day = input.ConsumeIntegralInRange(0, 32);
  const int monthWidth = input.ConsumeIntegralInRange(1, 3);
  const int dayWidth = input.ConsumeIntegralInRange(1, 3);
  // m/d/y, m-d-y, m/d, m-d, "NOV 5, 1990", "5 NOV 1990": only the middle two go without a year.
  const bool withYear = shape < 2 || shape >= 4;
  const int yearWidth = input.ConsumeIntegralInRange(1, 4);
  const int yearValue = input.ConsumeIntegralInRange(0, yearWidth == 1 ? 9 : yearWidth == 2 ? 99 : 9999);
  const int nameLength = input.ConsumeIntegralInRange(1, 10);
  const bool lowerCase = input.ConsumeBool();

  // One or two digits mean 1900 plus them; three or four digits are the year itself and
  // must make at least 100 (0090 is no year).
  bool valid = true;
  int year = currentYear;
  std::string yearText;
  if (withYear) {
    yearText = digits(yearValue, yearWidth);
    if (static_cast<int>(yearText.size()) <= 2) {
      year = 1900 + yearValue;
    } else {
      year = yearValue;
      valid = yearValue >= 100;
    }
  }

  std::string text;
  if (shape < 4) {
    // Month and day numbers wider than two digits are below 100 here, so never accepted.
    const char separator = shape % 2 == 0 ? '/' : '-';
    valid = valid && monthWidth <= 2 && dayWidth <= 2;
    text = digits(month, monthWidth) + separator + digits(day, dayWidth);
    if (withYear) text += separator + yearText;
  } else {
    // A name in full or cut to at least three letters.
    month = std::clamp(month, 1, 12);
    const std::string_view full = kMonthNames[month - 1];
    std::string name{
        full.substr(0, std::min<std::size_t>(static_cast<std::size_t>(nameLength), full.size()))};
    if (static_cast<std::size_t>(nameLength) > full.size()) name += 'X';
    valid = valid && name.size() >= 3 && name.size() <= full.size() && dayWidth <= 2;
    if (lowerCase) {
      for (char& c : name) c = static_cast<char>(c - 'A' + 'a');
    }
    const std::string dayText = digits(day, dayWidth);
    text = shape == 4 ? name + " " + dayText + ", " + yearText : dayText + " " + name + " " + yearText;
  }
  valid = valid && isRealDate(year, month, day) && year >= 1753 && year <= 2078;
  if (!valid) return {text, std::nullopt};
  return {text, pel::CalendarDate{static_cast<std::int16_t>(year), static_cast<std::int16_t>(month),
                                  static_cast<std::int16_t>(day)}};
}

void checkShape(FuzzedDataProvider& input, int currentYear, std::string_view whole) {
  const Shaped shaped = shapedText(input, currentYear);
  std::optional<pel::DaySerial> serial;
  try {
    serial = pel::daySerialOfText(shaped.text, currentYear);
  } catch (const pel::RuntimeError&) {
  }
  if (shaped.date) {
    const pel::CalendarDate& date = *shaped.date;
    pel::fuzz::expect(serial.has_value(), "the date text " + shaped.text + " to be accepted", whole);
    pel::fuzz::expect(
        *serial == pel::daySerialOfDate(date.year, date.month, date.day),
        "the date text " + shaped.text + " to name " + pel::slashDateText(date.year, date.month, date.day),
        whole);
  } else {
    pel::fuzz::expect(!serial.has_value(), "the date text " + shaped.text + " to be refused", whole);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = pel::fuzz::textOf(data, size);
  for (const int year : kCurrentYears) checkText(text, year);
  FuzzedDataProvider shape{data, size};
  checkShape(shape, kCurrentYears[0], text);
  return 0;
}
