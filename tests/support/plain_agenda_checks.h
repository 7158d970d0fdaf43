#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "core/agenda/agenda_day.h"
#include "core/calendar/calendar.h"

// Checks that both programs' plain agendas share.
namespace pel::testing {

// What a plain agenda printed: its exit status and both streams.
struct AgendaOutput {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a program's agenda printer on streams of its own and keeps what it printed.
AgendaOutput captureAgenda(const std::function<int(std::ostream& out, std::ostream& err)>& print);

// A single day's agenda as the program's screen lists that day: each line's text after its
// "YYYY-MM-DD Www" date, with the screen's leading blank, one a line.
std::string screenListOf(const std::string& agendaOut);

// Writes at `path` a realistic generated reminder file of 2000 records (seeded by `seed`), and a
// leap-day record and both weekday ends (Sunday and Saturday) after them.
void writeGeneratedReminderFile(const std::string& path, unsigned seed);

// The agenda `days` days from `first` of the file at `path`, as judging every record of the
// file on every day with the program's `rules` gives it: the slow way the agenda must agree with.
std::string agendaJudgingEveryRecord(const std::string& path, const CalendarDate& first, int days,
                                     const agenda::DayRules& rules);

}  // namespace pel::testing
