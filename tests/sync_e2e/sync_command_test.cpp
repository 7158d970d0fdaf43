#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/errors/exit_status.h"
#include "core/files/text_file.h"
#include "core/ical/ical_exchange.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_terminal.h"
#include "tests/sync_e2e/sync_machine.h"

// The programs' --sync as a user runs it, on a folder alone (no server): the report, the
// status and what is left where.
namespace pel::testing {
namespace {

namespace fs = std::filesystem;

class SyncCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ical::icalendarSupported()) GTEST_SKIP() << "built without libical (install libical-dev): no --sync to test";
  }
  // GoogleTest makes a new fixture for each test, so each has a TempDir of its own; the bodies
  // name their files by relative paths.
  TempDir dir;
};

TEST_F(SyncCommand, TavrinMirrorsThingsAndLeavesItsDailyLinesAlone) {
  writeFile("things", "0002 WEEK Choir, at 8\r\n0000 DALY Mail\r\nxx0315 1991 Aside\r\n");
  const PipedRun outcome = runBuiltProgram("tavrin", {"--sync", "calendar"});
  EXPECT_EQ(outcome.status, exit_status::kSucceeded) << outcome.errors;
  EXPECT_EQ(eventFiles("calendar"), 1u);
  EXPECT_TRUE(holds(outcome.output, "tavrin --sync calendar: 1 event added to and 0 removed from calendar; 0 lines "
                                    "added to and 0 removed from things; 0 events in step; 2 lines iCalendar cannot "
                                    "carry left as they are\n"))
      << outcome.output;
  EXPECT_TRUE(fs::exists("calendar/.things.sync"));
  EXPECT_EQ(readFile("things"), "0002 WEEK Choir, at 8\r\n0000 DALY Mail\r\nxx0315 1991 Aside\r\n");
}

TEST_F(SyncCommand, AnEventTheFileCannotTakeIsNamedOnceWithStatusOne) {
  writeFile("tolva", "");
  fs::create_directory("calendar");
  writeFile("calendar/junk.ics", "this is no calendar\n");
  const PipedRun first = runBuiltProgram("pelmark", {"--sync", "calendar"});
  EXPECT_EQ(first.status, exit_status::kFailed) << first.errors;
  EXPECT_TRUE(holds(first.output, "Not taken: junk.ics: ")) << first.output;
  const PipedRun second = runBuiltProgram("pelmark", {"--sync", "calendar"});
  EXPECT_EQ(second.status, exit_status::kSucceeded) << second.output;
  EXPECT_EQ(readFile("tolva"), "");
}

TEST_F(SyncCommand, WhatCannotRunEndsWithItsReasonAndStatusTwo) {
  writeFile("tolva", "0315 1991 Dentist\r\n");
  writeFile("not-a-folder", "");
  const PipedRun onAFile = runBuiltProgram("pelmark", {"--sync", "not-a-folder"});
  EXPECT_EQ(onAFile.status, exit_status::kNotRun);
  EXPECT_TRUE(holds(onAFile.errors, "pelmark: --sync not-a-folder: ")) << onAFile.errors;

  // A reminder file gone after a sync is refused, not taken as every reminder deleted.
  ASSERT_EQ(runBuiltProgram("pelmark", {"--sync", "calendar"}).status, exit_status::kSucceeded);
  fs::remove("tolva");
  const PipedRun gone = runBuiltProgram("pelmark", {"--sync", "calendar"});
  EXPECT_EQ(gone.status, exit_status::kFailed);
  EXPECT_TRUE(holds(gone.errors, "tolva")) << gone.errors;
  EXPECT_EQ(eventFiles("calendar"), 1u);
  EXPECT_FALSE(fs::exists("tolva"));
}

// The program on a fixed day, with a file size limit when one is given.
PipedRun syncRun(const std::vector<std::string>& arguments,
                 std::optional<long> fileSizeLimit = std::nullopt) {
  PipedProgram run;
  run.program = programPath("pelmark");
  run.arguments = arguments;
  run.fileSizeLimit = fileSizeLimit;
  return runPipedProgram(run);
}

