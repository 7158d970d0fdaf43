/*
 * Runs one import from start to finish: the source is read into memory, turned into reminder
 * lines, and the lines that the reminder file does not yet hold are appended to it. Each step that
 * is found to have failed writes its message to `err` and returns kNotRun before the next begins,
 * so the report goes to `out` only once the append has returned.
 */
#include <algorithm>
#include <istream>
#include <optional>
#include <ostream>

#include "core/errors/exit_status.h"
#include "core/errors/runtime_error.h"
#include "core/files/text_file.h"
#include "core/ical/calendar_source.h"
#include "core/ical/ical_exchange.h"
#include "core/text/text.h"

namespace pel::ical {

int importIcsCommand(const ReminderProgram& program, const std::string& source, CalendarDate today,
                     std::istream& in, std::ostream& out, std::ostream& err) {
  const std::string name(program.name);
  if (!icalendarSupported()) {
    err << name << ": " << icalendarProblem() << '\n';
    return exit_status::kNotRun;
  }
  std::string problem;
  const std::optional<std::string> text = detail::readCalendarSource(source, in, problem);
  if (!text) {
    err << name << ": " << text::shownSafely(problem) << '\n';
    return exit_status::kNotRun;
  }
  const ImportResult result = importCalendar(*text, program, today);
  const std::string shownSource = source == "-" ? "standard input" : text::shownSafely(source);
  if (!result.isCalendar) {
    err << name << ": " << shownSource << " is not an iCalendar file (" << text::shownSafely(result.problem)
        << "); nothing was imported\n";
    return exit_status::kNotRun;
  }
  const std::string path(program.fileName);
  // Only a RuntimeError becomes a message and kNotRun here; an exception of another type passes on
  // to the caller.
  try {
    // The file's lines are read under the writers' lock, so that two imports of one calendar
    // at once add its lines once.
    const std::vector<std::string> fresh = appendChosenLines(
        path, [&](const std::vector<std::string>& existing) { return linesNotIn(result.lines, existing); });
    out << name << ": imported " << shownSource << " into " << text::shownSafely(path) << "\n"
        << importReport(result, fresh.size());
  } catch (const RuntimeError& error) {
    err << name << ": " << text::shownSafely(error.what()) << "; nothing was imported\n";
    return exit_status::kNotRun;
  }
  // One event left out is enough for kFailed, although the lines of the others are in the file by
  // now. Changed and expanded events still count as success.
  return result.count(EventOutcome::notImported) > 0 ? exit_status::kFailed : exit_status::kSucceeded;
}

}  // namespace pel::ical
