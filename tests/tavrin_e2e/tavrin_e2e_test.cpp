#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/support/built_program.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

constexpr const char* kMenu = "Scan or End or Type things or Add or Date or Purge";

// On the real clock: whatever the day, an empty file gives a summary and the menu.
TEST(TavrinProgram, WithoutInputShowsTodaysAgendaAndEnds) {
  TempDir dir;
  writeFile("things", "");
  const PipedRun outcome = runBuiltProgram("tavrin", {}, "", kRealClock);
  EXPECT_EQ(outcome.status, exit_status::kSucceeded) << outcome.errors;
  EXPECT_TRUE(holds(outcome.output, "This is day #")) << outcome.output;
  EXPECT_TRUE(holds(outcome.output, "Today is ")) << outcome.output;
  EXPECT_TRUE(holds(outcome.output, kMenu)) << outcome.output;
  EXPECT_EQ(outcome.errors, "");
}

TEST(TavrinProgram, ShowsTheCommandLineDateWithItsReminders) {
  TempDir dir;
  writeFile("things",
            "0315 1991 Dentist at 3\r\n0316 1991 Pay rent\r\n0317 1991 Lunch\r\n0015 MONT Water plants\r\n"
            "0315 YEAR Birthday\r\n0005 WEEK Choir\r\n0000 DALY Vitamins\r\n");
  const PipedRun outcome = runBuiltProgram("tavrin", {"march", "15,", "1991"}, "E");
  EXPECT_EQ(outcome.status, exit_status::kSucceeded) << outcome.errors;
  for (const char* line :
       {"           March, 1991", "This is day # 74", "Today is FRIDAY", " Dentist at 3",
        "Tomorrow  Pay rent", "Coming up 0317 Lunch", " Water plants", " Birthday", " Choir"}) {
    EXPECT_TRUE(holds(outcome.output, line)) << line << "\n" << outcome.output;
  }
  EXPECT_FALSE(holds(outcome.output, "Vitamins")) << outcome.output;
  EXPECT_TRUE(holds(outcome.output, kMenu)) << outcome.output;
}

TEST(TavrinProgram, StepsAndAddsFromPipedKeys) {
  TempDir dir;
  writeFile("things", "0316 1991 Pay rent\r\n");
  const PipedRun outcome = runBuiltProgram("tavrin", {"15", "MARCH", "1991"}, "sAPicnic\r\rE");
  EXPECT_EQ(outcome.status, exit_status::kSucceeded) << outcome.errors;
  EXPECT_EQ(readFile("things"), "0316 1991 Pay rent\r\n0316 1991 Picnic\r\n");
  EXPECT_TRUE(holds(outcome.output, "This is day # 75")) << outcome.output;
  EXPECT_TRUE(holds(outcome.output, " Picnic")) << outcome.output;
}

