#pragma once

#include "core/calendar/calendar.h"
#include "core/console/console.h"

namespace pel {

// pelmark's coloured grid at left column `leftColumn`: red block for today's month, white
// otherwise, with today's and the prompted date's digits marked. The prompted date is all
// zero until the date prompt has been used. Leaves the colours at 7 on 0.
void drawColouredMonth(Console& console, const MonthTable& table, int year, int month, int leftColumn,
                       const CalendarDate& today, const CalendarDate& prompted);

// tavrin's plain grid: clears the screen and draws the month at the left edge with
// `markedDay` in reverse colours.
void drawPlainMonth(Console& console, const MonthTable& table, int year, int month, int markedDay);

}  // namespace pel
