#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/platform/command_options.h"
#include "tests/support/temp_dir.h"

namespace pel {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the built program in the current directory with `arguments` as a shell passes them and
// no keys (standard input from /dev/null).
Outcome run(const std::string& program, const std::string& arguments) {
  const char* binDir = std::getenv("PEL_BIN_DIR");
  if (binDir == nullptr) ADD_FAILURE() << "PEL_BIN_DIR is not set";
  const std::string path = std::string{binDir ? binDir : "."} + "/" + program;
  const std::string command = "'" + path + "' " + arguments + " < /dev/null > run.out 2> run.err";
  const int raw = std::system(command.c_str());
  Outcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.out = readFile("run.out");
  outcome.err = readFile("run.err");
  std::filesystem::remove("run.out");
  std::filesystem::remove("run.err");
  return outcome;
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ProgramOptions : public ::testing::TestWithParam<std::string> {
 protected:
  const CommandDescription& description() const {
    return GetParam() == "pelmark" ? pelmarkCommand() : tavrinCommand();
  }
  TempDir dir_;
};

TEST_P(ProgramOptions, HelpAndVersionAnswerWithoutStartingTheProgram) {
  const Outcome help = run(GetParam(), "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, helpText(description()));
  EXPECT_EQ(help.err, "");

  const Outcome version = run(GetParam(), "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, versionText(description()));
  EXPECT_EQ(version.err, "");

  // Neither looked at the reminder file, let alone created it.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_P(ProgramOptions, AnUnknownOptionIsAUsageError) {
  for (const char* arguments : {"--bogus", "11/5/1990 --date", "--hel", "'--help=all'"}) {
    const Outcome outcome = run(GetParam(), arguments);
    EXPECT_EQ(outcome.status, 2) << arguments;
    EXPECT_EQ(outcome.out, "") << arguments;
    EXPECT_TRUE(holds(outcome.err, GetParam() + ": unrecognized option '--")) << outcome.err;
    EXPECT_TRUE(holds(outcome.err, "Try '" + GetParam() + " --help'")) << outcome.err;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ProgramOptions, ::testing::Values("pelmark", "tavrin"));

TEST(ProgramDates, StillReachThePrograms) {
  TempDir dir;
  writeFile("things", "");
  struct Case {
    std::string program;
    std::string arguments;
    std::string title;
  };
  const Case cases[] = {
      {"pelmark", "11/5/1990", "November, 1990"},
      {"pelmark", "-- nov 5, 1990", "November, 1990"},
      {"tavrin", "march 15, 1991", "March, 1991"},
      {"tavrin", "-- 15 march 1991", "March, 1991"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = run(c.program, c.arguments);
    EXPECT_EQ(outcome.status, 0) << c.program << ' ' << c.arguments << '\n' << outcome.err;
    EXPECT_TRUE(holds(outcome.out, c.title)) << c.program << ' ' << c.arguments << '\n' << outcome.out;
  }
}

TEST(ProgramDates, ARefusedDateNamesTheWordsAfterTheOptionsEnd) {
  TempDir dir;
  const Outcome outcome = run("pelmark", "-- 2/30/1990");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");
  EXPECT_TRUE(holds(outcome.err, "pelmark: \"2/30/1990\" is not a date")) << outcome.err;
  EXPECT_FALSE(std::filesystem::exists("tolva"));
}

}  // namespace
}  // namespace pel
