/*
 * Checks how the calendar tool treats its reminder file on disk: creating it when missing, adding
 * to it, purging it, and reporting failures. Each test enters a temporary directory, sets up the
 * file, plays keys through a scripted run and then compares the file's exact bytes and the rows
 * left on the screen. Row 13, the legend, serves as the sign that the main screen is in place, and
 * row 16 is where a failure is reported.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "core/errors/runtime_error.h"
#include "tests/pelmark/pelmark_run.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

namespace fs = std::filesystem;

// Due on 1 January only, so a run on 5 November creates this line without listing it.
constexpr const char* kSeedFile = "0101 YEAR Happy New Year!!!\r\n";

TEST(ReminderFile, AMissingFileIsCreatedWithTheSeedLine) {
  TempDir dir;
  const PelmarkRun run = runPelmarkWith("");
  EXPECT_EQ(reminderFile(), kSeedFile);
  EXPECT_EQ(rowsText(run.screen, 16, 18), "\n\n\n");
  EXPECT_EQ(run.screen.rowText(13), "Today, Quit, Newdate, Arrows, Add or Purge");

  // Removed again so that the second run also has to create it; started on 1 January, that run
  // must list the new line on its very first screen.
  fs::remove("tolva");
  const PelmarkRun newYear = runPelmarkWith("", environmentOn("11-05-1990", "1/1/1991"));
  EXPECT_EQ(reminderFile(), kSeedFile);
  EXPECT_EQ(rowsText(newYear.screen, 17, 18), " Happy New Year!!!\n\n");
}

TEST(ReminderFile, AnExistingEmptyFileIsNotTouched) {
  TempDir dir;
  writeReminderFile({});
  // Moving a month ahead and back to today redraws the screen, so the empty file is met more than
  // once. Empty must not be taken for missing, or the seed line would appear.
  runPelmarkWith("6T");
  EXPECT_EQ(reminderFile(), "");
}

TEST(ReminderFile, AFileRemovedWhileRunningIsCreatedAgainOnlyWhenMissing) {
  TempDir dir;
  writeReminderFile({"0000 DALY Pills"});
  // Removed while the first screen waits; the purge finds it missing.
  const PelmarkRun run = runPelmarkActing("P\r\r", [](int key) {
    // Key 1 is the P itself: the file goes after the first screen was drawn and before the purge
    // starts.
    if (key == 1) fs::remove("tolva");
  });
  EXPECT_EQ(reminderFile(), kSeedFile);
  // The purge found no file to copy, so no backup may appear beside the newly created one.
  EXPECT_FALSE(fs::exists("tolva.bak"));
  EXPECT_EQ(run.screen.rowText(13), "Today, Quit, Newdate, Arrows, Add or Purge");
  EXPECT_EQ(run.screen.rowText(17), "");
}

TEST(ReminderFile, ADirectoryInItsPlaceIsReportedWhileTheKeysGoOnWorking) {
  TempDir dir;
  fs::create_directory("tolva");
  const PelmarkRun run = runPelmarkWith("6Q\r");
  EXPECT_TRUE(run.quit);
  EXPECT_EQ(run.waits, 3);  // one wait per key: no redraw loop in between
  EXPECT_TRUE(fs::is_directory("tolva"));
  EXPECT_TRUE(fs::is_empty("tolva"));

  const PelmarkRun shown = runPelmarkWith("6");
  EXPECT_EQ(shown.screen.rowText(2).substr(29, 14), "December, 1990");
  EXPECT_NE(shown.screen.rowText(16).find("tolva"), std::string::npos) << shown.screen.rowText(16);
  EXPECT_NE(shown.screen.rowText(16).find("Is a directory"), std::string::npos);
  // The notice has its own colour, 14 on 0, unlike the 15/0 and 7/0 of listed reminders.
  EXPECT_EQ(coloursAt(shown.screen, 16, 1), "14/0");
  EXPECT_EQ(shown.screen.rowText(13), "Today, Quit, Newdate, Arrows, Add or Purge");
}

TEST(ReminderFile, AFileThatCannotBeCreatedEndsTheRunWithTheReason) {
  TempDir dir;
  // A working directory that has been removed makes creation fail even for a user with full
  // rights, which file permissions would not.
  fs::create_directory("gone");
  fs::current_path("gone");
  fs::remove(dir.path() / "gone");
  // Handlers are tried in order, so RuntimeError has to come first; after the general one it might
  // never be reached. This failure must not arrive as the kind the program recovers from.
  try {
    runPelmarkWith("");
    ADD_FAILURE() << "the run went on without its reminder file";
  } catch (const RuntimeError& error) {
    ADD_FAILURE() << "left as a recoverable error: " << error.what();
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "tolva: cannot create the reminder file: No such file or directory");
  }
  // The working directory belongs to the whole process, so it is put back to one that still exists
  // for whatever runs next.
  fs::current_path(dir.path());
}

TEST(ReminderFile, AddWritesTheLineAndListsItAtTheNextRedraw) {
  TempDir dir;
  writeReminderFile({});
  const PelmarkRun added = runPelmarkWith("ADentist 3pm\r\r");
  EXPECT_EQ(reminderFile(), "1105 1990 Dentist 3pm\r\n");
  // No redraw after the dialog: the message area is empty, the grids and legend stay.
  EXPECT_EQ(rowsText(added.screen, 16, 25), std::string(10, '\n'));
  EXPECT_EQ(added.screen.rowText(13), "Today, Quit, Newdate, Arrows, Add or Purge");

  const PelmarkRun listed = runPelmarkWith("T");
  EXPECT_EQ(listed.screen.rowText(17), " Dentist 3pm");
  EXPECT_EQ(coloursAt(listed.screen, 17, 2), "15/0");

  // D alone before Enter chooses a daily line with the key 0000, whereas the longer answer above
  // became the text of a line dated today. The new line goes after the existing one.
  runPelmarkWith("AD\rTake pills\r\r");
  EXPECT_EQ(reminderFile(), "1105 1990 Dentist 3pm\r\n0000 DALY Take pills\r\n");
}

TEST(ReminderFile, AFailedAddIsShownWithTheLineThatWasNotAdded) {
  TempDir dir;
  writeReminderFile({"0000 DALY Pills"});
  const std::string before = reminderFile();
  PelmarkRun run;
  {
    // The limit equals the present size, so the file may stay as it is but cannot grow by a single
    // byte.
    const FileSizeLimit full(before.size());
    run = runPelmarkWith("ADentist\r\r");
  }
  EXPECT_EQ(reminderFile(), before);
  // The screen is drawn anew and the reason follows on row 16.
  EXPECT_EQ(run.screen.rowText(13), "Today, Quit, Newdate, Arrows, Add or Purge");
  // The two rows are joined because the reason and the rejected line together may run past one
  // row.
  const std::string notice = run.screen.rowText(16) + run.screen.rowText(17);
  EXPECT_NE(notice.find("Disk full"), std::string::npos) << notice;
  EXPECT_NE(notice.find("1105 1990 Dentist"), std::string::npos) << notice;
}

TEST(ReminderFile, PurgeDeletesWhatTheUserAnswersYesTo) {
  TempDir dir;
  // Only month and day are compared: 1225 1989 stays although its year is past, because 1225 comes
  // after 1105. The zz line goes without a question of its own.
  writeReminderFile({"0301 1990 Old", "1225 1989 Later", "0000 WEEK Church", "zz0000 DALY Gone"});
  // Today 5 November: only 1 March is before today's month and day.
  const PelmarkRun run = runPelmarkWith("P\r\rY\r");
  EXPECT_EQ(reminderFile(), "1225 1989 Later\r\n0000 WEEK Church\r\n");
  // The backup holds the file as it stood before the purge, the zz line included.
  EXPECT_EQ(readFile("tolva.bak"),
            "0301 1990 Old\r\n1225 1989 Later\r\n0000 WEEK Church\r\nzz0000 DALY Gone\r\n");
  // Back on the main screen.
  EXPECT_EQ(run.screen.rowText(13), "Today, Quit, Newdate, Arrows, Add or Purge");
}

TEST(ReminderFile, PurgeJudgesByTheClockAsItReadsWhenThePurgeRuns) {
  TempDir dir;
  writeReminderFile({"1105 1990 Yesterday's", "1106 1990 Today's"});
  // Started on 5 November, still open on 6 November: the 5th is now in the past.
  Environment environment = environmentOn("11-05-1990");
  // The purge must ask this clock rather than reuse the start date. With today at 1106, 1105 is
  // earlier and is offered, while 1106 itself is not earlier and stays.
  environment.clock = [] { return std::string("11-06-1990"); };
  runPelmarkWith("P\r\rY\r", environment);
  EXPECT_EQ(reminderFile(), "1106 1990 Today's\r\n");
}

TEST(ReminderFile, AFailedRewriteLeavesTheFileAndSaysWhy) {
  TempDir dir;
  writeReminderFile({"0301 1990 Old", "1225 1989 Later"});
  const std::string before = reminderFile();
  PelmarkRun run;
  {
    // The file is 32 bytes long, so a limit of 8 stops the backup partway, and no partial
    // tolva.bak may remain.
    const FileSizeLimit full(8);
    // The backup fails first and is told; Enter goes on to the walk.
    run = runPelmarkWith("P\r\r\r\r");
  }
  EXPECT_EQ(reminderFile(), before);
  EXPECT_FALSE(std::filesystem::exists("tolva.bak"));
  EXPECT_EQ(run.screen.rowText(13), "Today, Quit, Newdate, Arrows, Add or Purge");
  EXPECT_NE(run.screen.rowText(16).find("Disk full"), std::string::npos) << run.screen.rowText(16);
}

}  // namespace
}  // namespace pel::testing
