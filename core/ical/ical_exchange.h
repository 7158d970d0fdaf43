#pragma once

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar/calendar.h"
#include "core/reminders/reminder_program.h"

// Reminder lines in and out of iCalendar (RFC 5545), for the other calendars a person keeps.
//
// Export: every reminder line that a date rule fits becomes one all-day VEVENT whose SUMMARY
// is the whole reminder text (commas included) and whose recurrence is the line's rule; a
// line whose text begins with a time ("15:00 Haircut @ Salon", "09:30-11:00 Meeting") is a
// timed event in the local time zone instead (see export_zone.h), one hour long unless the
// line gives its end, its SUMMARY the text after the time and a last " @ place" its LOCATION.
// The rules:
//   "MMDD YYYY"  that one date
//   "MMDD YEAR"  FREQ=YEARLY;BYMONTH=m;BYMONTHDAY=d (29 February only in leap years)
//   "00DD MONT"  FREQ=MONTHLY;BYMONTHDAY=d (31 only in the months that have one)
//   "000W WEEK"  FREQ=WEEKLY;BYDAY=that weekday (0 Sunday ... 6 Saturday)
//   "0000 DALY"  FREQ=DAILY, for a program that keeps daily lines
// A recurring event starts on its first date from 1 January 1753 on, the first year the
// calendar knows. A line is judged as the daily displays judge it: by its first record, the
// text up to its first comma, leading blanks skipped. Set-aside lines, lines that fit no
// rule and (for tavrin) daily lines are not exported.
//
// Import: the events of a calendar text become reminder lines: one-time lines for single
// events, the recurring kinds where a rule says exactly what a line says, one-time lines for
// every occurrence of any other rule (within the calendar's years for a rule with an end,
// within kExpansionWindowDays from today for an endless one). Timed events are in the user's
// local time zone (TZ, or the system's zone) and their text starts with the start time; an
// event's place follows its title: "09:30 Dentist @ Main Street 4". Following a rule is
// bounded per event and per calendar; a rule that would take longer is not imported, and
// neither is an event whose rule libical cannot read.
//
// The module reads and writes only what the caller names; libical, which parses calendars and
// expands their rules, is loaded on the first import rather than at every start of the
// programs (its libraries cost more to load than the rest of a non-interactive run).
namespace pel::ical {

// Whether the import can run: the build has libical and the library loads. A build without
// libical refuses both commands with kNoSupportMessage (the export needs no library of its
// own, but the two options come and go together); a library that does not load stops only
// the import, with icalendarProblem().
bool icalendarSupported();
// Why the import cannot run, after the program's name and ": " (empty when it can).
std::string icalendarProblem();
inline constexpr std::string_view kNoSupportMessage =
    "built without iCalendar support: install libical-dev and rebuild";

// ---- Export -------------------------------------------------------------------------------

using StampTime = std::chrono::sys_seconds;

struct ExportedEvent {
  // Stable from export to export: "<fileName>-<16 hex digits of a hash of the line>@pelmark",
  // with "-<n>" before the "@" for the n-th identical copy of a line in one file (n from 2).
  std::string uid;
  // A whole VCALENDAR (CRLF line ends, folded at 75 octets) holding the one VEVENT.
  std::string calendarText;
};

// The line as a calendar of its own; nothing for a line iCalendar cannot carry (set aside,
// fitting no rule, a daily line for a program without daily lines). `copy` is 1 for the
// first line with this exact text in its file, 2 for the second and so on. `stamp` is the
// DTSTAMP.
std::optional<ExportedEvent> exportLine(std::string_view line, const ReminderProgram& program, StampTime stamp,
                                        std::size_t copy = 1);

// exportLine with the times of a timed line written in `zone` (a zone's name, "UTC", or ""
// for floating times; nothing: this run's local zone), as zoneOfExportedEvent tells it of an
// event: what the export would have written for the line where the event was written.
std::optional<ExportedEvent> exportLineInZone(std::string_view line, const ReminderProgram& program,
                                              StampTime stamp, std::size_t copy,
                                              const std::optional<std::string>& zone);

// The zone the times of an exported event are written in, as exportLineInZone takes it;
// nothing for an all-day event.
std::optional<std::string> zoneOfExportedEvent(std::string_view calendarText);

// Which of the two programs wrote the event text through the export: the program's name that
// the export puts in each event it writes, or "" for an event of another calendar (and for
// those of exports before the name was written).
std::string writingProgram(std::string_view calendarText);

// The UID exportLine gives the line (whether or not the line can be exported).
std::string uidOfLine(std::string_view line, const ReminderProgram& program, std::size_t copy = 1);

// ---- Import -------------------------------------------------------------------------------

// Endless rules that no line expresses are expanded over this many days from today.
inline constexpr int kExpansionWindowDays = 366;
// One event gives at most this many one-time lines; a rule giving more is not imported.
inline constexpr std::size_t kMaxLinesPerEvent = 5000;

enum class EventOutcome {
  exact,        // reminder lines say exactly what the event says
  expanded,     // imported as one-time lines of its occurrences
  changed,      // an event of this system's own export whose line comes back otherwise than it
                // was; `reason` shows the line
  notImported,  // left out; `reason` says why
};

struct EventReport {
  std::string uid;      // "(no UID)" when the event has none
  std::string summary;  // as the event's line text has it
  EventOutcome outcome = EventOutcome::exact;
  std::string reason;  // for notImported, and a remark for a partly expanded rule
  std::vector<std::string> lines;  // the reminder lines the event gave (before any dedupe)
  // Of the lines of an expanded rule, the occurrence each stands for as the event's DTSTART
  // writes it ("20260317T200000" in its zone, "...Z" in UTC, "20260317" for a date): what an
  // exception (EXDATE) or a moved occurrence (RECURRENCE-ID) names.
  std::map<std::string, std::string> occurrenceOf;
};

struct ImportResult {
  bool isCalendar = false;  // false: the text is no iCalendar at all; `problem` says why
  std::string problem;
  // The new lines in the calendar's order, as many times as events give them (the copies of a
  // line in an exported file are events of their own).
  std::vector<std::string> lines;
  std::vector<EventReport> events;
  // Where the text was wrong in a way that is known and was forgiven ("LF line ends").
  std::vector<std::string> leniencyNotes;
  // What the imported events held that no reminder line carries: a property's or a
  // component's name ("DESCRIPTION", "VALARM") and how many events had it.
  std::map<std::string, std::size_t> notCarried;
  // The time zone the times of timed events are written in (the user's local zone), when an
  // imported event has a time.
  std::string localZone;

