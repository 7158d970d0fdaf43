#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/reminders/reminder_program.h"

// A two-way mirror between a reminder file and a folder of iCalendar files, one event per file
// (the folder a tool such as vdirsyncer keeps in step with a calendar server). What changed on
// either side since the last sync goes to the other:
// - a line added to the file becomes a new event file; a line gone from it removes its event
//   file;
// - a new event file becomes lines appended to the file; an event file gone from the folder
//   removes its lines (backup first, then the merging rewrite the purge uses);
// - a change is a removal and an addition, so when both sides changed the same reminder both
//   versions stay; the first sync with a folder that already holds events merges the two,
//   matching each line to an event that gives it;
// - an event from another calendar is never replaced or split: it is read again at each sync,
//   and what the user changed of its lines is changed in its own text (an exception for a
//   deleted occurrence, a new title or start time for a retyped line);
// - every event that says a line has its own copy of it in the file.
// Lines that iCalendar cannot carry (set aside, fitting no rule) are never touched. The state
// of the last sync lies in the folder as a dot-file, which the folder's sync tool ignores.
namespace pel {

// How reminder lines and event files map onto each other: the iCalendar module's export and
// import, or a plain stand-in in tests.
struct EventFileText {
  std::string uid;
  std::string text;  // a whole calendar holding the one event
};

struct EventsRead {
  bool isCalendar = true;  // false: not a calendar at all; `problem` says why
  std::string problem;
  std::vector<std::string> uids;
  std::vector<std::string> lines;     // the reminder lines the events give, each once
  std::vector<std::string> notTaken;  // one text per event not taken, with its reason
  // Of the lines that stand for one occurrence of a rule, that occurrence as the event's start
  // writes it ("20260317T200000"): what an exception names. Lines not here have none.
  std::map<std::string, std::string> occurrenceOf;
  // The text holds more than what is read above (a to-do, a journal entry, something forgiven
  // in its form): a file that gives no line is still not an empty one.
  bool holdsMore = false;
};

struct CalendarCodec {
  // The event file for a line, `copy` counting identical lines from 1; nothing for a line
  // iCalendar cannot carry.
  std::function<std::optional<EventFileText>(std::string_view line, std::size_t copy)> exportLine;
  std::function<EventsRead(std::string_view text)> readEvents;
  // The time zone readEvents reads the times of timed events in, which their lines depend on
  // ("Europe/Berlin"), and the reading in another zone: the zone of the last sync, for what the
  // lines were when it made them. Empty (and no readEventsIn): the lines depend on no zone.
  std::string zone;
  std::function<EventsRead(std::string_view text, const std::string& zone)> readEventsIn;
  // How the names of the event files the export writes end ("@pelmark.ics"). Every other
  // event came from another calendar and holds what lines cannot say: it is changed only in
  // place, and only as much as the user changed its lines. Empty: every event is the export's.
  std::string ownFileSuffix;
  // Which program of this system wrote an event ("tavrin"), or "" for another calendar's; an
  // empty function tells no program apart.
  std::function<std::string(std::string_view text)> writingProgram;
  // The text the export writes now, under the same UID, for the own event `text` of `line`
  // that an earlier version wrote otherwise (a timed line as an all-day event); nothing when
  // the event is as the export writes it. Empty function: events are never written anew.
  std::function<std::optional<std::string>(std::string_view text, std::string_view line)> renewedEvent;
};

// What a sync mirrors: the program on its reminder file (and that file's backup), and the
// folder of event files.
struct SyncPlace {
  ReminderProgram program;
  std::string folder;  // the vdir
};

struct SyncOptions {
  // Carry out a sync that removes all or most of a side (which is otherwise refused).
  bool forceDelete = false;
  // How long a sync waits for another sync of the same file and folder to end.
  std::chrono::milliseconds lockWait{30000};
  // Today as yyyymmdd: one-time lines of earlier days that the file lost are taken for a purge
  // of the past, not for most of it lost. 0: every line counts.
  int today = 0;
};

// What a sync did, for its report.
struct SyncReport {
  struct Change {
    std::string fileName;  // the event file in the folder
    std::string line;      // the reminder line, or "" when the event file stood for several
  };
  std::vector<Change> eventsWritten;
  std::vector<Change> eventsRemoved;
  std::vector<Change> linesAdded;
  std::vector<Change> linesRemoved;
  std::vector<Change> eventsChanged;  // events from elsewhere changed in place
  std::vector<std::string> kept;      // what a line could not say, kept where it was
  std::vector<std::string> notTaken;  // "x.ics: UID "SUMMARY": reason"
  std::size_t linesLeftAlone = 0;     // lines iCalendar cannot carry
  std::size_t eventsInStep = 0;       // events both sides still agree on
  // The zone changed since the last sync: the lines of timed events from elsewhere made in the
  // old one were replaced (each also in linesRemoved and linesAdded).
  struct ZoneChange {
    std::string from;
    std::string to;
    std::size_t replaced = 0;  // lines removed for it
  };
  std::optional<ZoneChange> zoneChange;

  bool allTaken() const { return notTaken.empty(); }
};

// The state's name inside the folder, for the reminder file `fileName`: "." + its name + ".sync".
std::string syncStateName(std::string_view reminderFileName);

// Syncs once, holding the sync's lock of the file and folder from the first read to the
// state's write, so that two syncs never work from the same state. A reminder file that is
// missing while the state says it had reminders is refused (error 53) rather than taken as
// every reminder removed; a missing file at the first sync is an empty one. A sync that would
// remove all or most of either side is refused (error 5) unless forced. Event files and the
// state are no more readable than the reminder file. Failures raise RuntimeError; the state is
// then left as it was, so the next sync sees again what this one did not finish.
SyncReport syncReminderFile(const SyncPlace& place, const CalendarCodec& codec,
                            const SyncOptions& options = {});

// The three-step script's command line for `program`'s reminder file, up to the folder it is
// given: the script syncs the program it is named after unless another is named
// ("pelmark-sync ", "pelmark-sync --tavrin ").
std::string syncScriptCommand(std::string_view program);

// The report for standard output: one line per change, then a summary line.
std::string syncReportText(const SyncReport& report, const SyncPlace& place, std::string_view programName);

}  // namespace pel
