// The calendar tool's date prompt with offset, and its start-up from a command-line date: a
// typed date or a signed number of days either moves the selected date to a real date within
// 1 January 1753 - 31 December 2078, making it the prompted date, or is refused with error 5
// (6 for a number beyond any range) leaving both dates as they were. A command-line text the
// program accepts starts it on a real date in range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/calendar/calendar.h"
#include "core/command_line/environment.h"
#include "core/console/console.h"
#include "core/console/scripted_backend.h"
#include "core/errors/runtime_error.h"
#include "fuzz/support/fuzz_input.h"
#include "pelmark/date_prompt.h"
#include "pelmark/pelmark_state.h"
#include "pelmark/start_text.h"

namespace {

using pel::CalendarDate;
using pel::fuzz::expect;

constexpr const char* kSystemDate = "01-02-1991";
// An ordinary date and the range's two ends, from which offsets step out of it.
constexpr CalendarDate kSelectedDates[] = {{1991, 1, 2}, {1753, 1, 1}, {2078, 12, 31}};

bool inRange(const CalendarDate& date) {
  return pel::daySerialOfDate(date.year, date.month, date.day) >= pel::kFirstDaySerial;
}

bool refusal(const pel::RuntimeError& error) {
  return error.number() == pel::error_number::kIllegalFunctionCall ||
         error.number() == pel::error_number::kOverflow;
}

void checkPrompt(std::string_view typed, const CalendarDate& selected, std::string_view input) {
  pel::Environment environment{kSystemDate, ""};
  pel::PelmarkState state = pel::startPelmark(environment);
  state.selected = selected;
  const CalendarDate prompted = state.prompted;
  pel::ScriptedBackend backend;
  backend.type(typed);
  backend.type("\r");
  pel::Console console{backend};
  try {
    pel::promptForDate(console, state);
  } catch (const pel::RuntimeError& error) {
    expect(refusal(error), "a refused date or offset to be error 5 or 6", input);
    expect(state.selected == selected && state.prompted == prompted, "a refusal to leave both dates alone",
           input);
    return;
  }
  expect(state.prompted == state.selected, "the date reached to become the prompted date", input);
  expect(inRange(state.selected), "a real date within the range", input);
  expect(std::floor(state.selectedSerial) ==
             pel::daySerialOfDate(state.selected.year, state.selected.month, state.selected.day),
         "the serial to name the date reached", input);
}

void checkStart(std::string_view text, std::string_view input) {
  if (text.find('\0') != std::string_view::npos) return;  // a command line holds no NUL
  const std::string word{text};
  const char* const argv[] = {"pelmark", word.c_str()};
  pel::Environment environment{kSystemDate, ""};
  environment.commandLineText = pel::commandLineText(2, argv);
  if (!pel::startTextAccepted(environment)) {
    expect(!pel::refusedStartTextMessage(environment.commandLineText).empty(), "a refusal that says why",
           input);
    return;
  }
  const pel::PelmarkState state = pel::startPelmark(environment);
  expect(inRange(state.selected), "an accepted start on a real date within the range", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = pel::fuzz::textOf(data, size);
  for (const CalendarDate& selected : kSelectedDates) checkPrompt(input, selected, input);
  checkStart(input, input);
  return 0;
}
