#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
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
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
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
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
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
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    const std::string listed = "0315 2026 Dentist\n0000 WEEK Choir\n" + std::string(kMenu);
    EXPECT_TRUE(holds(outcome.output, listed)) << outcome.output;
    EXPECT_FALSE(holds(outcome.output, "coreutils")) << outcome.output;
  }
}

TEST(TavrinProgram, AMissingReminderFileEndsWithItsMessage) {
  TempDir dir;
  const PipedRun outcome = runBuiltProgram("tavrin", {}, "S");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.errors, "tavrin: File not found: things\ntavrin: create it with `: > things`\n");
  EXPECT_TRUE(holds(outcome.output, "This is day #")) << outcome.output;
  EXPECT_FALSE(holds(outcome.output, kMenu)) << outcome.output;
  EXPECT_FALSE(std::filesystem::exists("things"));
}

}  // namespace
}  // namespace pel::testing
