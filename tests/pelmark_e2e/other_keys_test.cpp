#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_lines.h"

// Keys that no command takes, as a terminal sends them into the piped mode: each one still
// empties the message area, as every key does, and none of them steps the month.
namespace pel::testing {
namespace {

TEST(OtherKeys, EmptyTheMessageAreaAndStepNoMonth) {
  const std::pair<std::string, std::string> keys[] = {
      {"F11", "\x1b[23~"},          {"F12", "\x1b[24~"},         {"Shift-F1", "\x1b[1;2P"},
      {"Shift-F5", "\x1b[15;2~"},   {"Ctrl-F1", "\x1b[1;5P"},    {"Shift-Tab", "\x1b[Z"},
      {"Ctrl-Left", "\x1b[1;5D"},   {"Ctrl-Right", "\x1b[1;5C"}, {"Ctrl-Up", "\x1b[1;5A"},
      {"Shift-Right", "\x1b[1;2C"}, {"Alt-Left", "\x1b[1;3D"},   {"Alt-Right", "\x1b[1;3C"},
      {"Alt-Up", "\x1b[1;3A"},
  };
  TempDir dir;
  writeFile("tolva", "0315 2026 Dentist at 3\r\n");
  PipedProgram run;
  run.program = programPath("pelmark");
  run.keys = "F";
  const PipedRun shown = runPipedProgram(run);
  ASSERT_EQ(linesOf(shown.output).at(15), "day calculated for  15 - Mar - 2026");
  for (const auto& [name, bytes] : keys) {
    SCOPED_TRACE(name);
    run.keys = "F" + bytes;
    const PipedRun outcome = runPipedProgram(run);
    EXPECT_EQ(outcome.status, exit_status::kSucceeded) << outcome.errors;
    const std::vector<std::string> rows = linesOf(outcome.output);
    ASSERT_GE(rows.size(), 2u) << outcome.output;
    EXPECT_EQ(rows[1], linesOf(shown.output)[1]) << "the month stays";
    EXPECT_TRUE(rows.size() < 16 || rows[15].empty()) << outcome.output;
  }
}

// A refusal that needs two rows goes below the listed reminders, not over the first of them.
TEST(Notices, ATwoRowNoticeLeavesTheListedRemindersVisible) {
  TempDir dir;
  writeFile("tolva", "0315 2026 First reminder\r\n0315 2026 Second\r\n");
  std::filesystem::create_hard_link("tolva", "other name");
  PipedProgram run;
  run.program = programPath("pelmark");
  run.keys = "P\r\r";
  const PipedRun outcome = runPipedProgram(run);
  EXPECT_EQ(outcome.status, exit_status::kSucceeded) << outcome.errors;
  const std::vector<std::string> rows = linesOf(outcome.output);
  ASSERT_GE(rows.size(), 20u) << outcome.output;
  EXPECT_EQ(rows[16], " First reminder");
  EXPECT_EQ(rows[17], " Second");
  EXPECT_EQ(rows[18].substr(0, 40), "Permission denied: cannot replace tolva:");
  EXPECT_FALSE(rows[19].empty());
  EXPECT_EQ(readFile("tolva"), "0315 2026 First reminder\r\n0315 2026 Second\r\n");
}

}  // namespace
}  // namespace pel::testing
