// An export followed by an import into an empty file: the same lines, copies included, or,
// for a line the calendar cannot carry as it is, both commands say which line changes and how.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "core/ical/ical_exchange.h"
#include "programs/program_descriptions.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_lines.h"

namespace pel::ical {
namespace {

using testing::fileOf;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

constexpr CalendarDate kToday{2026, 3, 15};

struct Said {
  int status = -1;
  std::string out;
  std::string err;
};

Said exported(const ReminderProgram& program) {
  std::ostringstream out, err;
  const int status = exportIcsCommand(program, "round.ics", out, err);
  return {status, out.str(), err.str()};
}

Said imported(const ReminderProgram& program) {
  std::istringstream in;
  std::ostringstream out, err;
  const int status = importIcsCommand(program, "round.ics", kToday, in, out, err);
  return {status, out.str(), err.str()};
}

class RoundTrip : public ::testing::TestWithParam<const ReminderProgram*> {
 protected:
  void SetUp() override {
    if (!icalendarSupported()) GTEST_SKIP() << "built without libical";
  }
};

// Lines that come back byte for byte: identical lines stay as many, blanks and tabs stay
// where they were, at either end of the text too.
const std::vector<std::string> kCarriedExactly = {
    "0315 2026 Same",
    "0315 2026 Same",
    "0315 2026 Same",
    "0315 2026   three blanks in front",
    "0315 2026 blanks after   ",
    "0315 2026 \ttab in front\tand inside\t\t",
    "0315 2026  \t ",
    "0315 2026 ",
    "0316 2026 commas, semicolons; backslashes \\ and \\n",
    "0229 YEAR  leap day",
    "0031 MONT \tmonthly",
    "0002 WEEK  weekly ",
    "0317 2026 caf\xc3\xa9 \xe2\x80\x94 na\xc3\xafve",
    "0315 2026 Same",
};

TEST_P(RoundTrip, AnExportImportedIntoAnEmptyFileGivesTheSameLines) {
  const ReminderProgram& program = *GetParam();
  TempDir dir;
  const std::string file = fileOf(kCarriedExactly);
  writeFile(std::string(program.fileName), file);
  const Said out = exported(program);
  ASSERT_EQ(out.status, exit_status::kSucceeded) << out.err;
  EXPECT_EQ(out.err, std::string(program.name) + ": exported 14 reminders\n");

  writeFile(std::string(program.fileName), "");
  const Said in = imported(program);
  EXPECT_EQ(in.status, exit_status::kSucceeded) << in.err;
  EXPECT_EQ(readFile(std::string(program.fileName)), file);
  EXPECT_TRUE(in.out.find("14 events: 14 imported exactly, 0 expanded") != std::string::npos) << in.out;
  EXPECT_TRUE(in.out.ends_with("14 lines added\n")) << in.out;

  // Every copy the calendar carries is in the file now: a second import adds none.
  const Said again = imported(program);
  EXPECT_EQ(readFile(std::string(program.fileName)), file);
  EXPECT_TRUE(again.out.ends_with("0 lines added, 14 lines were already in the file\n")) << again.out;
}

// A file holding fewer copies than the calendar gets the missing ones, and no more.
TEST_P(RoundTrip, AFileHoldingSomeCopiesGetsOnlyTheMissingOnes) {
  const ReminderProgram& program = *GetParam();
  TempDir dir;
  writeFile(std::string(program.fileName), fileOf({"0315 2026 Same", "0315 2026 Same", "0315 2026 Same"}));
  ASSERT_EQ(exported(program).status, exit_status::kSucceeded);
  writeFile(std::string(program.fileName), fileOf({"0101 YEAR New", "0315 2026 Same"}));
  const Said in = imported(program);
  EXPECT_EQ(readFile(std::string(program.fileName)),
            fileOf({"0101 YEAR New", "0315 2026 Same", "0315 2026 Same", "0315 2026 Same"}));
  EXPECT_TRUE(in.out.ends_with("2 lines added, 1 line was already in the file\n")) << in.out;
}

// Lines the calendar cannot carry as they are: the export names each with what an import
// gives back, and the import says the line changed instead of counting it exact.
TEST_P(RoundTrip, ALineThatComesBackOtherwiseIsNamedByBothCommands) {
  const ReminderProgram& program = *GetParam();
  struct Change {
    const char* line;
    const char* comesBack;
    const char* shownLine;  // as the export shows the line
  };
  const std::vector<Change> changes = {
      {"  0316 2026 blanks before the key", "0316 2026 blanks before the key",
       "  0316 2026 blanks before the key"},
      {"0316 2026", "0316 2026 ", "0316 2026"},
      {"0031 MONT\tmonthly", "0031 MONT monthly", "0031 MONT^Imonthly"},
      {"0317 2026 a\x01 control", "0317 2026 a  control", "0317 2026 a^A control"},
      {"0318 2026 caf\xe9", "0318 2026 caf\xce\x98", "0318 2026 caf\xe9"},
      {"\"0319 2026 quoted\" after", "0319 2026 quoted", "\"0319 2026 quoted\" after"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.line);
    TempDir dir;
    writeFile(std::string(program.fileName), fileOf({"0315 2026 Kept", change.line}));
    const Said out = exported(program);
    ASSERT_EQ(out.status, exit_status::kSucceeded) << out.err;
    const std::string name(program.name);
    EXPECT_EQ(out.err, name + ": an import gives line 2, \"" + change.shownLine + "\", back as \"" +
                           change.comesBack + "\"\n" + name + ": exported 2 reminders\n");

    writeFile(std::string(program.fileName), "");
    const Said in = imported(program);
    EXPECT_EQ(readFile(std::string(program.fileName)), fileOf({"0315 2026 Kept", change.comesBack}));
    EXPECT_TRUE(in.out.find("2 events: 1 imported exactly, 1 imported changed, 0 expanded") !=
                std::string::npos)
        << in.out;
    EXPECT_TRUE(in.out.find("changed: UID ") != std::string::npos) << in.out;
  }
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, RoundTrip, ::testing::Values(&kPelmarkProgram, &kTavrinProgram),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace pel::ical
