#pragma once

#include <string_view>

#include "core/reminders/reminder_program.h"

// Which date rule a reminder line follows, judged as the daily displays judge it.
namespace pel::ical::detail {

enum class LineKind { none, dated, yearly, monthly, weekly, daily };

struct LineRule {
  LineKind kind = LineKind::none;
  int year = 0;     // dated
  int month = 0;    // dated, yearly
  int day = 0;      // dated, yearly, monthly
  int weekday = 0;  // weekly: 0 Sunday ... 6 Saturday
  std::string_view text;  // the reminder text: the line from its 11th character on, commas included;
                          // a view into the line
};

// The first record the daily displays read from a line: leading blanks skipped, up to the
// first comma (or, for a record that starts with a double quote, inside the quotes), at most
// 255 characters. The view lies in `line`.
std::string_view firstRecordOf(std::string_view line);

// The rule of `line` for `program`; kind none for a line that is due on no date (a set-aside
// line, a key or year no date has, a daily line where the program keeps none).
LineRule ruleOfLine(std::string_view line, const ReminderProgram& program);

}  // namespace pel::ical::detail
