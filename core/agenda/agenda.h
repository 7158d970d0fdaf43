#pragma once

#include <optional>
#include <ostream>
#include <vector>

#include "core/agenda/agenda_day.h"
#include "core/agenda/agenda_writer.h"
#include "core/agenda/day_index.h"
#include "core/reminders/reminder_program.h"

// The plain agenda: the reminders a program lists on each of a run of days, read from its
// reminder file in one pass and written one per line or as one JSON array, for scripts,
// login shells and status bars. Nothing here reaches a console.
namespace pel::agenda {

// What the command line asked for.
struct Request {
  CalendarDate first;  // a real date (isAgendaDate)
  int days = 1;
  bool json = false;
};

// The whole agenda of `program`'s reminder file on `out`, messages on `err`: read once, never
// created or written. A missing file or one that is not a regular file (a folder, a pipe) is
// refused with a message naming it; so is a read error. Returns the exit status: 0, or 1 for a
// file that could not be read or for days that run past the last day the agenda lists (the
// days before it are listed, and the message names where it stopped).
int printAgenda(const ReminderProgram& program, const Request& request, const DayRules& rules, std::ostream& out,
                std::ostream& err);

// One day's listings, in the agenda's order.
struct DayListings {
  Day day;
  std::vector<Listing> listings;
};

// What printAgenda lists, as data, for a reader that lays it out otherwise (a printed month):
// the same reading of the same file, every day of `count` from `first` with its listings, the
// days without any included. Nothing, after saying why on `err`, for a file that is missing,
// not a regular file or unreadable.
std::optional<std::vector<DayListings>> agendaListings(const ReminderProgram& program, const CalendarDate& first,
                                                       int count, const DayRules& rules, std::ostream& err);

}  // namespace pel::agenda
