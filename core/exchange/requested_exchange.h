#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "core/agenda/agenda_day.h"
#include "core/calendar/calendar.h"
#include "core/command_line/command_options.h"
#include "core/command_line/configuration.h"
#include "core/process/standard_descriptors.h"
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
// agenda, an add, a search, an edit, a print, a notification pass) instead of the screen, on
// the standard streams, and gives its exit status; nothing when the screen is to run. `closed`
// tells which standard descriptors were closed at start-up: what refuseUnwritableOutputs
// refuses is refused before anything is read or written.
std::optional<int> runRequestedExchangeOrAgenda(const CommandOptions& options, const ReminderProgram& program,
                                                const ProgramModes& modes, const ClosedStandardDescriptors& closed,
                                                const Configuration& configuration = {});

// The notification pass --notify asks for, at the system clock's minute, over what `listingsOn`
// lists on a day: the command line's choices, else the configuration's.
int notifyCommand(const CommandOptions& options, const ReminderProgram& program,
                  const agenda::DayRules& listingsOn, const Configuration& configuration, std::ostream& err);

// Whether a run may write its outputs, asked before it reads or writes anything: a standard
// output or error that is the reminder file or its backup (`pelmark >> tolva`) would put the
// run's text into the very file it works on, and a standard output the user closed (`>&-`)
// would take the run's text into nothing while the run reported success. Such a run is refused
// with its reason on standard error (when that is usable) and gives status 2; nothing when the
// outputs may be written. `writesStandardOutput` is whether the run writes there at all (an
// export to a named file does not; the screen's last text, an agenda and the reports do).
std::optional<int> refuseUnwritableOutputs(const ReminderProgram& program,
                                           const ClosedStandardDescriptors& closed,
                                           bool writesStandardOutput);

}  // namespace pel
