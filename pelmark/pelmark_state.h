#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/calendar/calendar.h"
#include "core/command_line/environment.h"
#include "core/reminders/reminder_program.h"
#include "programs/program_descriptions.h"

namespace pel {

// The first date of a days-between report, as F recorded it.
struct FirstDate {
  DaySerial serial = 0;
  CalendarDate date;
};

// Everything that lives for the whole run of the calendar tool; the main loop, the date
// prompt and the reports work on it and keep nothing else between keys.
struct PelmarkState {
  CalendarDate selected;
  DaySerial selectedSerial = 0;
  DaySerial todaySerial = 0;
  // The year of the system clock, which a date text without a year takes.
  int currentYear = 0;
  MonthTable table;
  std::optional<FirstDate> first;  // none until F is first used
  CalendarDate prompted;           // all zero until the date prompt has been used
  std::string hiddenMessage;
  // The clock as it reads when asked, for the purge's key of today.
  std::function<SystemDate()> systemDateNow;
  // The program on its reminder file: its own in the current folder unless the user named
  // another.
  ReminderProgram program = kPelmarkProgram;
};

// Settles the state from the command-line date, or the system date when there is none.
// A text that is not a date raises RuntimeError 5 (the program checks it before it starts).
PelmarkState startPelmark(const Environment& environment);

// The year of a system date text "mm-dd-yyyy".

// The calendar date of today's serial, for the grids' marks and the T key.
CalendarDate todayOf(const PelmarkState& state);

// The state's selected date must be valid: the serial of the date text the screen builds.
DaySerial serialOfSelected(const PelmarkState& state);

}  // namespace pel
