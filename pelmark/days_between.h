#pragma once

#include "core/console/console.h"
#include "pelmark/pelmark_state.h"

namespace pel {

// F: records the selected date as the first date and prints its line from the cursor.
void recordFirstDate(Console& console, PelmarkState& state);

// S: prints the days, years and months between the first date and the selected date, or a
// reminder to use F first.
void printDaysBetween(Console& console, const PelmarkState& state);

}  // namespace pel
