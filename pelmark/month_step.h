#pragma once

#include "core/calendar/calendar.h"

namespace pel {

// Moves `date` one month on (+1) or back (-1) across year ends, keeping the day unless the
// new month is shorter, when it becomes that month's last day (31 January gives 28 or 29
// February). A step that would leave January 1753 - December 2078 is refused: the date stays
// and the result is false.
bool stepMonth(CalendarDate& date, int by, const MonthTable& table);

}  // namespace pel
