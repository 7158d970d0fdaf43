#include "core/sync/sync_command.h"

#include <chrono>
#include <ostream>

#include "core/errors/exit_status.h"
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
  bool exactLineTaken = false;
  // The line's own bytes, while the event still says just what that line says (a calendar
  // elsewhere may have changed it since, keeping the property). In another zone than the
  // line's, a timed periodic line's event may read as one-time lines of its occurrences, whose
  // hours differ where the zones change their clocks on other days: it is still the line.
  if (!read.lines.empty()) {
    if (const std::optional<std::string> exact = exact_line::exactLineOf(text);
        exact && read.lines != std::vector<std::string>{*exact}) {
      // Compared with what the export wrote for those bytes in the event's own zone: a timed
      // line synced from a machine in another zone is the same moment here, at other hours.
      const std::optional<ical::ExportedEvent> again =
          ical::exportLineInZone(*exact, program, stamp, 1, ical::zoneOfExportedEvent(text));
      if (again && ical::importCalendar(again->calendarText, program, today).lines == read.lines) {
        read.lines = {*exact};
        exactLineTaken = true;
      }
    }
  }
  for (const ical::EventReport& event : result.events) {
    read.uids.push_back(event.uid);
    read.occurrenceOf.insert(event.occurrenceOf.begin(), event.occurrenceOf.end());
    if (event.outcome == ical::EventOutcome::notImported) read.notTaken.push_back(notTakenText(event));
  }
  // The one line stands for no occurrence of its own: it is the rule.
  if (exactLineTaken) read.occurrenceOf.clear();
  return read;
}

// The value of the event's first content line named `name` ("DTSTAMP", "UID").
std::optional<std::string_view> valueOf(std::string_view text, std::string_view name) {
  const std::string start = "\n" + std::string(name) + ":";
  const std::size_t at = text.find(start);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t from = at + start.size();
  const std::size_t end = text.find_first_of("\r\n", from);
  return text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
}

// "20270103T051124Z" as a moment; nothing for another form.
std::optional<ical::StampTime> stampOf(std::string_view value) {
  if (value.size() != 16 || value[8] != 'T' || value[15] != 'Z') return std::nullopt;
  const auto number = [&](std::size_t at, std::size_t length) {
    int n = 0;
    for (std::size_t i = at; i < at + length; ++i) {
      if (value[i] < '0' || value[i] > '9') return -1;
      n = n * 10 + (value[i] - '0');
    }
    return n;
  };
  const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
  const int hour = number(9, 2), minute = number(11, 2), second = number(13, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 60) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days{date} + std::chrono::hours{hour} + std::chrono::minutes{minute} +
         std::chrono::seconds{second};
}

// The copy number an own event's UID names ("tolva-<hash>-2@pelmark" is the second copy).
std::size_t copyOfUid(std::string_view uid) {
  constexpr std::string_view kEnd = "@pelmark";
  if (!uid.ends_with(kEnd)) return 1;
  uid.remove_suffix(kEnd.size());
  const std::size_t dash = uid.rfind('-');
  if (dash == std::string_view::npos) return 1;
  const std::string_view tail = uid.substr(dash + 1);
  if (tail.empty() || tail.size() == 16 || tail.size() > 9 ||
      tail.find_first_not_of("0123456789") != std::string_view::npos)
    return 1;
  return static_cast<std::size_t>(std::stoul(std::string(tail)));
}

// An own event written before timed lines were timed events: an all-day event for a line
// whose text begins with a time. Written anew as the export writes the line now, under the
// same UID and with the same DTSTAMP, so that two machines that both renew it write the very
// same bytes and the folder's sync tool finds nothing to settle between them.
std::optional<std::string> renewedEventOf(std::string_view text, std::string_view line,
                                          const ReminderProgram& program, ical::StampTime now) {
  if (ical::zoneOfExportedEvent(text)) return std::nullopt;  // timed already
  const std::optional<std::string_view> uid = valueOf(text, "UID");
  if (!uid) return std::nullopt;
  const std::size_t copy = copyOfUid(*uid);
  if (ical::uidOfLine(line, program, copy) != *uid) return std::nullopt;
  const std::optional<std::string_view> stampText = valueOf(text, "DTSTAMP");
  const std::optional<ical::StampTime> stamp = stampText ? stampOf(*stampText) : std::nullopt;
  std::optional<ical::ExportedEvent> event = ical::exportLine(line, program, stamp.value_or(now), copy);
  if (!event || !ical::zoneOfExportedEvent(event->calendarText)) return std::nullopt;
  std::optional<std::string> renewed = exact_line::withExactLine(event->calendarText, line);
  return renewed ? renewed : std::optional<std::string>(std::move(event->calendarText));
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
  codec.ownFileSuffix = "@pelmark" + std::string(sync::detail::kEventExtension);
  codec.zone = ical::localZoneName();
  codec.writingProgram = [](std::string_view text) { return ical::writingProgram(text); };
  codec.renewedEvent = [program, stamp](std::string_view text, std::string_view line) {
    return renewedEventOf(text, line, program, stamp);
  };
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
    return exit_status::kNotRun;
  }
  // For the whole sync, a file size limit fails a write with EFBIG, reported as a full disk,
  // instead of ending the sync halfway with a temporary file left in the folder.
  const files::FileSizeSignalIgnored sizeLimitReported;
  const SyncPlace place{program, folder};
  try {
    SyncOptions withToday = options;
    withToday.today = today.year * 10000 + today.month * 100 + today.day;
    const SyncReport report = syncReminderFile(place, icalendarCodec(program, today), withToday);
    out << syncReportText(report, place, program.name);
    return report.allTaken() ? exit_status::kSucceeded : exit_status::kFailed;
  } catch (const RuntimeError& error) {
    err << program.name << ": --sync " << text::shownSafely(folder) << ": " << text::shownSafely(error.what())
        << '\n';
    return exit_status::kNotRun;
  }
}

}  // namespace pel
