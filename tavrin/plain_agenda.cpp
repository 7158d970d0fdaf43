/*
 * Turns a command line into the first day of a plain agenda and has the shared agenda printer list
 * from there, with tavrin's rules deciding which records fall on a day. The words are settled
 * first, by changing the environment or by refusing them; then the ISO form, a numeric date and
 * the date text are tried in that order, and the day found is checked before anything is listed. A
 * refusal writes one message to err and returns a status, leaving out untouched.
 */
#include "tavrin/plain_agenda.h"

#include <string>

#include "core/errors/exit_status.h"
#include "core/errors/runtime_error.h"
#include "core/reminders/reminder_file.h"
#include "core/text/text.h"
#include "tavrin/agenda.h"
#include "tavrin/agenda_rules.h"
#include "tavrin/date_text_prompt.h"
#include "tavrin/iso_start.h"

namespace pel {
namespace {

// Needs a month from 1 to 12, which the caller checks. The day is written unchecked, so 31 April
// can be named in a refusal.
std::string dateWords(const CalendarDate& date) {
  return std::to_string(date.day) + " " + MonthTable::load().trimmedNameOf(date.month) + " " +
         std::to_string(date.year);
}

// Digits with "/" or "-" between them, as scripts write dates: 12/25/2026, 12-25.
bool isNumericDate(std::string_view text) {
  // Only the shape is tested: "7" fails for want of a separator and "12/" for its last character,
  // but "12//25" passes and is left to daySerialOfText to judge.
  return !text.empty() && text::isDigit(text.front()) && text::isDigit(text.back()) &&
         text.find_first_of("/-") != std::string_view::npos &&
         text.find_first_not_of("0123456789/-") == std::string_view::npos;
}

}  // namespace

std::vector<agenda::Listing> tavrinListingsOn(std::string_view record, const agenda::Day& day) {
  std::vector<agenda::Listing> listings;
  // One record gives one listing or none; an empty result means it has nothing for this day.
  if (auto line = dayItselfLineFor(record, day.date, day.weekday)) {
    listings.push_back(agenda::Listing{line->rule.kind, std::move(line->text)});
  }
  return listings;
}

int printTavrinAgenda(const ReminderProgram& program, const Environment& environment, int days, bool json,
                      std::ostream& out, std::ostream& err) {
  const CalendarDate today = environment.systemDate.calendarDate();
  CalendarDate first = today;
  // Has to come before the numeric test, which 2026-12-25 would pass as well.
  const IsoStart iso = isoStartOf(environment);
  if (!iso.problem.empty()) {
    err << iso.problem << '\n';
    return exit_status::kNotRun;
  }
  if (iso.date) {
    first = *iso.date;
  } else if (isNumericDate(environment.commandLineText)) {
    // The screen's reader takes numbers as days; a script's 12/25/2026 means the month first,
    // as pelmark reads it.
    try {
      first = dateOfSerial(daySerialOfText(environment.commandLineText, today.year));
    } catch (const RuntimeError&) {
      // The text can be echoed as it stands because isNumericDate let through only digits, "/" and
      // "-"; the later messages have no such guarantee and use shownSafely.
      err << "tavrin: \"" << environment.commandLineText
          << "\" is no date: write it month first (12/25/2026) or as 2026-12-25\n";
      return exit_status::kNotRun;
    }
  } else if (!environment.commandLineText.empty()) {
    // The reading may return a day beyond its month, such as 31 April, so the check below must
    // follow it.
    first = readDateText(environment.commandLineText, today, today).selected;
  }
  if (!agenda::isAgendaDate(first)) {
    // A day equal to today is the clock's own date, so this counts as a failure and not as a
    // wrongly typed command line.
    if (first == today) {
      err << "tavrin: the system date " << text::shownSafely(environment.systemDate.text())
          << " is no day the agenda can list\n";
      return exit_status::kFailed;
    }
    err << "tavrin: \"" << text::shownSafely(environment.commandLineText) << "\" names ";
    // Guards dateWords, which looks the month up by number.
    if (first.month >= 1 && first.month <= 12) {
      err << dateWords(first) << ", no day of the calendar";
    } else {
      err << "no day of the calendar";
    }
    err << "; give a day within its month, such as \"March 15, 1991\"\n";
    return exit_status::kNotRun;
  }
  return agenda::printAgenda(program, agenda::Request{first, days, json}, tavrinListingsOn, out, err);
}

int runTavrinAgenda(const CommandOptions& options, const ReminderProgram& program, std::ostream& out,
                    std::ostream& err) {
  Environment environment = processEnvironment(options.argc(), options.argv());
  // The command line's one grammar first (+1 is tomorrow); words it does not read as a date go
  // to the screen's own reading, as they always did ("T", "15 march").
  const std::string words = options.typedWords();
  const CommandLineDateReading reading =
      readCommandLineDate(words, environment.systemDate.date(), kTavrinDays, "tavrin");
  // A refusal ends the run only when commandLineDate does find a date in the words. Otherwise it
  // is dropped and the words go on to printTavrinAgenda unchanged.
  if (reading.date) {
    takeCommandLineDate(environment, words, kTavrinDays, "tavrin");
  } else if (!reading.refusal.empty() && commandLineDate(words, environment.systemDate.date())) {
    err << reading.refusal << '\n';
    return exit_status::kNotRun;
  }
  return printTavrinAgenda(program, environment, options.agendaDays(), options.json(), out, err);
}

}  // namespace pel
