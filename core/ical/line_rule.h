#pragma once

#include <optional>
#include <string_view>

#include "core/reminders/reminder_line.h"
#include "core/reminders/reminder_program.h"

// Which date rule a reminder line follows, judged as the daily displays judge it.
namespace pel::ical::detail {

struct LineRule {
  reminder::Kind kind = reminder::Kind::dated;
  int year = 0;     // dated
  int month = 0;    // dated, yearly
  int day = 0;      // dated, yearly, monthly
  int weekday = 0;  // weekly: 0 Sunday ... 6 Saturday
  std::string_view text;  // the reminder text: the line from its 11th character on, commas included;
                          // a view into the line
};

// The rule of `line` for `program`, as its first field (firstFieldOf) is due; nothing for a
// line that is due on no date (a set-aside line, a key or year no date has, a daily line where
// the program keeps none).
std::optional<LineRule> ruleOfLine(std::string_view line, const ReminderProgram& program);

}  // namespace pel::ical::detail