// Finds the lock, state and other dot files that eventFiles passes over. Sorted because
// directory_iterator promises no order and the caller compares the whole list.
std::vector<std::string> dotFiles(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with('.')) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(SyncCommand, AnEmptiedFileIsRefusedUntilTheUserForcesTheRemoval) {
  writeFile("tolva", "0315 2027 Dentist\r\n0420 2027 Haircut\r\n");
  ASSERT_EQ(syncRun({"--sync", "calendar"}).status, exit_status::kSucceeded);
  writeFile("tolva", "");
  const PipedRun refused = syncRun({"--sync", "calendar"});
  EXPECT_EQ(refused.status, exit_status::kNotRun);
  EXPECT_TRUE(holds(refused.errors, "pelmark: --sync calendar: ")) << refused.errors;
  // The whole paths, the side that changed, and the commands that force it.
  const std::string here = fs::current_path().string();
  EXPECT_TRUE(holds(refused.errors,
                    "the reminder file " + here +
                        "/tolva is empty, and the last sync left 2 reminders in it; nothing was "
                        "changed. If their events are to go from the folder " +
                        here + "/calendar (and so from the server) too, run pelmark --sync " + here +
                        "/calendar --force-delete (or pelmark-sync --force-delete " + here + "/calendar)"))
      << refused.errors;
  EXPECT_EQ(eventFiles("calendar"), 2u);

  const PipedRun forced = syncRun({"--sync", "calendar", "--force-delete"});
  EXPECT_EQ(forced.status, exit_status::kSucceeded) << forced.errors;
  EXPECT_EQ(eventFiles("calendar"), 0u);
  EXPECT_EQ(syncRun({"--force-delete"}).status, exit_status::kNotRun);  // only a sync takes it
}

TEST_F(SyncCommand, AFileSizeLimitEndsTheSyncWithItsReasonAndLeavesNothingHalfDone) {
  writeFile("tolva", "0315 2027 Dentist\r\n");
  fs::create_directory("calendar");
  const PipedRun limited = syncRun({"--sync", "calendar"}, 200);  // bytes: less than an event file
  EXPECT_EQ(limited.status, exit_status::kNotRun) << limited.errors;
  EXPECT_TRUE(holds(limited.errors, "pelmark: --sync calendar: Disk full: calendar/")) << limited.errors;
  EXPECT_TRUE(holds(limited.errors, "(File too large)")) << limited.errors;
  // No temporary file and no state: the next sync finds the whole work again.
  EXPECT_EQ(dotFiles("calendar"), (std::vector<std::string>{".tolva.sync.lock"}));
  EXPECT_EQ(eventFiles("calendar"), 0u);
  EXPECT_EQ(readFile("tolva"), "0315 2027 Dentist\r\n");
  EXPECT_EQ(syncRun({"--sync", "calendar"}).status, exit_status::kSucceeded);
  EXPECT_EQ(eventFiles("calendar"), 1u);
}

// The one event file of the folder whose text holds `part`.
fs::path eventHolding(const std::string& part) {
  for (const auto& entry : fs::directory_iterator("calendar")) {
    // The first match is returned and the directory order is not fixed, so `part` must occur in
    // one event alone.
    if (entry.path().extension() == ".ics" && holds(readFile(entry.path()), part)) return entry.path();
  }
  // No match gives an empty path; the callers assert on that before they read or write through it.
  return {};
}

