#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "core/agenda/agenda_day.h"
#include "core/calendar/calendar.h"
#include "core/platform/command_options.h"
#include "core/reminders/reminder_program.h"

namespace pel {

// How a program lists its plain agenda: its own rules for a day, over its own date texts.
using AgendaCommand = int (*)(const CommandOptions& options, const ReminderProgram& program,
                              std::ostream& out, std::ostream& err);

// `program` on the one real reminder file `named` (what chosenReminderFile gives): through a
// symbolic link, the link's target, so that its backup, lock, set-asides and sync state lie
// beside that file and are named after it. A link that leads nowhere (or that the kernel will
// not follow) is refused on `err`, naming why, before anything is read or made: nothing.
std::optional<ReminderProgram> programOnRealFile(const ReminderProgram& program, const std::string& named,
                                                 std::ostream& err);

// What a program's own command-line modes take of it: its agenda, its rules of a day (for the
// search) and the days it can compute (for the dates the add and the search are given).
struct ProgramModes {
  AgendaCommand agenda;
  agenda::DayRules rules;
  DateRange dates;
};

// Runs the exchange the command line asks for (an iCalendar export or import, a sync, an
// agenda) instead of the screen, on the standard streams, and gives its exit status; nothing
// when the screen is to run.
std::optional<int> runRequestedExchangeOrAgenda(const CommandOptions& options, const ReminderProgram& program,
                                                const ProgramModes& modes);

}  // namespace pel
