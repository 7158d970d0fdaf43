#pragma once

#include <optional>
#include <string>

#include "core/calendar/calendar.h"
#include "core/command_line/environment.h"

namespace pel {

// A command line written the ISO way ("2027-01-20") names that very date, where the date text
// reading would take a year before 1900 as no year (1800-01-01 as 1 January of this year) and
// a text such as 2027-01-05x as another day: it starts the screen or the agenda there, or, when
// it names no day within tavrin's days (kTavrinDays), is refused with `problem`. A command line
// written otherwise gives neither, and is read as a date text.
struct IsoStart {
  std::optional<CalendarDate> date;
  std::string problem;  // the whole message, "tavrin: ..."
};
IsoStart isoStartOf(const Environment& environment);

}  // namespace pel