TEST_F(SyncCommand, AWeeklyLineWhoseEventGainsAnExceptionGivesWayToItsOccurrences) {
  writeFile("tolva", "0002 WEEK Choir, at 8\r\n0315 2027 Dentist\r\n");
  ASSERT_EQ(syncRun({"--sync", "calendar"}).status, exit_status::kSucceeded);
  // A phone deleted the occurrence of 17 March 2026, a Tuesday.
  const fs::path choir = eventHolding("Choir");
  ASSERT_FALSE(choir.empty());
  std::string text = readFile(choir);
  text.insert(text.find("END:VEVENT"), "EXDATE;VALUE=DATE:20260317\r\n");
  writeFile(choir, text);

  const PipedRun synced = syncRun({"--sync", "calendar"});
  EXPECT_EQ(synced.status, exit_status::kSucceeded) << synced.errors;
  EXPECT_TRUE(holds(synced.output,
                    "Removed from tolva: 0002 WEEK Choir, at 8  (" + choir.filename().string() + ")\n"))
      << synced.output;
  // The Tuesdays of the 366 days from today but that one, as a machine that never had the
  // weekly line gets them.
  const std::vector<std::string> lines = readAllLines("tolva");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "0002 WEEK Choir, at 8"), 0);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "0317 2026 Choir, at 8"), 0);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "0324 2026 Choir, at 8"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "0309 2027 Choir, at 8"), 1);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.ends_with(" Choir, at 8"); }),
            51);
  EXPECT_EQ(readFile(choir), text);
  // In step from then on; deleting every line deletes the event.
  EXPECT_TRUE(holds(syncRun({"--sync", "calendar"}).output, "0 lines added to and 0 removed from tolva"));
  writeFile("tolva", "0315 2027 Dentist\r\n");
  ASSERT_EQ(syncRun({"--sync", "calendar", "--force-delete"}).status, exit_status::kSucceeded);
  EXPECT_FALSE(fs::exists(choir));
}

TEST_F(SyncCommand, ALineThatCannotBeTakenOutOfItsEventAloneIsNotBroughtBack) {
  writeFile("tolva", "");
  fs::create_directory("calendar");
  const std::string gym =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:gym-1\r\n"
      "DTSTAMP:20260301T000000Z\r\nDTSTART;VALUE=DATE:20260302\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE\r\n"
      "SUMMARY:Gym\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  writeFile("calendar/gym.ics", gym);
  ASSERT_EQ(syncRun({"--sync", "calendar"}).status, exit_status::kSucceeded);
  ASSERT_EQ(readFile("tolva"), "0001 WEEK Gym\r\n0003 WEEK Gym\r\n");
  writeFile("tolva", "0001 WEEK Gym\r\n");
  const PipedRun synced = syncRun({"--sync", "calendar"});
  EXPECT_EQ(synced.status, exit_status::kSucceeded) << synced.errors;
  EXPECT_TRUE(holds(synced.output, "Kept: gym.ics: the event still says 0003 WEEK Gym")) << synced.output;
  EXPECT_EQ(readFile("calendar/gym.ics"), gym);
  syncRun({"--sync", "calendar"});
  EXPECT_EQ(readFile("tolva"), "0001 WEEK Gym\r\n");
  EXPECT_EQ(eventFiles("calendar"), 1u);
}

// Another machine took an occurrence out of a phone's event (it arrived through the server)
// while this machine's user deleted another one: both go, the user's in the event's own text,
// and neither comes back.
TEST_F(SyncCommand, AnOccurrenceDeletedHereStaysDeletedWhenTheEventChangedElsewhereMeanwhile) {
  writeFile("tolva", "");
  fs::create_directory("calendar");
  const std::string bins =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:bins-1\r\n"
      "DTSTAMP:20260301T000000Z\r\nDTSTART;VALUE=DATE:20260302\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO\r\n"
      "SUMMARY:Bins out\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  writeFile("calendar/bins.ics", bins);
  ASSERT_EQ(syncRun({"--sync", "calendar"}).status, exit_status::kSucceeded);
  const std::string synced = readFile("tolva");
  ASSERT_TRUE(holds(synced, "0330 2026 Bins out\r\n0413 2026 Bins out\r\n")) << synced;

  std::string withoutOne = synced;
  withoutOne.erase(withoutOne.find("0330 2026 Bins out\r\n"), 20);
  writeFile("tolva", withoutOne);
  std::string elsewhere = bins;
  elsewhere.insert(elsewhere.find("RRULE:"), "EXDATE;VALUE=DATE:20260413\r\n");
  writeFile("calendar/bins.ics", elsewhere);

  const PipedRun merged = syncRun({"--sync", "calendar"});
  EXPECT_EQ(merged.status, exit_status::kSucceeded) << merged.errors;
  EXPECT_TRUE(holds(merged.output, "Changed in calendar: bins.ics  without 0330 2026 Bins out\n"))
      << merged.output;
  EXPECT_TRUE(holds(merged.output, "Removed from tolva: 0413 2026 Bins out  (bins.ics)\n")) << merged.output;
  std::string expected = withoutOne;
  expected.erase(expected.find("0413 2026 Bins out\r\n"), 20);
  EXPECT_EQ(readFile("tolva"), expected);
  const std::string text = readFile("calendar/bins.ics");
  EXPECT_TRUE(holds(text, "EXDATE;VALUE=DATE:20260330\r\n")) << text;
  EXPECT_TRUE(holds(text, "EXDATE;VALUE=DATE:20260413\r\n")) << text;
  // In step from then on.
  const PipedRun again = syncRun({"--sync", "calendar"});
  EXPECT_TRUE(holds(again.output, "0 lines added to and 0 removed from tolva")) << again.output;
  EXPECT_EQ(readFile("tolva"), expected);
  EXPECT_EQ(readFile("calendar/bins.ics"), text);
}

