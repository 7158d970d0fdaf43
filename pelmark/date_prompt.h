#pragma once

#include "core/console/console.h"
#include "pelmark/pelmark_state.h"

namespace pel {

// Asks for a date text or a signed number of days from the selected date, moves the
// selected date there and makes it the prompted date. A refused text, or an offset that
// leaves 1 January 1753 - 31 December 2078, raises RuntimeError 5 before the selected and
// prompted dates change (the selected serial may have moved; the next redraw sets it again).
void promptForDate(Console& console, PelmarkState& state);

}  // namespace pel
