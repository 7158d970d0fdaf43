/*
 * Prints the agenda without the interactive screen: the environment is read, the typed date
 * settled, both dates checked, and the start date handed to the shared agenda printer, which calls
 * back for each record's listings.
 */
#include "pelmark/plain_agenda.h"

#include <string>

#include "core/errors/exit_status.h"
#include "core/reminders/reminder_file.h"
#include "pelmark/pelmark_state.h"
#include "pelmark/reminder_rules.h"
#include "pelmark/start_text.h"

namespace pel {
namespace {


}  // namespace

// The remainder of a negative number is negative in C++, hence the added 7. For the 15th on a
// Wednesday (3): 3 - 15 = -12, remainder -5, plus 7 gives 2, Wednesday counted from Monday.
std::vector<agenda::Listing> pelmarkListingsOn(std::string_view record, const agenda::Day& day) {
  // The rules take the weekday of the month's first day from Monday, as month facts give it;
  // the day's own weekday from Sunday is (that + day) mod 7.
  const int weekdayOfFirst = ((day.weekday - day.date.day) % 7 + 7) % 7;
  const ReminderDay reminderDay{day.date.year, day.date.month, day.date.day, weekdayOfFirst};
  std::vector<agenda::Listing> listings;
  for (ReminderListing& due : remindersDue(record, reminderDay)) {
    // The text is moved out, so `due` is not const; the highlight flag is dropped.
    listings.push_back(agenda::Listing{due.rule, std::move(due.shown)});
  }
  return listings;
}

int printPelmarkAgenda(const ReminderProgram& program, const Environment& environment,
                       std::string_view typedWords, int days, bool json, std::ostream& out,
                       std::ostream& err) {
  if (!systemDateAccepted(environment)) {
    err << refusedSystemDateMessage(environment.systemDate.text()) << '\n';
    return exit_status::kFailed;
  }
  // Must precede `startPelmark`, which raises an error on a text that is not a date.
  if (!startTextAccepted(environment)) {
    err << refusedStartTextMessage(typedWords) << '\n';
    return exit_status::kNotRun;
  }
  const agenda::Request request{startPelmark(environment).selected, days, json};
  return agenda::printAgenda(program, request, pelmarkListingsOn, out, err);
}

int runPelmarkAgenda(const CommandOptions& options, const ReminderProgram& program, std::ostream& out,
                     std::ostream& err) {
  Environment environment = processEnvironment(options.argc(), options.argv());
  takeCommandLineDateWithin(environment, options.typedWords(), kPelmarkDays);
  return printPelmarkAgenda(program, environment, options.typedWords(), options.agendaDays(), options.json(),
                            out, err);
}

}  // namespace pel