TEST_F(SyncCommand, AnEventOfTheSyncsThatAPhoneChangedIsChangedOnlyInPlaceFromThenOn) {
  writeFile("tolva", "0315 2027 Dentist\r\n0401 2027 Rent\r\n");
  ASSERT_EQ(syncRun({"--sync", "calendar"}).status, exit_status::kSucceeded);
  // A phone gave the event a place and an alarm.
  const fs::path dentist = eventHolding("Dentist");
  ASSERT_FALSE(dentist.empty());
  std::string text = readFile(dentist);
  text.insert(text.find("END:VEVENT"),
              "LOCATION:Dr. Weiss\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\n");
  writeFile(dentist, text);
  ASSERT_EQ(syncRun({"--sync", "calendar"}).status, exit_status::kSucceeded);
  // The line now shows the place.
  EXPECT_EQ(readFile("tolva"), "0401 2027 Rent\r\n0315 2027 Dentist @ Dr. Weiss\r\n");

  writeFile("tolva", "0401 2027 Rent\r\n0315 2027 Dentist at 4 @ Dr. Weiss\r\n");
  const PipedRun retyped = syncRun({"--sync", "calendar"});
  EXPECT_EQ(retyped.status, exit_status::kSucceeded) << retyped.errors;
  EXPECT_TRUE(holds(retyped.output, "Changed in calendar: " + dentist.filename().string() +
                                        "  0315 2027 Dentist at 4 @ Dr. Weiss"))
      << retyped.output;
  std::string expected = text;
  expected.replace(expected.find("SUMMARY:Dentist"), 15, "SUMMARY:Dentist at 4");
  EXPECT_EQ(readFile(dentist), expected);
  EXPECT_EQ(eventFiles("calendar"), 2u);
}

// The program on the fixed day in the time zone `zone`, as a timer without the shell's TZ or a
// laptop that travelled runs it.
PipedRun syncIn(const std::string& zone, const std::vector<std::string>& arguments = {"--sync", "calendar"}) {
  PipedProgram run;
  run.program = programPath("pelmark");
  run.arguments = arguments;
  run.environment = {"TZ=" + zone};
  return runPipedProgram(run);
}

// The file's lines that end with `text`, and how many of them start their text with `time`.
std::pair<std::size_t, std::size_t> linesOf(const std::string& text, const std::string& time) {
  std::size_t all = 0;
  std::size_t atTime = 0;
  for (const std::string& line : readAllLines("tolva")) {
    if (!line.ends_with(text)) continue;
    ++all;
    atTime += line.substr(10, 5) == time;
  }
  return {all, atTime};
}

