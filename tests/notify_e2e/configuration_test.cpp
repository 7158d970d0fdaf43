/*
 * Runs the built programs in a fresh temporary folder, each with its own configuration file and
 * variables, and checks what they print, how they end and which files appear. The tests cover
 * where the name of the reminder file comes from, how a bad line is refused, and how notification
 * settings combine with the command line. The configuration is found through XDG_CONFIG_HOME,
 * which the tests point at the folder writeConfiguration() fills.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

namespace fs = std::filesystem;

// Tests of the notification times pass their own clock reading as today; the others keep the fixed
// day, so that dated output can be compared word for word.
PipedRun runWith(const std::string& program, std::vector<std::string> arguments,
                 std::vector<std::string> environment, const std::string& today = kFixedToday) {
  PipedProgram run;
  run.program = programPath(program);
  run.arguments = std::move(arguments);
  run.environment = std::move(environment);
  run.today = today;
  return runPipedProgram(run);
}

void writeConfiguration(const fs::path& home, const std::string& text) {
  fs::create_directories(home / "config" / "pelmark");
  writeFile(home / "config" / "pelmark" / "config", text);
}

// The cases go down the order of precedence one source at a time: each drops the source that won
// before it, so the next one has to answer.
TEST(Configuration, TheCommandLineThenTheVariableThenTheConfigurationThenTheCurrentFolder) {
  TempDir dir;
  const std::string home = dir.path().string();
  writeConfiguration(dir.path(), "# mine\n\ntolva = ~/notes/tolva\n  things=/srv/things  \n");
  const std::string config = "XDG_CONFIG_HOME=" + home + "/config";
  struct Case {
    const char* program;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string expected;
  };
  // PELMARK_FILE set to nothing counts as not set, and the configuration answers. A configuration
  // folder that does not exist is no error either: the current folder's file is used.
  const std::vector<Case> cases = {
      {"pelmark",
       {"--where", "-f", "named"},
       {config, "PELMARK_FILE=variable"},
       "named\n(from the command line)\n"},
      {"pelmark",
       {"--where"},
       {config, "PELMARK_FILE=variable"},
       "variable\n(from the variable PELMARK_FILE)\n"},
      {"pelmark",
       {"--where"},
       {config, "PELMARK_FILE="},
       home + "/notes/tolva\n(from ~/config/pelmark/config, line 3)\n"},
      {"tavrin", {"--where"}, {config}, "/srv/things\n(from ~/config/pelmark/config, line 4)\n"},
      {"tavrin", {"--where"}, {config, "TAVRIN_FILE=mine"}, "mine\n(from the variable TAVRIN_FILE)\n"},
      {"pelmark", {"--where"}, {}, "tolva\n(from the current folder (nothing else names a file))\n"},
      {"tavrin",
       {"--where"},
       {"XDG_CONFIG_HOME=" + home + "/none"},
       "things\n(from the current folder (nothing else names a file))\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> environment = c.environment;
    // The "~" in the configured path is expanded with this HOME, and the same HOME shortens the
    // configuration's own path to "~" in the output.
    environment.push_back("HOME=" + home);
    const PipedRun run = runWith(c.program, c.arguments, environment);
    EXPECT_EQ(run.status, exit_status::kSucceeded) << c.expected << run.errors;
    EXPECT_EQ(run.output, c.expected);
  }
  // Every mode uses the configured file.
  fs::create_directories(dir.path() / "notes");
  writeFile(dir.path() / "notes" / "tolva", "0315 2026 From the configured file\r\n");
  const PipedRun agenda = runWith("pelmark", {"--agenda"}, {config, "HOME=" + home});
  EXPECT_EQ(agenda.output, "2026-03-15 Sun From the configured file\n") << agenda.errors;
}

TEST(Configuration, ALineThatMeansNothingIsReportedWithItsLineBeforeAnyFileIsTouched) {
  struct Case {
    std::string text;
    std::string problem;
  };
  // Each problem is expected with the line it stands on, counting comments and blank lines:
  // "notify-morning = 8am" follows two empty lines and is reported as config:3. The last case is
  // about tavrin's key, yet pelmark refuses it too.
  const Case cases[] = {
      {"tolva = a\ntovla = b\n", "config:2: unknown key 'tovla'"},
      {"# fine\njust words\n", "config:2: expected 'key = value', found 'just words'"},
      {"notify-before = 2000\n", "config:1: notify-before is 0 to 1440 minutes, not '2000'"},
      {"\n\nnotify-morning = 8am\n", "config:3: notify-morning is a time such as 08:00, or off, not '8am'"},
      {"things =\n", "config:1: 'things' has no value"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeConfiguration(dir.path(), c.text);
    // The empty argument list starts the screen, which would otherwise create tolva in the current
    // folder. Every mode has to stop with kNotRun before it gets that far.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"--agenda"}, {"--notify"}, {"--where"}}) {
      const PipedRun run =
          runWith("pelmark", arguments, {"XDG_CONFIG_HOME=" + dir.path().string() + "/config"});
      EXPECT_EQ(run.status, exit_status::kNotRun) << c.problem;
      EXPECT_TRUE(holds(run.errors, c.problem)) << run.errors;
      EXPECT_EQ(run.output, "");
      EXPECT_FALSE(fs::exists("tolva")) << "the screen created its file despite " << c.problem;
    }
  }
}

TEST(Configuration, TheNotificationSettingsComeFromItUnlessTheCommandLineSaysOtherwise) {
  TempDir dir;
  // Stands in for the notification command: it appends its first argument to told, so that file
  // lists, in order, whatever has been notified so far.
  writeFile("recorder", "#!/bin/sh\necho \"$1\" >> told\n");
  fs::permissions("recorder", fs::perms::owner_all);
  writeConfiguration(dir.path(), "notify-before = 30\nnotify-morning = off\nnotify-command = " +
                                     (dir.path() / "recorder").string() + "\n");
  writeFile("tolva", "0315 2026 15:00 Haircut\r\n0315 2026 Untimed\r\n0315 2026 16:00 Later\r\n");
  const std::string config = "XDG_CONFIG_HOME=" + dir.path().string() + "/config";
  EXPECT_EQ(runWith("pelmark", {"--notify"}, {config}, "2026-03-15 07:00:00").status,
            exit_status::kSucceeded);  // the first pass
  // 30 minutes before 15:00 is 14:30, so Haircut is due now. Untimed stays out because the
  // configuration turns the morning notification off.
  EXPECT_EQ(runWith("pelmark", {"--notify"}, {config}, "2026-03-15 14:30:00").status,
            exit_status::kSucceeded);
  EXPECT_EQ(readFile("told"), "15:00 Haircut\n");
  // With --before=5 the 16:00 reminder is due at 15:55, so nothing may be added at 15:50. The
  // configured 30 minutes would have told it already, from 15:30 on.
  EXPECT_EQ(runWith("pelmark", {"--notify", "--before=5"}, {config}, "2026-03-15 15:50:00").status,
            exit_status::kSucceeded);
  EXPECT_EQ(readFile("told"), "15:00 Haircut\n");
  // Now 15:55 is reached, and --morning=08:00 overrides the configured off, so Untimed is told as
  // well. Haircut is not told a second time.
  EXPECT_EQ(runWith("pelmark", {"--notify", "--before=5", "--morning=08:00"}, {config}, "2026-03-15 15:55:00")
                .status,
            0);
  EXPECT_EQ(readFile("told"), "15:00 Haircut\nUntimed\n16:00 Later\n");
}

}  // namespace
}  // namespace pel::testing
