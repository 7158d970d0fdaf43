#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/built_program.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

constexpr const char* kSeedFile = "0101 YEAR Happy New Year!!!\r\n";

TEST(PelmarkProgram, QuitOnAFirstRunCreatesTheFileAndSignsOff) {
  TempDir dir;
  const PipedRun outcome = runBuiltProgram("pelmark", {"11/5/1990"}, "Q\r");
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_EQ(readFile("tolva"), kSeedFile);
  EXPECT_TRUE(holds(outcome.output, "           pelmark 1.0.0 - calendar and reminders for the text console"))
      << outcome.output;
  EXPECT_TRUE(holds(outcome.output, "ENTER to end")) << outcome.output;
  EXPECT_EQ(outcome.errors, "");
}

TEST(PelmarkProgram, StepsAndReportsFromPipedKeysAndEndsWithTheInput) {
  TempDir dir;
  writeFile("tolva", "1205 1990 Party\r\n");
  const PipedRun outcome = runBuiltProgram("pelmark", {"11-5-90"}, "6F");
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  for (const char* line :
       {"  November, 1990             December, 1990              January, 1991",
        "Today, Quit, Newdate, Arrows, Add or Purge", "day calculated for  5 - Dec - 1990"}) {
    EXPECT_TRUE(holds(outcome.output, line)) << line << "\n" << outcome.output;
  }
  // F cleared the message area, the listing with it.
  EXPECT_FALSE(holds(outcome.output, "Party")) << outcome.output;
  EXPECT_EQ(readFile("tolva"), "1205 1990 Party\r\n");
}

TEST(PelmarkProgram, AddsAReminderThroughTheDialog) {
  TempDir dir;
  writeFile("tolva", "");
  const PipedRun outcome = runBuiltProgram("pelmark", {"NOV 5, 1990"}, "AY\rdec\r25\rChristmas\r\rQ\r");
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_EQ(readFile("tolva"), "1225 YEAR Christmas\r\n");
}

TEST(PelmarkProgram, ACommandLineThatIsNotADateIsRefusedBeforeStarting) {
  TempDir dir;
  const PipedRun outcome = runBuiltProgram("pelmark", {"13/45/1990"}, "Q\r");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.errors,
            "pelmark: \"13/45/1990\" is not a date; use m/d/yyyy, m-d-yy, m/d, \"NOV 5, 1990\", \"5 NOV "
            "1990\" or 1990-11-05, from 1/1/1753 to 12/31/2078, or today, tomorrow, yesterday, +N or -N days, "
            "or a weekday (friday, fri)\n");
  EXPECT_EQ(outcome.output, "");
  EXPECT_FALSE(std::filesystem::exists("tolva"));
}

TEST(PelmarkProgram, AReminderFileThatCannotBeCreatedEndsWithTheReason) {
  TempDir dir;
  std::filesystem::create_symlink("no/such/folder/tolva", "tolva");
  const PipedRun outcome = runBuiltProgram("pelmark", {"11/5/1990"}, "Q\r");
  EXPECT_NE(outcome.status, 0);
  EXPECT_EQ(outcome.errors, "pelmark: tolva: cannot create the reminder file: No such file or directory\n");
  EXPECT_TRUE(std::filesystem::is_symlink("tolva"));
}

}  // namespace
}  // namespace pel::testing
