#pragma once

#include <iosfwd>
#include <string>

#include "core/calendar/calendar.h"
#include "core/reminders/reminder_program.h"
#include "core/sync/mirror.h"

namespace pel {

// The iCalendar module's export and import for `program`, as the mirror uses them; `today`
// bounds the expansion of endless rules, as for an import.
CalendarCodec icalendarCodec(const ReminderProgram& program, CalendarDate today);

// --sync DIR: the program's reminder file (in the current directory) mirrored with the folder
// `folder`, `options` as syncReminderFile takes them, the report on `out`, failures on `err`.
// The status is the import's: 0 when every event was taken, 1 when the report names events
// not taken, 2 when the sync could not run (no iCalendar support, a file or folder it cannot
// read or write, a removal of all or most of a side refused, another sync running).
int syncCommand(const ReminderProgram& program, const std::string& folder, const SyncOptions& options,
                CalendarDate today, std::ostream& out, std::ostream& err);

}  // namespace pel
