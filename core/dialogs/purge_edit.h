#pragma once

#include <string>

#include "core/console/console.h"
#include "core/dialogs/reminder_book.h"

namespace pel {

// The purge-and-edit routine: backs book.fileName up through the shell, walks its lines
// (edit pass, or pelmark's purge pass against today's key from `systemDateText`
// "mm-dd-yyyy") and rewrites it without the lines that begin with the deletion mark.
void purgeAndEdit(Console& console, const ReminderBook& book, const std::string& systemDateText);

}  // namespace pel
