#pragma once

#include <ostream>
#include <string_view>

#include "core/agenda/agenda.h"
#include "core/command_line/command_options.h"
#include "core/command_line/environment.h"

namespace pel {

// The days tavrin's agenda computes: from 1900, where its weekday count starts, to the last
// day of four-digit years.
inline constexpr DateRange kTavrinDays{{1900, 1, 1}, {9999, 12, 31}};

// tavrin's rules for one day as the plain agenda takes them: those for the day itself (dated,
// monthly, yearly, weekly; never daily lines), without the summary's tomorrow and coming up.
std::vector<agenda::Listing> tavrinListingsOn(std::string_view record, const agenda::Day& day);

// `tavrin --agenda[=N] [DATE]`: the reminders of things due on `days` days from the date the
// command-line text names, read as the summary reads it (today when there is none). A text that
// names a day beyond its month (30 February) names no day of the calendar and is refused, as
// is a system clock before 1753. Returns the exit status: 2 for a refused date, 1 for an
// unreadable reminder file.
int printTavrinAgenda(const ReminderProgram& program, const Environment& environment, int days, bool json,
                      std::ostream& out, std::ostream& err);

// The same for the command line as main receives it.
int runTavrinAgenda(const CommandOptions& options, const ReminderProgram& program, std::ostream& out,
                    std::ostream& err);

}  // namespace pel
