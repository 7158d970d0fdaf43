#pragma once

#include "core/calendar/calendar.h"

namespace pel {

// The following calendar date. A day already beyond its month's length (reached through a
// typed date) steps to the first of the next month; February has 29 days in a leap year.
CalendarDate nextDay(const MonthTable& table, CalendarDate date);

}  // namespace pel
