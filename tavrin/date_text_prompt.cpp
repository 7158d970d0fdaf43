#include "tavrin/date_text_prompt.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/text/text.h"

namespace pel {
namespace {

// Repeats the first of these that applies until none does: a comma at the end, a comma at the
// start, a blank at the end, a blank at the start.
void trim(std::string& text) {
  // NOLINTBEGIN(bugprone-branch-clone): the order of the tests is the rule
  while (!text.empty()) {
    if (text.back() == ',') {
      text.pop_back();
    } else if (text.front() == ',') {
      text.erase(0, 1);
    } else if (text.back() == ' ') {
      text.pop_back();
    } else if (text.front() == ' ') {
      text.erase(0, 1);
    } else {
      return;
    }
  }
  // NOLINTEND(bugprone-branch-clone)
}

// At most four characters are read, so a value never leaves the 16-bit range; the clamp only
// guards the conversion.
std::int16_t roundedValue(std::string_view text) {
  const double value = std::clamp(text::numericValue(text), -32768.0, 32767.0);
  return static_cast<std::int16_t>(text::roundHalfEven(value));
}

}  // namespace

DateTextReading readDateText(std::string_view text, const CalendarDate& today, const CalendarDate& selected) {
  DateTextReading reading{selected, std::nullopt};
  CalendarDate& date = reading.selected;
  std::string working{text};

  trim(working);
  if (working.empty()) return reading;

  if (text::upperCase(working) == "T") {
    date = today;
    return reading;
  }

  // A year before 1900 is not taken as one: "1850" is read as days below.
  const std::int16_t year = roundedValue(text::right(working, 4));
  if (year >= 1900) {
    date.year = year;
    working.resize(working.size() - 4);
    trim(working);
    if (working.empty()) return reading;
  }

  // A day at the end, then one at the front: in "12 25" the 25 is read first and the 12 then
  // replaces it, since months are never read as numbers.
  const std::int16_t lastDay = roundedValue(text::right(working, 2));
  if (lastDay > 0) {
    date.day = lastDay;
    if (working.size() == 1) return reading;
    working.resize(working.size() - 2);
    trim(working);
    if (working.empty()) return reading;
  }
  const std::int16_t firstDay = roundedValue(text::left(working, 2));
  if (firstDay > 0) {
    date.day = firstDay;
    if (working.size() == 1) return reading;
    working.erase(0, 2);
    trim(working);
    if (working.empty()) return reading;
  }

  working = text::upperCase(working);
  reading.monthText = working;
  // Searched in the calendar's order; the first that contains the text wins ("JU" is June, "A"
  // January).
  for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
    if (text::find(kMonthNames[i], working) > 0) {
      date.month = static_cast<std::int16_t>(i + 1);
      break;
    }
  }
  return reading;
}

void dateTextPrompt(Console& console, const CalendarDate& today, CalendarDate& selected,
                    std::string& commandText) {
  std::string text;
  if (!commandText.empty()) {
    text = commandText;
    commandText.clear();
  } else {
    console.printLine();
    text = console.readLine("What date do you want ? ");
  }
  const DateTextReading reading = readDateText(text, today, selected);
  if (reading.monthText) console.printLine(*reading.monthText);
  selected = reading.selected;
}

}  // namespace pel
