// The iCalendar import, for any text: it never crashes or hangs, gives the same result twice,
// and every line it makes is a well-formed reminder line that the programs list on some date
// (a dated line within the calendar's years, a periodic line with a real day), with no line
// end in it, at most the bound of lines per event, and each new line no more often than the
// events give it.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>

#include "core/ical/ical_exchange.h"
#include "core/ical/line_rule.h"
#include "fuzz/support/fuzz_input.h"
#include "programs/program_descriptions.h"

namespace {

using pel::fuzz::expect;

constexpr pel::CalendarDate kToday{2026, 3, 15};

void checkImport(std::string_view input, const pel::ReminderProgram& program) {
  const pel::ical::ImportResult result = pel::ical::importCalendar(input, program, kToday);
  if (!result.isCalendar) {
    expect(result.lines.empty() && result.events.empty(), "no lines from what is no calendar", input);
    return;
  }
  for (const pel::ical::EventReport& event : result.events) {
    expect(event.lines.size() <= pel::ical::kMaxLinesPerEvent, "at most the bound of lines per event", input);
    expect(event.outcome != pel::ical::EventOutcome::notImported || event.lines.empty(),
           "an event not imported gives no lines", input);
    expect(event.outcome != pel::ical::EventOutcome::notImported || !event.reason.empty(),
           "a reason for every event not imported", input);
  }
  // Each line as often as the events give it, and no more: identical events are as many
  // reminders, and nothing is made up beside them.
  std::map<std::string_view, std::size_t> given;
  for (const pel::ical::EventReport& event : result.events) {
    for (const std::string& line : event.lines) ++given[line];
  }
  std::map<std::string_view, std::size_t> added;
  for (const std::string& line : result.lines) {
    expect(line.size() >= 10 && line[4] == ' ' && line[9] == ' ', "the reminder line's layout", input);
    expect(line.find_first_of("\r\n") == std::string::npos, "no line end inside a line", input);
    expect(pel::ical::detail::ruleOfLine(line, program).has_value(), "every imported line due on some date",
           input);
    expect(++added[line] <= given[line], "each new line no more often than the events give it", input);
  }
  const pel::ical::ImportResult again = pel::ical::importCalendar(input, program, kToday);
  expect(again.lines == result.lines, "the same lines from the same calendar", input);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Local times are made in one zone with summer time, so that the conversions are exercised
  // and every run agrees.
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = pel::fuzz::textOf(data, size);
  checkImport(input, pel::kPelmarkProgram);
  checkImport(input, pel::kTavrinProgram);
  return 0;
}
