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

std::int16_t numberAt(const std::string& text, int position, int count) {
  return static_cast<std::int16_t>(text::roundHalfEven(text::numericValue(text::mid(text, position, count))));
}

}  // namespace

CalendarDate todayOfSystemDate(const std::string& systemDateText) {
  return CalendarDate{numberAt(systemDateText, 7, 4), numberAt(systemDateText, 1, 2), numberAt(systemDateText, 4, 2)};
}

void takeDateWordsTheReadingFindsNothingIn(Environment& environment, std::string_view typedWords,
                                           const DateRange& dates) {
  if (environment.commandLineText.empty()) return;
  const CalendarDate today = todayOfSystemDate(environment.systemDateText);
  // The reading changes only what the text names: from two starting dates that share no part,
  // a text that names nothing leaves each as it was.
  const CalendarDate first{1, 1, 1};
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
  state.today = todayOfSystemDate(environment.systemDateText);
  state.selected = state.today;
  state.table = MonthTable::load();
  const IsoStart iso = isoStartOf(environment);
  if (iso.date || !iso.problem.empty()) {
    // An ISO date is that day; one that names none (refused before the screen) never
    // becomes another day.
    if (iso.date) state.selected = *iso.date;
    state.commandText.clear();
  } else if (!state.commandText.empty()) {
    dateTextPrompt(console, state.today, state.selected, state.commandText);
  }
  return state;
}

void runTavrin(Console& console, const Environment& environment, const ReminderProgram& program) {
  AgendaState state = startAgenda(console, environment);
  state.program = program;
  do {
    runSummaryPass(console, state);
  } while (runMenu(console, state, environment) == MenuOutcome::newSummary);
}

std::string tavrinAdvice(const std::exception& error, const std::string& fileName) {
  const auto* runtimeError = dynamic_cast<const RuntimeError*>(&error);
  if (runtimeError == nullptr || runtimeError->number() != error_number::kFileNotFound) return {};
  if (std::string_view(error.what()).find(": " + fileName) == std::string_view::npos) return {};
  return missingReminderFileAdvice(fileName);
}

}  // namespace pel
