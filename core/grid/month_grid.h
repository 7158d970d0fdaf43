#pragma once

#include "core/calendar/calendar.h"
#include "core/console/console.h"

namespace pel {

// pelmark's coloured grid at left column `leftColumn`: red block for today's month, white
// otherwise, with today's and the prompted date's digits marked. The prompted date is all
// zero until the date prompt has been used. Leaves the colours at 7 on 0 and the cursor at
// column leftColumn + 21 of the last week row, or at leftColumn of the row below it when the
// month ends on a Saturday. Every tab blanks the row to the left of the grid, so grids side
// by side are drawn from right to left.
void drawColouredMonth(Console& console, const MonthTable& table, int year, int month, int leftColumn,
                       const CalendarDate& today, const CalendarDate& prompted);

// tavrin's plain grid: clears the screen and draws the month at the left edge with
// `markedDay` in reverse colours. Days are printed in the caller's colours; once the marked
// day is drawn they are 7 on 0. The cursor is left just after the last day's cell, or at
// column 1 of the row below it when the month ends on a Saturday.
void drawPlainMonth(Console& console, const MonthTable& table, int year, int month, int markedDay);

}  // namespace pel
