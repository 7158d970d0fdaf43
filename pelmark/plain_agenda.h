#pragma once

#include <ostream>
#include <string_view>

#include "core/agenda/agenda.h"
#include "core/command_line/command_options.h"
#include "core/command_line/environment.h"

namespace pel {

// The days pelmark's calendar computes.
inline constexpr DateRange kPelmarkDays{{kFirstCalendarYear, 1, 1}, {kLastCalendarYear, 12, 31}};

// pelmark's rules for one day as the plain agenda takes them: its five reminder rules, each
// listing with its kind.
std::vector<agenda::Listing> pelmarkListingsOn(std::string_view record, const agenda::Day& day);

// `pelmark --agenda[=N] [DATE]`: the reminders of `program`'s file due on `days` days from the command-line
// date (any date pelmark starts on) or today. `typedWords` are the date words as typed, for the
// complaint about a date that is none. Returns the exit status: 2 for a refused date, 1 for a
// system clock outside the calendar or an unreadable reminder file.
int printPelmarkAgenda(const ReminderProgram& program, const Environment& environment,
                       std::string_view typedWords, int days, bool json, std::ostream& out,
                       std::ostream& err);

// The same for the command line as main receives it.
int runPelmarkAgenda(const CommandOptions& options, const ReminderProgram& program, std::ostream& out,
                     std::ostream& err);

}  // namespace pel