TEST_F(SyncCommand, ASyncInAnotherZoneReplacesTheLinesOfTimedEventsInsteadOfAddingASecondSet) {
  writeFile("tolva", "0315 2027 Dentist\r\n");
  fs::create_directory("calendar");
  // Every other day at 09:00 UTC, endless: 183 days of the 366 from today.
  const std::string walk =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:walk-1\r\n"
      "DTSTAMP:20260301T000000Z\r\nDTSTART:20260301T090000Z\r\nRRULE:FREQ=DAILY;INTERVAL=2\r\n"
      "SUMMARY:Walk\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  writeFile("calendar/walk.ics", walk);
  ASSERT_EQ(syncIn("Europe/Berlin").status, exit_status::kSucceeded);
  EXPECT_EQ(linesOf(" Walk", "10:00").first, 183u);
  ASSERT_EQ(linesOf("0317 2026 10:00 Walk", "").first, 1u);
  EXPECT_EQ(linesOf(" Walk", "10:00").second + linesOf(" Walk", "11:00").second, 183u);

  const PipedRun inNewYork = syncIn("America/New_York");
  EXPECT_EQ(inNewYork.status, exit_status::kSucceeded) << inNewYork.errors;
  EXPECT_TRUE(
      holds(inNewYork.output,
            "Time zone: the lines of other calendars' timed events were made in Europe/Berlin and are "
            "now made in America/New_York; 183 lines were replaced by their times there\n"))
      << inNewYork.output;
  EXPECT_EQ(linesOf(" Walk", "").first, 183u);
  EXPECT_EQ(linesOf(" Walk", "04:00").second + linesOf(" Walk", "05:00").second, 183u);
  EXPECT_EQ(linesOf("0315 2027 Dentist", "").first, 1u);
  EXPECT_EQ(readFile("calendar/walk.ics"), walk);
  EXPECT_TRUE(holds(syncIn("America/New_York").output, "0 lines added to and 0 removed from tolva"));

  // An occurrence deleted in one zone and synced in another is taken out of the event.
  std::string content;
  for (const std::string& line : readAllLines("tolva")) {
    if (line != "0317 2026 05:00 Walk") content += line + "\r\n";
  }
  writeFile("tolva", content);
  const PipedRun back = syncIn("Europe/Berlin");
  EXPECT_EQ(back.status, exit_status::kSucceeded) << back.errors;
  EXPECT_TRUE(holds(readFile("calendar/walk.ics"), "EXDATE:20260317T090000Z\r\n"))
      << readFile("calendar/walk.ics");
  EXPECT_EQ(linesOf(" Walk", "").first, 182u);
  EXPECT_EQ(linesOf(" Walk", "10:00").second + linesOf(" Walk", "11:00").second, 182u);
  EXPECT_EQ(linesOf("0317 2026 10:00 Walk", "").first, 0u);
}

TEST_F(SyncCommand, AnOccurrenceOnAnotherDayHereThanInItsOwnZoneIsTakenOutByItsOwnDate) {
  const std::string newYork =
      "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\n"
      "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\n"
      "TZNAME:EDT\r\nDTSTART:20070311T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\nEND:DAYLIGHT\r\n"
      "BEGIN:STANDARD\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nTZNAME:EST\r\nDTSTART:20071104T020000\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
  struct Evening {
    std::string zone;       // the calendar's VTIMEZONE, if any
    std::string start;      // the event's DTSTART
    std::string deleted;    // the line deleted here, in Berlin
    std::string exception;  // the EXDATE it becomes
  };
  const std::vector<Evening> evenings = {
      {newYork, "DTSTART;TZID=America/New_York:20260303T200000\r\n", "0318 2026 01:00 Rehearsal",
       "EXDATE;TZID=America/New_York:20260317T200000\r\n"},
      {"", "DTSTART:20260303T233000Z\r\n", "0318 2026 00:30 Rehearsal", "EXDATE:20260317T233000Z\r\n"},
  };
  for (const Evening& evening : evenings) {
    SCOPED_TRACE(evening.deleted);
    fs::remove_all("calendar");
    fs::create_directory("calendar");
    writeFile("tolva", "");
    const std::string event =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\n" + evening.zone +
        "BEGIN:VEVENT\r\nUID:rehearsal-1\r\nDTSTAMP:20260301T000000Z\r\n" + evening.start +
        "RRULE:FREQ=WEEKLY;BYDAY=TU\r\nSUMMARY:Rehearsal\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    writeFile("calendar/rehearsal.ics", event);
    ASSERT_EQ(syncIn("Europe/Berlin").status, exit_status::kSucceeded);
    ASSERT_EQ(linesOf(evening.deleted, "").first, 1u);
    const std::size_t before = linesOf(" Rehearsal", "").first;
    std::string content;
    for (const std::string& line : readAllLines("tolva")) {
      if (line != evening.deleted) content += line + "\r\n";
    }
    writeFile("tolva", content);
    const PipedRun synced = syncIn("Europe/Berlin");
    EXPECT_EQ(synced.status, exit_status::kSucceeded) << synced.errors;
    EXPECT_FALSE(holds(synced.output, "Kept:")) << synced.output;
    std::string expected = event;
    expected.insert(expected.find(evening.start) + evening.start.size(), evening.exception);
    EXPECT_EQ(readFile("calendar/rehearsal.ics"), expected);
    EXPECT_EQ(linesOf(" Rehearsal", "").first, before - 1);
    EXPECT_TRUE(holds(syncIn("Europe/Berlin").output, "0 lines added to and 0 removed from tolva"));
    EXPECT_EQ(linesOf(evening.deleted, "").first, 0u);
  }
}

