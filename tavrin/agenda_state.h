#pragma once

#include <array>
#include <string>

#include "core/calendar/calendar.h"
#include "core/reminders/reminder_program.h"
#include "programs/program_descriptions.h"

namespace pel {

// Everything the agenda keeps for the whole run. Nothing else survives from one summary
// pass to the next: each pass reads the reminder file afresh.
struct AgendaState {
  MonthTable table;
  // Indexed by the Sunday-based weekday number (0 = Sunday).
  std::array<std::string, 7> weekdayNames;
  // Read once from the system clock at start-up and never changed.
  CalendarDate today;
  // The day shown. Its day is never clamped to the month: a typed date can set any day up to
  // 99 and the summary and the next-day step simply carry on counting from it.
  CalendarDate selected;
  // The command-line text, until the first date text prompt consumes it.
  std::string commandText;
  // The program on its reminder file: its own in the current folder unless the user named
  // another.
  ReminderProgram program = kTavrinProgram;
};

}  // namespace pel
