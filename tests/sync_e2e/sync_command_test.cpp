#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "core/files/text_file.h"
#include "core/ical/ical_exchange.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

// The programs' --sync as a user runs it, on a folder alone (no server): the report, the
// status and what is left where.
namespace pel::testing {
namespace {

namespace fs = std::filesystem;

std::size_t eventFiles(const fs::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) count += entry.path().extension() == ".ics";
  return count;
}

class SyncCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ical::icalendarSupported()) GTEST_SKIP() << "built without libical (install libical-dev): no --sync to test";
  }
  TempDir dir;
};

TEST_F(SyncCommand, TavrinMirrorsThingsAndLeavesItsDailyLinesAlone) {
  writeFile("things", "0002 WEEK Choir, at 8\r\n0000 DALY Mail\r\nxx0315 1991 Aside\r\n");
  const PipedRun outcome = runBuiltProgram("tavrin", {"--sync", "calendar"});
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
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
  EXPECT_EQ(first.status, 1) << first.errors;
  EXPECT_TRUE(holds(first.output, "Not taken: junk.ics: ")) << first.output;
  const PipedRun second = runBuiltProgram("pelmark", {"--sync", "calendar"});
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_EQ(readFile("tolva"), "");
}

TEST_F(SyncCommand, WhatCannotRunEndsWithItsReasonAndStatusTwo) {
  writeFile("tolva", "0315 1991 Dentist\r\n");
  writeFile("not-a-folder", "");
  const PipedRun onAFile = runBuiltProgram("pelmark", {"--sync", "not-a-folder"});
  EXPECT_EQ(onAFile.status, 2);
  EXPECT_TRUE(holds(onAFile.errors, "pelmark: --sync not-a-folder: ")) << onAFile.errors;

  // A reminder file gone after a sync is refused, not taken as every reminder deleted.
  ASSERT_EQ(runBuiltProgram("pelmark", {"--sync", "calendar"}).status, 0);
  fs::remove("tolva");
  const PipedRun gone = runBuiltProgram("pelmark", {"--sync", "calendar"});
  EXPECT_EQ(gone.status, 1);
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
  ASSERT_EQ(syncRun({"--sync", "calendar"}).status, 0);
  writeFile("tolva", "");
  const PipedRun refused = syncRun({"--sync", "calendar"});
  EXPECT_EQ(refused.status, 2);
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
  EXPECT_EQ(forced.status, 0) << forced.errors;
  EXPECT_EQ(eventFiles("calendar"), 0u);
  EXPECT_EQ(syncRun({"--force-delete"}).status, 2);  // only a sync takes it
}

TEST_F(SyncCommand, AFileSizeLimitEndsTheSyncWithItsReasonAndLeavesNothingHalfDone) {
  writeFile("tolva", "0315 2027 Dentist\r\n");
  fs::create_directory("calendar");
  const PipedRun limited = syncRun({"--sync", "calendar"}, 200);  // bytes: less than an event file
  EXPECT_EQ(limited.status, 2) << limited.errors;
  EXPECT_TRUE(holds(limited.errors, "pelmark: --sync calendar: Disk full: calendar/")) << limited.errors;
  EXPECT_TRUE(holds(limited.errors, "(File too large)")) << limited.errors;
  // No temporary file and no state: the next sync finds the whole work again.
  EXPECT_EQ(dotFiles("calendar"), (std::vector<std::string>{".tolva.sync.lock"}));
  EXPECT_EQ(eventFiles("calendar"), 0u);
  EXPECT_EQ(readFile("tolva"), "0315 2027 Dentist\r\n");
  EXPECT_EQ(syncRun({"--sync", "calendar"}).status, 0);
  EXPECT_EQ(eventFiles("calendar"), 1u);
}

// The one event file of the folder whose text holds `part`.
fs::path eventHolding(const std::string& part) {
  for (const auto& entry : fs::directory_iterator("calendar")) {
    if (entry.path().extension() == ".ics" && holds(readFile(entry.path()), part)) return entry.path();
  }
  return {};
}