// T lists the file whatever its name: one that reads as an option of the listing command, or
// as its standard input, or that the shell would split, is still the file.
TEST(TavrinProgram, TypeListsAFileWhoseNameLooksLikeAnOption) {
  for (const char* name : {"-n", "--version", "-", "-- x", "it's $HOME"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    writeFile(name, "0315 2026 Dentist\r\n0000 WEEK Choir\r\n");
    const PipedRun outcome = runBuiltProgram("tavrin", {"-f", name}, "TE");
    EXPECT_EQ(outcome.status, exit_status::kSucceeded) << outcome.errors;
    const std::string listed = "0315 2026 Dentist\n0000 WEEK Choir\n" + std::string(kMenu);
    EXPECT_TRUE(holds(outcome.output, listed)) << outcome.output;
    EXPECT_FALSE(holds(outcome.output, "coreutils")) << outcome.output;
  }
}

// A date written the ISO way on the command line is that day or is refused with status 2, on
// the screen and in the agenda alike; never another day (a year before 1900 is no year to the
// screen's date text reading). Other texts keep the screen's own reading.
TEST(TavrinProgram, AnIsoDateIsThatDayOrRefused) {
  struct Case {
    const char* text;
    const char* agendaLine;  // nullptr: refused
    const char* screenDay;   // the summary's day line; nullptr: refused
    const char* weekday;
  };
  const std::vector<Case> cases = {
      {"1900-01-01", "1900-01-01 Mon a\n", "This is day # 1", "Today is MONDAY"},
      {"2027-01-05", "2027-01-05 Tue a\n", "This is day # 5", "Today is TUESDAY"},
      {" 2027-01-05 ", "2027-01-05 Tue a\n", "This is day # 5", "Today is TUESDAY"},
      {"1800-01-01", nullptr, nullptr, nullptr},
      {"1899-12-31", nullptr, nullptr, nullptr},
      {"9999-12-31", "9999-12-31 Fri a\n", "This is day # 365", "Today is FRIDAY"},
      {"2027-01-05x", nullptr, nullptr, nullptr},
      {"1752-12-31", nullptr, nullptr, nullptr},
      {"0099-12-31", nullptr, nullptr, nullptr},
      {"2027-02-29", nullptr, nullptr, nullptr},
      {"2027-13-01", nullptr, nullptr, nullptr},
  };
  TempDir dir;
  writeFile("things", "0000 WEEK a\r\n0001 WEEK a\r\n0002 WEEK a\r\n0003 WEEK a\r\n0004 WEEK a\r\n"
                      "0005 WEEK a\r\n0006 WEEK a\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const PipedRun agenda = runBuiltProgram("tavrin", {"--agenda", c.text});
    if (c.agendaLine != nullptr) {
      EXPECT_EQ(agenda.status, exit_status::kSucceeded) << agenda.errors;
      EXPECT_EQ(agenda.output, c.agendaLine);
    } else {
      EXPECT_EQ(agenda.status, exit_status::kNotRun);
      EXPECT_EQ(agenda.output, "");
      EXPECT_TRUE(holds(agenda.errors, "tavrin: \"" + std::string(c.text) + "\"")) << agenda.errors;
    }
    const PipedRun screen = runBuiltProgram("tavrin", {c.text}, "E");
    if (c.screenDay != nullptr) {
      EXPECT_EQ(screen.status, exit_status::kSucceeded) << screen.errors;
      EXPECT_TRUE(holds(screen.output, c.screenDay)) << screen.output;
      EXPECT_TRUE(holds(screen.output, c.weekday)) << screen.output;
    } else {
      EXPECT_EQ(screen.status, exit_status::kNotRun);
      EXPECT_FALSE(holds(screen.output, "This is day #")) << screen.output;
      EXPECT_TRUE(holds(screen.errors, "tavrin: \"" + std::string(c.text) + "\"")) << screen.errors;
    }
  }
  // Texts not written the ISO way keep the screen's reading: 1850 is no year, but the 50th
  // and then the 18th (of 15 March 2026's month).
  const PipedRun words = runBuiltProgram("tavrin", {"1850"}, "E");
  EXPECT_EQ(words.status, exit_status::kSucceeded);
  EXPECT_TRUE(holds(words.output, "This is day # 77")) << words.output;
}

// Days asked for past 31 December 9999: those before it are listed, and the stop is said
// with a status that is not 0.
TEST(TavrinProgram, AnAgendaRunningPastTheLastDaySaysWhereItStopped) {
  TempDir dir;
  writeFile("things", "0004 WEEK thu\r\n0005 WEEK fri\r\n");
  for (const bool json : {false, true}) {
    std::vector<std::string> arguments{"--agenda=5", "9999-12-30"};
    if (json) arguments.push_back("--json");
    const PipedRun outcome = runBuiltProgram("tavrin", arguments);
    EXPECT_EQ(outcome.status, exit_status::kFailed);
    EXPECT_TRUE(holds(outcome.output, "9999-12-31")) << outcome.output;
    EXPECT_EQ(outcome.errors,
              "tavrin: the agenda stops at 9999-12-31, the last day it can list; 2 of the 5 days asked for were "
              "listed\n");
  }
}

TEST(TavrinProgram, AMissingReminderFileEndsWithItsMessage) {
  TempDir dir;
  const PipedRun outcome = runBuiltProgram("tavrin", {}, "S");
  EXPECT_EQ(outcome.status, exit_status::kFailed);
  EXPECT_EQ(outcome.errors, "tavrin: File not found: things\ntavrin: create it with `: > things`\n");
  EXPECT_TRUE(holds(outcome.output, "This is day #")) << outcome.output;
  EXPECT_FALSE(holds(outcome.output, kMenu)) << outcome.output;
  EXPECT_FALSE(std::filesystem::exists("things"));
}

}  // namespace
}  // namespace pel::testing