// A phone's series every other Tuesday evening in Berlin, with a place, notes and an alarm.
const std::string kChoirSeries =
    "BEGIN:VEVENT\r\nUID:choir-7\r\nDTSTAMP:20260301T000000Z\r\n"
    "DTSTART;TZID=Europe/Berlin:20260303T190000\r\nDTEND;TZID=Europe/Berlin:20260303T210000\r\n"
    "RRULE:FREQ=WEEKLY;INTERVAL=2\r\nEXDATE;TZID=Europe/Berlin:20260414T190000\r\n"
    "SUMMARY:Choir\r\nLOCATION:Hall\r\nDESCRIPTION:Bring the Brahms.\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Choir\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\nEND:VEVENT\r\n";
const std::string kChoirHead =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

TEST_F(SyncCommand, AnOccurrenceRetypedInPlaceKeepsItsPlaceNotesAndAlarm) {
  writeFile("tolva", "0315 2027 Dentist\r\n");
  fs::create_directory("calendar");
  const std::string& master = kChoirSeries;
  const std::string& head = kChoirHead;
  writeFile("calendar/choir.ics", head + master + "END:VCALENDAR\r\n");
  ASSERT_EQ(syncIn("Europe/Berlin").status, exit_status::kSucceeded);
  const std::size_t lines = readAllLines("tolva").size();
  ASSERT_EQ(linesOf("0317 2026 19:00 Choir @ Hall", "").first, 1u);

  // Retyped where it stands, half an hour later and with a new title, as the edit routine does.
  std::string content;
  for (const std::string& line : readAllLines("tolva")) {
    content +=
        (line == "0317 2026 19:00 Choir @ Hall" ? "0317 2026 19:30 Choir, dress rehearsal @ Hall" : line) +
        "\r\n";
  }
  writeFile("tolva", content);
  const PipedRun synced = syncIn("Europe/Berlin");
  EXPECT_EQ(synced.status, exit_status::kSucceeded) << synced.errors;
  EXPECT_TRUE(
      holds(synced.output, "Changed in calendar: choir.ics  0317 2026 19:30 Choir, dress rehearsal @ Hall\n"))
      << synced.output;
  // The series stays as it was; the occurrence is an event of its own inside it, with all the
  // series holds but its rule and exceptions.
  EXPECT_EQ(
      readFile("calendar/choir.ics"),
      head + master +
          "BEGIN:VEVENT\r\nRECURRENCE-ID;TZID=Europe/Berlin:20260317T190000\r\nUID:choir-7\r\n"
          "DTSTAMP:20260301T000000Z\r\nDTSTART;TZID=Europe/Berlin:20260317T193000\r\n"
          "DTEND;TZID=Europe/Berlin:20260317T213000\r\nSUMMARY:Choir\\, dress rehearsal\r\nLOCATION:Hall\r\n"
          "DESCRIPTION:Bring the Brahms.\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Choir\r\n"
          "TRIGGER:-PT1H\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  EXPECT_EQ(eventFiles("calendar"), 2u);  // the series and the dentist's: the occurrence went nowhere else
  EXPECT_EQ(readAllLines("tolva").size(), lines);
  EXPECT_EQ(linesOf("0317 2026 19:30 Choir, dress rehearsal @ Hall", "").first, 1u);
  EXPECT_EQ(linesOf("0317 2026 19:00 Choir @ Hall", "").first, 0u);
  EXPECT_TRUE(holds(syncIn("Europe/Berlin").output, "0 lines added to and 0 removed from tolva"));
}

// A line appended (by the add dialog, say) on the date of a deleted occurrence is a reminder of
// its own: the series loses that occurrence and lends the new line nothing of its own.
TEST_F(SyncCommand, AReminderAddedOnTheDateOfADeletedOccurrenceTakesOverNothing) {
  writeFile("tolva", "0315 2027 Dentist\r\n");
  fs::create_directory("calendar");
  writeFile("calendar/choir.ics", kChoirHead + kChoirSeries + "END:VCALENDAR\r\n");
  ASSERT_EQ(syncIn("Europe/Berlin").status, exit_status::kSucceeded);
  std::string content;
  for (const std::string& line : readAllLines("tolva")) {
    if (line != "0317 2026 19:00 Choir @ Hall") content += line + "\r\n";
  }
  writeFile("tolva", content + "0317 2026 19:30 Buy flowers\r\n");
  const PipedRun synced = syncIn("Europe/Berlin");
  EXPECT_EQ(synced.status, exit_status::kSucceeded) << synced.errors;
  std::string expected = kChoirHead + kChoirSeries + "END:VCALENDAR\r\n";
  const std::string start = "DTSTART;TZID=Europe/Berlin:20260303T190000\r\n";
  expected.insert(expected.find(start) + start.size(), "EXDATE;TZID=Europe/Berlin:20260317T190000\r\n");
  EXPECT_EQ(readFile("calendar/choir.ics"), expected);
  EXPECT_EQ(eventFiles("calendar"), 3u);
  EXPECT_FALSE(eventHolding("Buy flowers").empty());
}

TEST_F(SyncCommand, ASecondSyncWaitsForTheFirstToEnd) {
  writeFile("tolva", "0315 2027 Dentist\r\n");
  ASSERT_EQ(syncRun({"--sync", "calendar"}).status, exit_status::kSucceeded);
  std::optional<FileLock> first;
  first.emplace("calendar/tolva.sync");  // the lock a running sync holds from its reads to its state
  ASSERT_TRUE(first->held());
  PipedProgram second;
  second.program = programPath("pelmark");
  second.arguments = {"--sync", "calendar"};
  BackgroundProgram waiting(second);
  // The second sync has opened the lock file: it waits there (until the deadline, which
  // fails the test when it never comes to wait).
  const fs::path lockFile = fs::absolute("calendar/.tolva.sync.lock");
  const auto holdsLockFile = [&] {
    for (const pid_t program : childrenOf(waiting.shellId())) {
      std::error_code ignored;
      for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(program) + "/fd", ignored)) {
        if (fs::read_symlink(fd.path(), ignored) == lockFile) return true;
      }
    }
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!holdsLockFile() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(holdsLockFile()) << "the second sync never waited for the lock";
  // What the first sync does before it ends: the second must see it, not what was before.
  appendLine("tolva", "0401 2027 Added by the first sync");
  first.reset();
  const PipedRun outcome = waiting.wait();
  EXPECT_EQ(outcome.status, exit_status::kSucceeded) << outcome.errors;
  EXPECT_TRUE(holds(outcome.output, "0401 2027 Added by the first sync")) << outcome.output;
  EXPECT_EQ(eventFiles("calendar"), 2u);
}

