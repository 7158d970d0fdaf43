#include "core/sync/sync_command.h"

#include <chrono>
#include <ostream>

#include "core/errors/runtime_error.h"
#include "core/files/temporary_files.h"
#include "core/ical/ical_exchange.h"
#include "core/sync/exact_line.h"
#include "core/sync/sync_plan.h"
#include "core/text/text.h"

namespace pel {
namespace {

// "UID "SUMMARY": reason", as the import reports an event it left out.
std::string notTakenText(const ical::EventReport& event) {
  return event.uid + " \"" + event.summary + "\": " + event.reason;
}

// What the sync needs of the import of one event file's `text`.
EventsRead eventsReadOf(std::string_view text, const ical::ImportResult& result, const ReminderProgram& program,
                        CalendarDate today, ical::StampTime stamp) {
  EventsRead read;
  read.isCalendar = result.isCalendar;
  read.problem = result.problem;
  read.lines = result.lines;
  read.holdsMore = !result.leniencyNotes.empty() || !result.notCarried.empty();
  // The line's own bytes, while the event still says just what that line says (a calendar
  // elsewhere may have changed it since, keeping the property).
  if (read.lines.size() == 1) {
    if (const std::optional<std::string> exact = exact_line::exactLineOf(text);
        exact && *exact != read.lines.front()) {
      const std::optional<ical::ExportedEvent> again = ical::exportLine(*exact, program, stamp);
      if (again && ical::importCalendar(again->calendarText, program, today).lines == read.lines) {
        read.lines.front() = *exact;
      }
    }
  }
  for (const ical::EventReport& event : result.events) {
    read.uids.push_back(event.uid);
    read.occurrenceOf.insert(event.occurrenceOf.begin(), event.occurrenceOf.end());
    if (event.outcome == ical::EventOutcome::notImported) read.notTaken.push_back(notTakenText(event));
  }
  return read;
}

}  // namespace

CalendarCodec icalendarCodec(const ReminderProgram& program, CalendarDate today) {
  CalendarCodec codec;
  // One stamp for the whole sync: the moment the events were written.
  const ical::StampTime stamp = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  codec.exportLine = [program, stamp](std::string_view line, std::size_t copy) -> std::optional<EventFileText> {
    std::optional<ical::ExportedEvent> event = ical::exportLine(line, program, stamp, copy);
    if (!event) return std::nullopt;
    std::optional<std::string> text = exact_line::withExactLine(event->calendarText, line);
    return EventFileText{std::move(event->uid), text ? std::move(*text) : std::move(event->calendarText)};
  };
  // The sync names the event files it writes after their UIDs, which the export ends with
  // "@pelmark" for either program.
  codec.ownFileSuffix = "@pelmark" + std::string(detail::kEventExtension);
  codec.zone = ical::localZoneName();
  codec.writingProgram = [](std::string_view text) { return ical::writingProgram(text); };
  codec.readEvents = [program, today, stamp](std::string_view text) {
    return eventsReadOf(text, ical::importCalendar(text, program, today), program, today, stamp);
  };
  codec.readEventsIn = [program, today, stamp](std::string_view text, const std::string& zone) {
    return eventsReadOf(text, ical::importCalendarInZone(text, program, today, zone), program, today, stamp);
  };
  return codec;
}

int syncCommand(const ReminderProgram& program, const std::string& folder, const SyncOptions& options,
                CalendarDate today, std::ostream& out, std::ostream& err) {
  if (!ical::icalendarSupported()) {
    err << program.name << ": --sync: " << ical::icalendarProblem() << '\n';
    return ical::kExchangeFailed;
  }
  // For the whole sync, a file size limit fails a write with EFBIG, reported as a full disk,
  // instead of ending the sync halfway with a temporary file left in the folder.
  const files::FileSizeSignalIgnored sizeLimitReported;
  const SyncPlace place{std::string(program.fileName), std::string(program.backupFileName), folder,
                        std::string(program.name)};
  try {
    SyncOptions withToday = options;
    withToday.today = today.year * 10000 + today.month * 100 + today.day;
    const SyncReport report = syncReminderFile(place, icalendarCodec(program, today), withToday);
    out << syncReportText(report, place, program.name);
    return report.allTaken() ? ical::kExchangeDone : ical::kEventsLeftOut;
  } catch (const RuntimeError& error) {
    err << program.name << ": --sync " << text::shownSafely(folder) << ": " << text::shownSafely(error.what())
        << '\n';
    return ical::kExchangeFailed;
  }
}

}  // namespace pel
