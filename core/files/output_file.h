#pragma once

#include <string>

#include "core/files/file_attributes.h"
#include "core/files/whole_file.h"

// A file written whole or not at all, for what the programs make of the reminder file (an
// iCalendar export, a printed calendar): the whole-file writer, for a target the user named.
namespace pel::files {

// The writer of the output `target`, which takes `copyAttributes` (copyAttributesOf the file it
// is made from), narrowed to the permission bits of the file it replaces where that has fewer:
// a copy of a private file stays private, and a file the user narrowed stays so. Refuses
// (RuntimeError) a target that exists and is not a regular file, a link included: it is
// replaced at its name, never followed. Not flushed to disk: it is a copy of what lasts already,
// and a flush of a large export costs more than making it.
WholeFileWriter outputFile(const std::string& target, FileAttributes copyAttributes);

// What of the reminder file `fileName` an output `target` is, by any name it has: an output
// written there would replace the reminders, their backup, or the lock (a lock file renamed
// over keeps no writer out, as the lock held is on the old one). The callers refuse all three.
enum class ReminderFilePart { none, file, backup, lock };
ReminderFilePart reminderFilePartAt(const std::string& target, const std::string& fileName,
                                    const std::string& backupFileName);

}  // namespace pel::files