// The event file in `folder` that carries `text`.
fs::path eventCarrying(const fs::path& folder, const std::string& text) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".ics" && holds(readFile(entry.path().string()), text))
      return entry.path();
  }
  return {};
}

// Every line that one rewrite after another removed is still in one of the backups: a purge
// followed by two syncs that each remove a line (their events deleted on the server) can be
// undone line by line.
TEST_F(SyncCommand, APurgeAndTwoRemovingSyncsLeaveEveryRemovedLineInABackup) {
  const std::vector<std::string> lines = {
      "0101 1990 New year party",  // before today's month and day: the purge offers it
      "1225 YEAR Christmas",       // its event goes first
      "0704 YEAR Fireworks",       // then this one's
      "0015 MONT Pay the rent",   "0002 WEEK Choir at 8", "0401 YEAR Jokes",
      "0501 YEAR Lilies",         "0601 YEAR Summer",     "0901 YEAR School",
      "1001 YEAR Leaves",         "1101 YEAR Fog",        "0320 YEAR Spring",
  };
  std::string file;
  for (const std::string& line : lines) file += line + "\r\n";
  writeFile("tolva", file);
  ASSERT_EQ(runBuiltProgram("pelmark", {"--sync", "calendar"}).status, exit_status::kSucceeded);

  const PipedRun purge = runBuiltProgram("pelmark", {}, "P\r\rY\r");
  ASSERT_EQ(purge.status, exit_status::kSucceeded) << purge.errors;
  ASSERT_FALSE(holds(readFile("tolva"), lines[0])) << "the purge kept the line";
  ASSERT_EQ(runBuiltProgram("pelmark", {"--sync", "calendar"}).status, exit_status::kSucceeded);
  for (const std::string& gone : {lines[1], lines[2]}) {
    SCOPED_TRACE(gone);
    ASSERT_TRUE(fs::remove(eventCarrying("calendar", gone.substr(10))));
    const PipedRun removing = runBuiltProgram("pelmark", {"--sync", "calendar"});
    ASSERT_EQ(removing.status, exit_status::kSucceeded) << removing.output << removing.errors;
    ASSERT_FALSE(holds(readFile("tolva"), gone)) << "the sync kept the line";
  }
  std::string backups;
  for (int number = 0; fs::exists(backupGenerationName("tolva.bak", number)); ++number) {
    backups += readFile(backupGenerationName("tolva.bak", number));
  }
  for (const std::string& removed : {lines[0], lines[1], lines[2]}) {
    EXPECT_TRUE(holds(backups, removed + "\r\n")) << removed << " is in no backup";
  }
}

