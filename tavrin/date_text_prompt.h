#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/calendar/calendar.h"
#include "core/console/console.h"

namespace pel {

// What a date text names, applied to the selected date. The text may hold a month name or a
// part of one, a day number, a four-digit year from 1900, or just "T" for today, in the orders
// people write them ("March 15, 1991", "15 March 1991", "Mar 15", "1991", "T"). Only what the
// text names changes; nothing is checked against the calendar, so any day up to 99 is taken.
struct DateTextReading {
  CalendarDate selected;
  // The upper-cased rest of the text when it was looked up among the month names: the
  // prompt shows it.
  std::optional<std::string> monthText;
};
DateTextReading readDateText(std::string_view text, const CalendarDate& today, const CalendarDate& selected);

// The agenda's date prompt. When `commandText` is not empty it is the date text and is
// emptied; otherwise the user is asked for one. No text is refused and nothing is reported.
void dateTextPrompt(Console& console, const CalendarDate& today, CalendarDate& selected,
                    std::string& commandText);

}  // namespace pel
