#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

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

// A case of a program's day rules: the reminder file's lines, the date text the agenda starts on,
// how many days it lists, and all it prints.
struct AgendaCase {
  const char* name;
  std::vector<std::string> lines;
  std::string date;
  int days;
  std::string expected;
};

// Runs each case in a fresh directory holding only the reminder file `writeReminderFile`
// writes of its lines: `agendaOf(date, days)` ends with status 0 and prints what it expects.
void expectAgendaCases(const std::vector<AgendaCase>& cases,
                       const std::function<void(const std::vector<std::string>& lines)>& writeReminderFile,
                       const std::function<AgendaOutput(const std::string& date, int days)>& agendaOf);

// Over a realistic generated file at `fileName` (seeded by `seed`) and 400 days from 20 December
// 2023, `agendaOfDays(days)` prints exactly what judging every record of the file on every day
// with the program's `rules` gives: the slow way the agenda must agree with.
void expectAgendaAgreesWithEveryRecordJudged(const std::string& fileName, unsigned seed,
                                             const agenda::DayRules& rules,
                                             const std::function<AgendaOutput(int days)>& agendaOfDays);

// With no reminder file `fileName` in the current directory, and then with a folder by that
// name, each of `agendas` fails with status 1 and prints nothing but its complaint (naming the
// file, and then the program's own words for a folder), and no file is created.
void expectMissingAndUnusualFileRefused(const std::string& program, const std::string& fileName,
                                        const std::vector<std::function<AgendaOutput()>>& agendas);

}  // namespace pel::testing
