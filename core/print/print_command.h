#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "core/agenda/agenda_day.h"
#include "core/calendar/calendar.h"
#include "core/print/printed_page.h"
#include "core/reminders/reminder_program.h"

// Printed calendars: months and years on paper, with the reminders the agenda lists for each
// day, as PDF, PNG or SVG.
namespace pel::print {

struct PrintRequest {
  std::string target;           // FILE: its ending gives the format
  int months = 1;               // from `date`'s month on
  bool year = false;            // a one-page planner of `date`'s year instead
  std::optional<Paper> paper;   // nothing: the locale's (LC_PAPER)
  CivilDate date;
  DateRange dates;              // the days the program can compute
};

// Whether this build can print at all (its headers were there), and what to install when it
// cannot.
bool printingBuiltIn();

// The locale's paper: Letter where LC_PAPER says 8.5 by 11 inches, A4 otherwise.
Paper paperOfLocale();

// The file of one month among several SVG or PNG ones: "-YYYY-MM" before the ending
// ("wall.png" gives "wall-2027-03.png").
std::string monthFileName(const std::string& target, int year, int month);

// Prints and writes; messages on `err`, the names written on `out`. The output is never the
// reminder file, its backup or its lock; it is written beside its name and renamed, so a
// failure leaves what stood there. Returns 0, 1 when the output could not be written or the
// file read, 2 when the request or this build cannot print.
int printCalendar(const ReminderProgram& program, const PrintRequest& request, const agenda::DayRules& rules,
                  std::ostream& out, std::ostream& err);

}  // namespace pel::print
