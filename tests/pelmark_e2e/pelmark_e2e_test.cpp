/*
 * Runs the built pelmark and tavrin programs on piped keys and compares exit status, output,
 * errors and the files left behind with what is expected. Each test makes its TempDir before it
 * touches a file, because tolva, things and the link targets are relative paths. A refusal is
 * judged twice: by its exact message and by what must not have appeared on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/errors/exit_status.h"
#include "tests/support/built_program.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

constexpr const char* kSeedFile = "0101 YEAR Happy New Year!!!\r\n";

TEST(PelmarkProgram, QuitOnAFirstRunCreatesTheFileAndSignsOff) {
  TempDir dir;
  // No tolva exists yet, so the record read back below can only have been written by the program.
  const PipedRun outcome = runBuiltProgram("pelmark", {"11/5/1990"}, "Q\r");
  EXPECT_EQ(outcome.status, exit_status::kSucceeded) << outcome.errors;
  EXPECT_EQ(readFile("tolva"), kSeedFile);
  EXPECT_TRUE(holds(outcome.output, "           pelmark 1.0.0 - calendar and reminders for the text console"))
      << outcome.output;
  EXPECT_TRUE(holds(outcome.output, "ENTER to end")) << outcome.output;
  EXPECT_EQ(outcome.errors, "");
}

TEST(PelmarkProgram, StepsAndReportsFromPipedKeysAndEndsWithTheInput) {
  TempDir dir;
  writeFile("tolva", "1205 1990 Party\r\n");
  // The 6 moves from 5 November to 5 December, which puts December in the middle of the three
  // months, and F reports that date. No Q follows, so the end of the input must itself end the run
  // with success.
  const PipedRun outcome = runBuiltProgram("pelmark", {"11-5-90"}, "6F");
  EXPECT_EQ(outcome.status, exit_status::kSucceeded) << outcome.errors;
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
  // The file is present but empty, so no New Year record is seeded and the result must be the new
  // record alone. In the dialog Y gives YEAR, and dec with 25 gives the key 1225.
  writeFile("tolva", "");
  const PipedRun outcome = runBuiltProgram("pelmark", {"NOV 5, 1990"}, "AY\rdec\r25\rChristmas\r\rQ\r");
  EXPECT_EQ(outcome.status, exit_status::kSucceeded) << outcome.errors;
  EXPECT_EQ(readFile("tolva"), "1225 YEAR Christmas\r\n");
}

TEST(PelmarkProgram, ACommandLineThatIsNotADateIsRefusedBeforeStarting) {
  TempDir dir;
  const PipedRun outcome = runBuiltProgram("pelmark", {"13/45/1990"}, "Q\r");
  EXPECT_EQ(outcome.status, exit_status::kNotRun);
  EXPECT_EQ(outcome.errors,
            "pelmark: \"13/45/1990\" is not a date; use m/d/yyyy, m-d-yy, m/d, \"NOV 5, 1990\", \"5 NOV "
            "1990\" or 1990-11-05, from 1/1/1753 to 12/31/2078, or today, tomorrow, yesterday, +N or -N days, "
            "or a weekday (friday, fri)\n");
  EXPECT_EQ(outcome.output, "");
  // A first run creates tolva, so its absence shows that the date was judged before any file was
  // made.
  EXPECT_FALSE(std::filesystem::exists("tolva"));
}

// A reminder file that is a link leading nowhere is neither created nor locked through the
// link: every mode of both programs refuses it before anything is made, saying what it is.
TEST(PelmarkProgram, ADanglingLinkAsTheReminderFileIsRefusedByEveryMode) {
  struct Case {
    const char* program;
    const char* file;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"pelmark", "tolva", {"11/5/1990"}},
      {"pelmark", "tolva", {"--agenda"}},
      {"pelmark", "tolva", {"--import-ics", "-"}},
      {"pelmark", "tolva", {"--sync", "folder"}},
      {"tavrin", "things", {}},
      {"tavrin", "things", {"--export-ics", "out.ics"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + (c.arguments.empty() ? "" : c.arguments[0]));
    // A new directory for each case keeps what one mode leaves from affecting the checks on the
    // next.
    TempDir dir;
    std::filesystem::create_directory("store");
    std::filesystem::create_directory("folder");
    // The folder store exists but the file in it does not, so opening through the link for writing
    // could create the target; the check that store is still empty would catch that.
    std::filesystem::create_symlink(std::string("store/") + c.file, c.file);
    const PipedRun outcome = runBuiltProgram(c.program, c.arguments, "Q\rE");
    EXPECT_EQ(outcome.status, exit_status::kFailed);
    EXPECT_EQ(outcome.errors,
              std::string(c.program) + ": Path/File access error: " + c.file +
                  " is a symbolic link to store/" + c.file +
                  ", which does not exist; nothing is created through a link (No such file or "
                  "directory)\n");
    EXPECT_TRUE(std::filesystem::is_symlink(c.file));
    EXPECT_TRUE(std::filesystem::is_empty("store"));
    EXPECT_TRUE(std::filesystem::is_empty("folder"));
    EXPECT_FALSE(std::filesystem::exists("out.ics"));
  }
}

}  // namespace
}  // namespace pel::testing
