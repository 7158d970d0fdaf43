#include "pelmark/pelmark_state.h"

#include "core/text/text.h"

namespace pel {

namespace {

constexpr std::string_view kHiddenMessage = "xxxxx";

}  // namespace

// "mm-dd-yyyy": the year stands in the last four characters.
int yearOfSystemDate(const std::string& systemDateText) {
  return static_cast<int>(text::roundHalfEven(text::numericValue(text::right(systemDateText, 4))));
}

PelmarkState startPelmark(const Environment& environment) {
  PelmarkState state;
  state.hiddenMessage = std::string(kHiddenMessage);
  state.dateTextNow = [environment] { return environment.dateTextNow(); };
  state.currentYear = yearOfSystemDate(environment.systemDateText);
  const std::string& startText =
      environment.commandLineText.empty() ? environment.systemDateText : environment.commandLineText;
  state.selectedSerial = daySerialOfText(startText, state.currentYear);
  state.todaySerial = daySerialOfText(environment.systemDateText, state.currentYear);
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
