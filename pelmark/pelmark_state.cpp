/*
 * Builds the run's starting state from the environment and converts between its serials and
 * calendar dates. Both the interactive screen and the plain agenda start from here, so they settle
 * on the same selected day.
 */
#include "pelmark/pelmark_state.h"

#include "core/text/text.h"

namespace pel {

namespace {

constexpr std::string_view kHiddenMessage = "xxxxx";

}  // namespace

PelmarkState startPelmark(const Environment& environment) {
  PelmarkState state;
  state.hiddenMessage = std::string(kHiddenMessage);
  // Captures the environment by value, so the clock can still be asked after the caller's object
  // is gone.
  state.systemDateNow = [environment] { return environment.systemDateNow(); };
  const CivilDate& today = environment.systemDate.date();
  state.currentYear = static_cast<int>(today.year);
  // Without a command-line date the start text is the system date's own.
  state.todaySerial = daySerialOfDate(state.currentYear, today.month, today.day);
  // Needs `currentYear` set above, since a typed date may lack a year.
  state.selectedSerial = environment.commandLineText.empty()
                             ? state.todaySerial
                             : daySerialOfText(environment.commandLineText, state.currentYear);
  state.table = MonthTable::load();
  state.selected = dateOfSerial(state.selectedSerial);
  return state;
}

CalendarDate todayOf(const PelmarkState& state) { return dateOfSerial(state.todaySerial); }

DaySerial serialOfSelected(const PelmarkState& state) {
  return daySerialOfText(slashDateText(state.selected.year, state.selected.month, state.selected.day),
                         state.currentYear);
}

}  // namespace pel
