#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar/calendar.h"
#include "core/reminders/reminder_line.h"

// The days of a plain agenda and what a program lists on one of them.
namespace pel::agenda {

// A listing's kind is the kind of the line it comes from.
using reminder::Kind;

// "once" (for a dated line), "daily", "weekly", "monthly" or "yearly".
std::string_view kindName(Kind kind);

// One day of the agenda: a real calendar date and its weekday (0 = Sunday ... 6 = Saturday).
struct Day {
  CalendarDate date;
  int weekday = 0;
};

// One reminder a program lists for a record on a day: its kind and what the program's screen
// prints for it (the record from its 10th character on: the separator blank, then the text).
struct Listing {
  Kind kind = Kind::dated;
  std::string shown;
};

// A program's rules for a single day: every listing `record` gives on `day`, in the order the
// program's screen prints them; none for a record that is not due. Any text is a record. The
// rules may be asked about several records at once, from threads of their own.
using DayRules = std::function<std::vector<Listing>(std::string_view record, const Day& day)>;

// The days of an agenda: `count` consecutive days from `first`, which must be a real date.
// Days after 31 December 9999 are left out, as four-digit years end there.
std::vector<Day> agendaDays(const CalendarDate& first, int count);

// Whether a date lies within its month (and the month within the year), from 1 January 1753
// to 31 December 9999: the dates an agenda can start on.
bool isAgendaDate(const CalendarDate& date);

// ISO 8601 date text: "2026-12-23".
std::string isoDate(const CalendarDate& date);

}  // namespace pel::agenda
