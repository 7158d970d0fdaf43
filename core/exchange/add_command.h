#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/calendar/calendar.h"
#include "core/reminders/reminder_program.h"

namespace pel {

// What --add is asked for: the text, how it recurs ("", "day", "week", "month", "year") and
// the day it starts from.
struct AddRequest {
  std::string text;
  std::string every;
  CivilDate date;
};

// The line the add dialog writes for the same answers: a one-time line on the date, or a
// periodic one on its weekday, its day of the month or its month and day; or why it cannot be
// written, in a sentence ("a comma ends the text on the screens; use ';'").
struct AddedLine {
  std::string line;
  std::string refusal;
};
AddedLine lineToAdd(const ReminderProgram& program, const AddRequest& request);

}  // namespace pel
