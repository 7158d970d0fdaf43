#pragma once

#include "core/console/console.h"
#include "pelmark/pelmark_state.h"

namespace pel {

// Draws the main screen for the selected date: the three month grids, the legend and the
// reminders of the selected date from the reminder file, pausing at "more - Hit ENTER" after
// every eight. Folds a month of 0 or 13 into the year and sets the selected serial. Leaves
// the default window in effect and the cursor at row 1, column 1. A missing reminder file is
// RuntimeError 53, raised while the default window is still in effect. Gives the first row
// below the reminders it listed (17 when none).
int drawMainScreen(Console& console, PelmarkState& state);

// Shows a failure the user must know of in the message area, leaving the rest of the screen
// as it is and the colours at 7 on 0: on row 16 when it fits that row, otherwise from
// `freeRow` (the first row below the listed reminders) when it fits there, else from row 16.
void showNotice(Console& console, std::string_view message, int freeRow = 16);

}  // namespace pel