// A sync that removes a line replaces the file as the purge does: lines appended without the
// lock while it is held at its rename are in the file afterwards.
TEST_F(SyncCommand, LinesAppendedWithoutTheLockWhileASyncRemovesLinesAreKept) {
  writeFile("tolva", "1225 YEAR Christmas\r\n0704 YEAR Fireworks\r\n0015 MONT Pay the rent\r\n");
  ASSERT_EQ(runBuiltProgram("pelmark", {"--sync", "calendar"}).status, exit_status::kSucceeded);
  ASSERT_TRUE(fs::remove(eventCarrying("calendar", "Fireworks")));
  PipedProgram run;
  run.program = programPath("pelmark");
  run.arguments = {"--sync", "calendar"};
  run.preload = {pauseAtTemporaryCloseLibrary()};
  run.environment = {"PEL_PAUSE_AT_TEMPORARY_OF=tolva"};
  BackgroundProgram sync(run);
  std::vector<pid_t> program;
  ASSERT_TRUE(pollUntil([&] { return (program = childrenOf(sync.shellId())).size() == 1; },
                        std::chrono::seconds(60)));
  ASSERT_TRUE(waitUntilStopped(program.front(), std::chrono::seconds(60)));
  {
    std::ofstream unlocked("tolva", std::ios::binary | std::ios::app);
    unlocked << "0101 YEAR Appended meanwhile\r\n";
  }
  ::kill(program.front(), SIGCONT);
  const PipedRun ended = sync.wait();
  ASSERT_EQ(ended.status, exit_status::kSucceeded) << ended.errors;
  EXPECT_EQ(readFile("tolva"),
            "1225 YEAR Christmas\r\n0015 MONT Pay the rent\r\n0101 YEAR Appended meanwhile\r\n");
}

}  // namespace
}  // namespace pel::testing
