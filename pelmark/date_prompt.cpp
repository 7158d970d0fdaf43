#include "pelmark/date_prompt.h"

#include "core/text/text.h"

namespace pel {

void promptForDate(Console& console, PelmarkState& state) {
  console.printLine();
  const DaySerial base = serialOfSelected(state);
  state.selectedSerial = base;
  const std::string line = console.readLine("What date do you want or +/- offset ? ");
  // Only the first character decides: a line that begins with a blank is a date text.
  const bool offset = !line.empty() && (line.front() == '-' || line.front() == '+');
  if (offset) {
    state.selectedSerial = base + text::numericValue(line);
  } else {
    state.selectedSerial = daySerialOfText(line, state.currentYear);
  }
  state.selected = dateOfSerial(state.selectedSerial);
  state.prompted = state.selected;
}

}  // namespace pel
