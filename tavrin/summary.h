#pragma once

#include "core/calendar/calendar.h"
#include "core/console/console.h"
#include "tavrin/agenda_state.h"

namespace pel {

// The day number within the year (1 January is day 1) and the Sunday-based weekday of a date
// whose day may lie beyond its month's length.
struct DayFacts {
  int dayNumber = 0;
  int weekday = 0;
};
DayFacts dayFactsOf(const MonthTable& table, const CalendarDate& date);

// One summary pass for the selected date: the month grid, the day number, the weekday, the
// aspirin reminder on odd day numbers and the reminders of the file due today, tomorrow and
// the day after, pausing at "more - Hit ENTER" after every eight dated lines. A missing
// reminder file ends the pass with RuntimeError 53 after the header is drawn.
void runSummaryPass(Console& console, const AgendaState& state);

}  // namespace pel
