#include "pelmark/plain_agenda.h"

#include <string>

#include "core/reminders/reminder_file.h"
#include "pelmark/pelmark_state.h"
#include "pelmark/reminder_rules.h"
#include "pelmark/start_text.h"

namespace pel {
namespace {

constexpr int kBadCommandLine = 2;
constexpr int kUnusableClock = 1;

}  // namespace

std::vector<agenda::Listing> pelmarkListingsOn(std::string_view record, const agenda::Day& day) {
  // The rules take the weekday of the month's first day from Monday, as month facts give it;
  // the day's own weekday from Sunday is (that + day) mod 7.
  const int weekdayOfFirst = ((day.weekday - day.date.day) % 7 + 7) % 7;
  const ReminderDay reminderDay{day.date.year, day.date.month, day.date.day, weekdayOfFirst};
  std::vector<agenda::Listing> listings;
  for (ReminderListing& due : remindersDue(record, reminderDay)) {
    listings.push_back(agenda::Listing{due.rule, std::move(due.shown)});
  }
  return listings;
}

int printPelmarkAgenda(const Environment& environment, std::string_view typedWords, int days, bool json,
                       std::ostream& out, std::ostream& err) {
  if (!systemDateAccepted(environment)) {
    err << refusedSystemDateMessage(environment.systemDateText) << '\n';
    return kUnusableClock;
  }
  if (!startTextAccepted(environment)) {
    err << refusedStartTextMessage(typedWords) << '\n';
    return kBadCommandLine;
  }
  const agenda::Request request{startPelmark(environment).selected, days, json};
  return agenda::printAgenda(onFile(kPelmarkProgram, environment.reminderFile), request, pelmarkListingsOn,
                             out, err);
}

int runPelmarkAgenda(const CommandOptions& options, const ReminderProgram& program, std::ostream& out,
                     std::ostream& err) {
  Environment environment = processEnvironment(options.argc(), options.argv());
  environment.reminderFile = program.fileName;
  takeCommandLineDateWithin(environment, options.typedWords(), kPelmarkDays);
  return printPelmarkAgenda(environment, options.typedWords(), options.agendaDays(), options.json(), out,
                            err);
}

}  // namespace pel
