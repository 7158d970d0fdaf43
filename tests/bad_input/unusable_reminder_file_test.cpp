/*
 * Runs pelmark and tavrin against a reminder file that is absent, or is a pipe, a device or a
 * folder, and checks the complaint and the status. The two table-driven tests lay out a fresh
 * folder, take a snapshot with namesHere(), run the program once and compare a second snapshot
 * with the first. Whatever a test makes itself must therefore be in place before the first
 * snapshot. The last test looks only at how the suggested shell command quotes an awkward name.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

// A reminder file that does not exist is one fault with one answer in every mode but
// pelmark's screen (which makes the file, as it always has): the same two lines, status 1,
// and nothing made - no file, no lock, no folder. One that is no regular file is refused alike.
namespace pel::testing {
namespace {

namespace fs = std::filesystem;

std::set<std::string> namesHere() {
  // Only names are collected and no entry is opened for reading, so a planted pipe or device
  // cannot block the walk. The set sorts them, so two snapshots compare equal whatever order the
  // folder is read in.
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(".")) names.insert(entry.path().string());
  return names;
}

TEST(MissingReminderFile, EveryModeAnswersAlikeAndMakesNothing) {
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    bool screen = false;  // the screen draws its header before it stops
  };
  const Case cases[] = {
      {"pelmark", {"--agenda"}},
      {"tavrin", {"--agenda=3", "--json"}},
      {"pelmark", {"--export-ics"}},
      {"tavrin", {"--export-ics", "out.ics"}},
      {"pelmark", {"--import-ics", "in.ics"}},
      {"tavrin", {"--import-ics", "-"}},
      {"pelmark", {"--sync", "calendar"}},
      {"tavrin", {"--sync", "calendar"}},
      {"tavrin", {}, true},
  };
  // The empty name stands for a run without -f, on the program's default file; the other is passed
  // with -f.
  for (const std::string& file : {std::string(), std::string("folder/mine")}) {
    for (const Case& c : cases) {
      const std::string shown = file.empty() ? (c.program == "pelmark" ? "tolva" : "things") : file;
      SCOPED_TRACE(c.program + " " + (c.arguments.empty() ? "" : c.arguments.front()) + " " + shown);
      TempDir dir;
      // With the folder in place, only the file itself is missing from folder/mine, and a lock
      // left beside it would show in the recursive snapshot.
      fs::create_directory("folder");
      // The import's input must exist, or the run could fail over in.ics instead of the reminder
      // file. The same calendar is given as keys below, for the import that reads "-".
      writeFile("in.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
      const std::set<std::string> before = namesHere();
      PipedProgram run;
      run.program = programPath(c.program);
      if (!file.empty()) run.arguments = {"-f", file};
      run.arguments.insert(run.arguments.end(), c.arguments.begin(), c.arguments.end());
      run.keys = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
      const PipedRun outcome = runPipedProgram(run);
      EXPECT_EQ(outcome.status, exit_status::kFailed);
      // For tavrin without -f this is "tavrin: File not found: things", then "tavrin: create it
      // with `: > things`".
      EXPECT_EQ(outcome.errors, c.program + ": File not found: " + shown + "\n" + c.program +
                                    ": create it with `: > " + shown + "`\n");
      if (!c.screen) {
        EXPECT_EQ(outcome.output, "");
      }
      EXPECT_EQ(namesHere(), before);
    }
  }
}

// Only a regular file is read: a pipe would block the exchange and a device never end.
TEST(UnusableReminderFile, AnythingButARegularFileIsRefusedAtOnceByEveryExchange) {
  const std::vector<std::string> modes[] = {
      {"--agenda"},           {"--export-ics"}, {"--export-ics", "out.ics"}, {"--import-ics", "in.ics"},
      {"--sync", "calendar"},
  };
  const std::pair<std::string, std::function<void()>> oddFiles[] = {
      {"a named pipe", [] { ASSERT_EQ(::mkfifo("odd", 0600), 0); }},
      {"a link to /dev/zero", [] { fs::create_symlink("/dev/zero", "odd"); }},
      {"a folder", [] { fs::create_directory("odd"); }},
  };
  for (const auto& [label, plant] : oddFiles) {
    for (const std::vector<std::string>& mode : modes) {
      SCOPED_TRACE(label + " " + mode.front());
      TempDir dir;
      plant();
      writeFile("in.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
      const std::set<std::string> before = namesHere();
      PipedProgram run;
      run.program = programPath("pelmark");
      run.arguments = {"-f", "odd"};
      run.arguments.insert(run.arguments.end(), mode.begin(), mode.end());
      // Bounds the wait, so that a program blocked on the pipe or reading the device without end
      // is reported as hung.
      run.patience = std::chrono::milliseconds(20000);
      const PipedRun outcome = runPipedProgram(run);
      EXPECT_FALSE(outcome.hung);
      EXPECT_EQ(outcome.status, exit_status::kFailed);
      EXPECT_EQ(outcome.errors, "pelmark: the reminder file odd is not a regular file\n");
      EXPECT_EQ(namesHere(), before);
    }
  }
}

TEST(MissingReminderFile, TheAdviceQuotesANameTheShellWouldSplit) {
  TempDir dir;
  PipedProgram run;
  run.program = programPath("tavrin");
  // The blank forces quotes, and the apostrophe cannot stand inside single quotes: the expected
  // text closes them, adds \' and opens them again before the last s.
  run.arguments = {"-f", "my things's", "--agenda"};
  const PipedRun outcome = runPipedProgram(run);
  EXPECT_EQ(outcome.status, exit_status::kFailed);
  EXPECT_TRUE(holds(outcome.errors, "create it with `: > 'my things'\\''s'`")) << outcome.errors;
}

}  // namespace
}  // namespace pel::testing
