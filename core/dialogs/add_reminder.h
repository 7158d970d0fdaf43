#pragma once

#include "core/calendar/calendar.h"
#include "core/console/console.h"
#include "core/dialogs/reminder_book.h"

namespace pel {

// The add-reminder dialog for the given date: at most one line appended to book.fileName. On
// return rows 16-25 are cleared, the whole screen is the scrolling window, the colour is 7.
void addReminder(Console& console, const MonthTable& table, const ReminderBook& book, int day, int month,
                 int year);

}  // namespace pel
