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

constexpr const char* kMenu = "Scan or End or Type things or Add or Date or Purge";

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the real program in the current directory with `keys` piped to it (no keys: standard
// input from /dev/null) and `arguments` as its command line, as a shell would pass them.
Outcome runTavrin(const std::string& arguments, const std::string& keys) {
  const char* binDir = std::getenv("PEL_BIN_DIR");
  if (binDir == nullptr) ADD_FAILURE() << "PEL_BIN_DIR is not set";
  const std::string program = std::string{binDir ? binDir : "."} + "/tavrin";
  std::string input = "/dev/null";
  if (!keys.empty()) {
    writeFile("keys.in", keys);
    input = "keys.in";
  }
  const std::string command = "'" + program + "' " + arguments + " < " + input + " > run.out 2> run.err";
  const int raw = std::system(command.c_str());
  Outcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.out = readFile("run.out");
  outcome.err = readFile("run.err");
  return outcome;
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(TavrinProgram, WithoutInputShowsTodaysAgendaAndEnds) {
  TempDir dir;
  writeFile("things", "");
  const Outcome outcome = runTavrin("", "");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(holds(outcome.out, "This is day #")) << outcome.out;
  EXPECT_TRUE(holds(outcome.out, "Today is ")) << outcome.out;
  EXPECT_TRUE(holds(outcome.out, kMenu)) << outcome.out;
  EXPECT_EQ(outcome.err, "");
}

TEST(TavrinProgram, ShowsTheCommandLineDateWithItsReminders) {
  TempDir dir;
  writeFile("things",
            "0315 1991 Dentist at 3\r\n0316 1991 Pay rent\r\n0317 1991 Lunch\r\n0015 MONT Water plants\r\n"
            "0315 YEAR Birthday\r\n0005 WEEK Choir\r\n0000 DALY Vitamins\r\n");
  const Outcome outcome = runTavrin("march 15, 1991", "E");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  for (const char* line :
       {"           March, 1991", "This is day # 74", "Today is FRIDAY", " Dentist at 3",
        "Tomorrow  Pay rent", "Coming up 0317 Lunch", " Water plants", " Birthday", " Choir"}) {
    EXPECT_TRUE(holds(outcome.out, line)) << line << "\n" << outcome.out;
  }
  EXPECT_FALSE(holds(outcome.out, "Vitamins")) << outcome.out;
  EXPECT_TRUE(holds(outcome.out, kMenu)) << outcome.out;
}

TEST(TavrinProgram, StepsAndAddsFromPipedKeys) {
  TempDir dir;
  writeFile("things", "0316 1991 Pay rent\r\n");
  const Outcome outcome = runTavrin("15 MARCH 1991", "sAPicnic\r\rE");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(readFile("things"), "0316 1991 Pay rent\r\n0316 1991 Picnic\r\n");
  EXPECT_TRUE(holds(outcome.out, "This is day # 75")) << outcome.out;
  EXPECT_TRUE(holds(outcome.out, " Picnic")) << outcome.out;
}

TEST(TavrinProgram, AMissingReminderFileEndsWithItsMessage) {
  TempDir dir;
  const Outcome outcome = runTavrin("", "S");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(holds(outcome.err, "File not found")) << outcome.err;
  EXPECT_TRUE(holds(outcome.err, "things")) << outcome.err;
  EXPECT_TRUE(holds(outcome.out, "This is day #")) << outcome.out;
  EXPECT_FALSE(holds(outcome.out, kMenu)) << outcome.out;
  EXPECT_FALSE(std::filesystem::exists("things"));
}

}  // namespace
}  // namespace pel