TEST_F(SyncCommand, AWeeklyLineWhoseEventGainsAnExceptionKeepsRecurring) {
  writeFile("tolva", "0002 WEEK Choir, at 8\r\n0315 2027 Dentist\r\n");
  ASSERT_EQ(syncRun({"--sync", "calendar"}).status, 0);
  // A phone deleted the occurrence of 17 March 2026, a Tuesday.
  const fs::path choir = eventHolding("Choir");
  ASSERT_FALSE(choir.empty());
  std::string text = readFile(choir);
  text.insert(text.find("END:VEVENT"), "EXDATE;VALUE=DATE:20260317\r\n");
  writeFile(choir, text);

  const PipedRun synced = syncRun({"--sync", "calendar"});
  EXPECT_EQ(synced.status, 0) << synced.errors;
  EXPECT_TRUE(
      holds(synced.output, "Kept: " + choir.filename().string() +
                               ": 0002 WEEK Choir, at 8 keeps recurring; the event now leaves out some of "
                               "its days, which the line cannot say\n"))
      << synced.output;
  EXPECT_EQ(readFile("tolva"), "0002 WEEK Choir, at 8\r\n0315 2027 Dentist\r\n");
  EXPECT_EQ(readFile(choir), text);
  // In step from then on; deleting the line deletes the event.
  EXPECT_TRUE(holds(syncRun({"--sync", "calendar"}).output, "0 lines added to and 0 removed from tolva"));
  writeFile("tolva", "0315 2027 Dentist\r\n");
  ASSERT_EQ(syncRun({"--sync", "calendar"}).status, 0);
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
  ASSERT_EQ(syncRun({"--sync", "calendar"}).status, 0);
  ASSERT_EQ(readFile("tolva"), "0001 WEEK Gym\r\n0003 WEEK Gym\r\n");
  writeFile("tolva", "0001 WEEK Gym\r\n");
  const PipedRun synced = syncRun({"--sync", "calendar"});
  EXPECT_EQ(synced.status, 0) << synced.errors;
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
  ASSERT_EQ(syncRun({"--sync", "calendar"}).status, 0);
  const std::string synced = readFile("tolva");
  ASSERT_TRUE(holds(synced, "0330 2026 Bins out\r\n0413 2026 Bins out\r\n")) << synced;

  std::string withoutOne = synced;
  withoutOne.erase(withoutOne.find("0330 2026 Bins out\r\n"), 20);
  writeFile("tolva", withoutOne);
  std::string elsewhere = bins;
  elsewhere.insert(elsewhere.find("RRULE:"), "EXDATE;VALUE=DATE:20260413\r\n");
  writeFile("calendar/bins.ics", elsewhere);

  const PipedRun merged = syncRun({"--sync", "calendar"});
  EXPECT_EQ(merged.status, 0) << merged.errors;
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
  ASSERT_EQ(syncRun({"--sync", "calendar"}).status, 0);
  // A phone gave the event a place and an alarm.
  const fs::path dentist = eventHolding("Dentist");
  ASSERT_FALSE(dentist.empty());
  std::string text = readFile(dentist);
  text.insert(text.find("END:VEVENT"),
              "LOCATION:Dr. Weiss\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\n");
  writeFile(dentist, text);
  ASSERT_EQ(syncRun({"--sync", "calendar"}).status, 0);
  // The line now shows the place.
  EXPECT_EQ(readFile("tolva"), "0401 2027 Rent\r\n0315 2027 Dentist @ Dr. Weiss\r\n");

  writeFile("tolva", "0401 2027 Rent\r\n0315 2027 Dentist at 4 @ Dr. Weiss\r\n");
  const PipedRun retyped = syncRun({"--sync", "calendar"});
  EXPECT_EQ(retyped.status, 0) << retyped.errors;
  EXPECT_TRUE(holds(retyped.output, "Changed in calendar: " + dentist.filename().string() +
                                        "  0315 2027 Dentist at 4 @ Dr. Weiss"))
      << retyped.output;
  std::string expected = text;
  expected.replace(expected.find("SUMMARY:Dentist"), 15, "SUMMARY:Dentist at 4");
  EXPECT_EQ(readFile(dentist), expected);
  EXPECT_EQ(eventFiles("calendar"), 2u);
}

TEST_F(SyncCommand, ASecondSyncWaitsForTheFirstToEnd) {
  writeFile("tolva", "0315 2027 Dentist\r\n");
  ASSERT_EQ(syncRun({"--sync", "calendar"}).status, 0);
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
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_TRUE(holds(outcome.output, "0401 2027 Added by the first sync")) << outcome.output;
  EXPECT_EQ(eventFiles("calendar"), 2u);
}

}  // namespace
}  // namespace pel::testing
