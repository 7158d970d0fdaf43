#pragma once

#include <string>

#include "core/calendar/calendar.h"
#include "core/console/console.h"
#include "core/dialogs/reminder_book.h"

namespace pel {

// The purge-and-edit routine: backs book.program.fileName up (a new generation of its backup,
// copied while the file loads and flushed to disk while the walk goes on), walks its lines
// (edit pass, or pelmark's purge pass against the month and day of `today`, the system date
// when the purge is asked for) and rewrites it without the lines that begin with the deletion
// mark.
// The walk may wait long for its user, so the rewrite merges with the file as it is then:
// lines another program appended meanwhile are kept after the walked ones; a file changed in
// any other way (or gone) is left exactly as it is, the result goes to book.program.fileName + ".new"
// and the user is told so.
// Without a purge pass (tavrin) an answer other than E returns at once: no backup, nothing
// read or written. Failures propagate as RuntimeError: a missing file is 53 (raised before
// any backup or walk), a lock another program holds too long is 75, and a failed
// rewrite leaves the file exactly as it was.
void purgeAndEdit(Console& console, const ReminderBook& book, const CivilDate& today);

}  // namespace pel
