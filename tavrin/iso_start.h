#pragma once

#include <optional>
#include <string>

#include "core/calendar/calendar.h"
#include "core/platform/environment.h"

namespace pel {

// The first year each mode shows right: the agenda lists from the calendar's first year on; the
// screen's weekdays are counted from 1 January 1899, the origin of its month facts.
inline constexpr int kFirstAgendaYear = 1753;
inline constexpr int kFirstScreenYear = 1899;

// A command line written the ISO way ("2027-01-20") names that very date, before 1900 too,
// where the date text reading takes no year: it starts the screen or the agenda there, or,
// when it names no real day from 1 January of `firstYear` to 31 December 9999, is refused with
// `problem`. A command line written otherwise gives neither, and is read as a date text.
struct IsoStart {
  std::optional<CalendarDate> date;
  std::string problem;  // after "tavrin: "
};
IsoStart isoStartOf(const Environment& environment, int firstYear);

}  // namespace pel
