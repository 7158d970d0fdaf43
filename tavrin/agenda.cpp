/*
 * Starts tavrin's screen agenda and keeps it running. takeDateWordsTheReadingFindsNothingIn works
 * on the environment, so it has to come before startAgenda, which copies the text and settles the
 * selected day. runTavrin then passes one AgendaState back and forth between summary and menu, and
 * tavrinAdvice turns an exception that ended the run into a hint.
 */
#include "tavrin/agenda.h"

#include <cstdint>
#include <string_view>

#include "core/dialogs/reminder_book.h"
#include "core/errors/runtime_error.h"
#include "core/reminders/reminder_file.h"
#include "core/text/text.h"
#include "tavrin/date_text_prompt.h"
#include "tavrin/iso_start.h"
#include "tavrin/menu.h"
#include "tavrin/summary.h"
#include "tavrin/weekday_names.h"

namespace pel {
namespace {

}  // namespace

void takeDateWordsTheReadingFindsNothingIn(Environment& environment, std::string_view typedWords,
                                           const DateRange& dates) {
  if (environment.commandLineText.empty()) return;
  const CalendarDate today = environment.systemDate.calendarDate();
  // The reading changes only what the text names: from two starting dates that share no part,
  // a text that names nothing leaves each as it was.
  const CalendarDate first{1, 1, 1};
  // One start would not do: "1" read from the first date alone gives day 1 again and looks like
  // nothing, but from the second it turns day 2 into 1.
  const CalendarDate second{2, 2, 2};
  const bool namesNothing = readDateText(environment.commandLineText, today, first).selected == first &&
                            readDateText(environment.commandLineText, today, second).selected == second;
  if (namesNothing) takeCommandLineDateWithin(environment, typedWords, dates);
}

AgendaState startAgenda(Console& console, const Environment& environment) {
  AgendaState state;
  state.commandText = environment.commandLineText;
  console.clear();
  state.weekdayNames = loadWeekdayNames();
  state.today = environment.systemDate.calendarDate();
  state.selected = state.today;
  state.table = MonthTable::load();
  const IsoStart iso = isoStartOf(environment);
  if (iso.date || !iso.problem.empty()) {
    // An ISO date is that day; one that names none (refused before the screen) never
    // becomes another day.
    if (iso.date) state.selected = *iso.date;
    // A text left here would be taken by the next date prompt in place of asking the user.
    state.commandText.clear();
  } else if (!state.commandText.empty()) {
    dateTextPrompt(console, state.today, state.selected, state.commandText);
  }
  return state;
}

void runTavrin(Console& console, const Environment& environment, const ReminderProgram& program) {
  AgendaState state = startAgenda(console, environment);
  // startAgenda leaves the default program in the state; the caller's must be in place before the
  // first summary pass, as it may name another reminder file.
  state.program = program;
  do {
    runSummaryPass(console, state);
  } while (runMenu(console, state, environment) == MenuOutcome::newSummary);
}

std::string tavrinAdvice(const std::exception& error, const std::string& fileName) {
  const auto* runtimeError = dynamic_cast<const RuntimeError*>(&error);
  if (runtimeError == nullptr || runtimeError->number() != error_number::kFileNotFound) return {};
  // Another file can be the missing one, so the advice is given only if the message names this
  // file after a colon and a blank.
  if (std::string_view(error.what()).find(": " + fileName) == std::string_view::npos) return {};
  return missingReminderFileAdvice(fileName);
}

}  // namespace pel
