#pragma once

#include <ostream>
#include <string>

#include "core/agenda/agenda_day.h"
#include "core/reminders/reminder_program.h"

// The search: every reminder whose text holds a given text, each with the next day it is due,
// so that "when is Bob's birthday?" has an answer without a screen.
namespace pel::agenda {

struct SearchRequest {
  std::string text;    // what to look for, any case
  CalendarDate from;   // a real date (isAgendaDate)
  bool json = false;
};

// One reminder the search found.
struct Found {
  std::size_t lineNumber = 0;  // from 1, as an editor counts
  CalendarDate date{};         // the next day it is due from the request's day, or its own
  bool past = false;           // a one-time reminder whose day came before the request's
  Kind kind = Kind::dated;
  std::string shown;           // as the screens show it
  std::string line;            // the whole line
};

// Every line of the file whose text holds the request's text and that the program's rules make
// due on some day: with its first such day on or after `from` (looked for over the next eight
// years, which every yearly day recurs within), or a past one-time reminder with its own date;
// ordered by that day, then by line. Lines due on no day are left out. Letters are compared
// without their case (any UTF-8 letter that has an upper and a lower case: A and a, Ä and ä,
// Σ and σ); bytes that are not UTF-8 are compared as they are.
std::vector<Found> search(const std::vector<std::string>& lines, const SearchRequest& request,
                          const DayRules& rules);

// The search of `program`'s file on `out`, one line a reminder ("2027-03-15 Mon Dentist at 3",
// "past" before the text of one gone by) or one JSON array; messages on `err`. The file is
// read, never created or written. Returns the exit status: 0 (also when nothing was found), 1
// for a file that could not be read.
int printSearch(const ReminderProgram& program, const SearchRequest& request, const DayRules& rules,
                std::ostream& out, std::ostream& err);

}  // namespace pel::agenda
