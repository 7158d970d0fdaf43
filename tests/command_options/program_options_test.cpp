/*
 * Starts the built programs as real processes and checks their exit status, output and error text,
 * along with the files they leave behind. Most runs go through run(), which returns all three in a
 * PipedRun; the test of failing writes uses a shell instead, because it needs a redirection. The
 * ProgramOptions tests are repeated for both programs, and the ProgramDates tests name the program
 * themselves.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/command_line/command_options.h"
#include "core/errors/exit_status.h"
#include "programs/program_descriptions.h"
#include "tests/support/built_program.h"
#include "tests/support/temp_dir.h"

namespace pel {
namespace {

using testing::holds;
using testing::PipedRun;
using testing::runBuiltProgram;
using testing::TempDir;
using testing::writeFile;

using Words = std::vector<std::string>;

// The built program run in the current directory with `arguments` and no keys.
PipedRun run(const std::string& program, Words arguments) {
  return runBuiltProgram(program, std::move(arguments));
}

// The parameter is the program's name. gtest builds a new fixture for every test and parameter, so
// no run sees files left by another.
class ProgramOptions : public ::testing::TestWithParam<std::string> {
 protected:
  const ReminderProgram& description() const {
    // Any name but "pelmark" gets tavrin's description, so a further program in the list of values
    // needs a branch here.
    return GetParam() == "pelmark" ? kPelmarkProgram : kTavrinProgram;
  }
  TempDir dir_;
};

TEST_P(ProgramOptions, HelpAndVersionAnswerWithoutStartingTheProgram) {
  const PipedRun help = run(GetParam(), {"--help"});
  EXPECT_EQ(help.status, exit_status::kSucceeded);
  // The expected text comes from the same function, so this proves that it arrives whole on
  // standard output, not that its content is right.
  EXPECT_EQ(help.output, helpText(description()));
  EXPECT_EQ(help.errors, "");

  const PipedRun shortHelp = run(GetParam(), {"-h"});
  EXPECT_EQ(shortHelp.status, exit_status::kSucceeded);
  EXPECT_EQ(shortHelp.output, helpText(description()));

  const PipedRun version = run(GetParam(), {"--version"});
  EXPECT_EQ(version.status, exit_status::kSucceeded);
  EXPECT_EQ(version.output, versionText(description()));
  EXPECT_EQ(version.errors, "");

  // Neither looked at the reminder file, let alone created it.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

// The answers go out without the standard iostreams; a write that fails still fails the run.
TEST_P(ProgramOptions, AnAnswerThatCannotBeWrittenIsAFailure) {
  for (const char* option : {"--help", "--version"}) {
    // On Linux every write to /dev/full fails as on a full disk.
    const std::string command = testing::builtProgramScript(GetParam(), {option}) + " >/dev/full 2>errors";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, and its exit code has a meaning only if the process ended
    // normally.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == exit_status::kFailed) << option;
    EXPECT_EQ(testing::readFile("errors"), GetParam() + ": write error\n") << option;
  }
}

TEST_P(ProgramOptions, AnUnknownOptionIsAUsageError) {
  // The second row puts a good date first: the unknown option must still stop the run before
  // anything is shown.
  for (const Words& arguments :
       {Words{"--bogus"}, Words{"11/5/1990", "--date"}, Words{"--hel"}, Words{"--help=all"}}) {
    const PipedRun outcome = run(GetParam(), arguments);
    EXPECT_EQ(outcome.status, exit_status::kNotRun) << ::testing::PrintToString(arguments);
    EXPECT_EQ(outcome.output, "") << ::testing::PrintToString(arguments);
    EXPECT_TRUE(holds(outcome.errors, GetParam() + ": unrecognized option '--")) << outcome.errors;
    EXPECT_TRUE(holds(outcome.errors, "Try '" + GetParam() + " --help'")) << outcome.errors;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ProgramOptions, ::testing::Values("pelmark", "tavrin"));

TEST(ProgramDates, StillReachThePrograms) {
  TempDir dir;
  writeFile("things", "");
  struct Case {
    std::string program;
    Words arguments;
    std::string title;
  };
  // The rows with "--" show that it is removed before the words are read as a date.
  const Case cases[] = {
      {"pelmark", {"11/5/1990"}, "November, 1990"},
      {"pelmark", {"--", "nov", "5,", "1990"}, "November, 1990"},
      {"tavrin", {"march", "15,", "1991"}, "March, 1991"},
      {"tavrin", {"--", "15", "march", "1991"}, "March, 1991"},
  };
  for (const Case& c : cases) {
    const PipedRun outcome = run(c.program, c.arguments);
    EXPECT_EQ(outcome.status, exit_status::kSucceeded)
        << c.program << ' ' << ::testing::PrintToString(c.arguments) << '\n'
        << outcome.errors;
    EXPECT_TRUE(holds(outcome.output, c.title))
        << c.program << ' ' << ::testing::PrintToString(c.arguments) << '\n'
        << outcome.output;
  }
}

TEST(ProgramDates, ARefusedDateNamesTheWordsAfterTheOptionsEnd) {
  TempDir dir;
  // February has no 30th, so the words reach the date check and fail there. The message quotes
  // them without the "--".
  const PipedRun outcome = run("pelmark", {"--", "2/30/1990"});
  EXPECT_EQ(outcome.status, exit_status::kNotRun);
  EXPECT_EQ(outcome.output, "");
  EXPECT_TRUE(holds(outcome.errors, "pelmark: \"2/30/1990\" is not a date")) << outcome.errors;
  EXPECT_FALSE(std::filesystem::exists("tolva"));
}

}  // namespace
}  // namespace pel