  std::size_t count(EventOutcome outcome) const;
};

// Maps one calendar text (an .ics file's content) onto reminder lines for `program`, with
// `today` for the window of endless rules. Reads and writes no file. When the build has no
// libical, the result is no calendar, with a problem saying so.
ImportResult importCalendar(std::string_view calendarText, const ReminderProgram& program, CalendarDate today);

// The time zone this run reads the times of timed events in (TZ when it is set, else the
// system's zone), by the name the import's report gives it; empty without libical.
std::string localZoneName();
// importCalendar with the times read in `zone` (a name localZoneName() gave, on this run or
// another) instead of this run's zone: what the lines of an event were when they were made
// under another zone. The zone is the process's for the length of the call, so only one
// thread may import meanwhile.
ImportResult importCalendarInZone(std::string_view calendarText, const ReminderProgram& program,
                                  CalendarDate today, const std::string& zone);
// The lines of `lines` that `existing` does not hold already, in order, counting copies: a
// line that `lines` holds n times and `existing` m times is added n - m times (none when m is
// at least n), so that importing a calendar again adds nothing.
std::vector<std::string> linesNotIn(const std::vector<std::string>& lines, const std::vector<std::string>& existing);

// The report an import prints: counts, every event not imported with its UID, SUMMARY and
// reason, what the lines do not carry, the time zone of their times, the leniency notes, and
// how many lines were added (`added`) of those the events gave.
std::string importReport(const ImportResult& result, std::size_t added);

// ---- Commands -----------------------------------------------------------------------------

// --export-ics: the program's reminder file (in the current directory) as one VCALENDAR to
// `target` ("-": `out`); how many lines were left out, and why, goes to `err`. A target that
// is the reminder file or its backup by any of its names is refused; a file made gets no more
// permission bits than the reminder file (nor than the file it replaces). When `out` fails,
// the status says so and the caller, who knows why, reports it.
int exportIcsCommand(const ReminderProgram& program, const std::string& target, std::ostream& out,
                     std::ostream& err);
// --import-ics: the events of `source` ("-": `in`, else a regular file, read in bounded
// memory) appended to the program's reminder file in one locked write, with the file's lines
// read under the same lock; the report on `out`, failures on `err`.
int importIcsCommand(const ReminderProgram& program, const std::string& source, CalendarDate today,
                     std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace pel::ical
