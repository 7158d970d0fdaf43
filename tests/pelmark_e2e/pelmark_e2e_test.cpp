#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace pel {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

constexpr const char* kSeedFile = "0101 YEAR Happy New Year!!!\r\n";

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the real program in the current directory with `keys` piped to it and `arguments` as
// its command line, as a shell would pass them.
Outcome runPelmark(const std::string& arguments, const std::string& keys) {
  const char* binDir = std::getenv("PEL_BIN_DIR");
  if (binDir == nullptr) ADD_FAILURE() << "PEL_BIN_DIR is not set: run the tests through ctest";
  const std::string program = std::string{binDir ? binDir : "."} + "/pelmark";
  writeFile("keys.in", keys);
  const std::string command = "'" + program + "' " + arguments + " < keys.in > run.out 2> run.err";
  const int raw = std::system(command.c_str());
  Outcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.out = readFile("run.out");
  outcome.err = readFile("run.err");
  return outcome;
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(PelmarkProgram, QuitOnAFirstRunCreatesTheFileAndSignsOff) {
  TempDir dir;
  const Outcome outcome = runPelmark("11/5/1990", "Q\r");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(readFile("tolva"), kSeedFile);
  EXPECT_TRUE(holds(outcome.out, "           pelmark 1.0.0 - calendar and reminders for the text console"))
      << outcome.out;
  EXPECT_TRUE(holds(outcome.out, "ENTER to end")) << outcome.out;
  EXPECT_EQ(outcome.err, "");
}

TEST(PelmarkProgram, StepsAndReportsFromPipedKeysAndEndsWithTheInput) {
  TempDir dir;
  writeFile("tolva", "1205 1990 Party\r\n");
  const Outcome outcome = runPelmark("11-5-90", "6F");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  for (const char* line :
       {"  November, 1990             December, 1990              January, 1991",
        "Today, Quit, Newdate, Arrows, Add or Purge", "day calculated for  5 - Dec - 1990"}) {
    EXPECT_TRUE(holds(outcome.out, line)) << line << "\n" << outcome.out;
  }
  // F cleared the message area, the listing with it.
  EXPECT_FALSE(holds(outcome.out, "Party")) << outcome.out;
  EXPECT_EQ(readFile("tolva"), "1205 1990 Party\r\n");
}

TEST(PelmarkProgram, AddsAReminderThroughTheDialog) {
  TempDir dir;
  writeFile("tolva", "");
  const Outcome outcome = runPelmark("\"NOV 5, 1990\"", "AY\rdec\r25\rChristmas\r\rQ\r");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(readFile("tolva"), "1225 YEAR Christmas\r\n");
}

TEST(PelmarkProgram, ACommandLineThatIsNotADateIsRefusedBeforeStarting) {
  TempDir dir;
  const Outcome outcome = runPelmark("13/45/1990", "Q\r");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err,
            "pelmark: \"13/45/1990\" is not a date; use m/d/yyyy, m-d-yy, m/d, \"NOV 5, 1990\" or \"5 NOV "
            "1990\", from 1/1/1753 to 12/31/2078\n");
  EXPECT_EQ(outcome.out, "");
  EXPECT_FALSE(std::filesystem::exists("tolva"));
}

TEST(PelmarkProgram, AReminderFileThatCannotBeCreatedEndsWithTheReason) {
  TempDir dir;
  std::filesystem::create_symlink("no/such/folder/tolva", "tolva");
  const Outcome outcome = runPelmark("11/5/1990", "Q\r");
  EXPECT_NE(outcome.status, 0);
  EXPECT_TRUE(holds(outcome.err, "cannot create")) << outcome.err;
  EXPECT_TRUE(holds(outcome.err, "tolva")) << outcome.err;
  EXPECT_TRUE(std::filesystem::is_symlink("tolva"));
}

}  // namespace
}  // namespace pel
