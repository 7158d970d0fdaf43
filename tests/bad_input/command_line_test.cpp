#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/calendar/calendar.h"
#include "core/errors/exit_status.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_terminal.h"

namespace pel {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

using testing::holds;

// Command-line texts that are not dates, shape by shape.
const std::vector<std::vector<std::string>>& malformedDates() {
  static const std::vector<std::vector<std::string>> dates = {
      {"13/1/1990"},        // month out of range
      {"0/5/1990"},         // month zero
      {"2/30/1990"},        // a day the month lacks
      {"2/29/1990"},        // leap day of a common year
      {"1/0/1990"},         // day zero
      {"12/31/1752"},       // before the calendar's range
      {"1/1/2079"},         // after it
      {"11", "5", "1990"},  // numbers separated by blanks
      {"11/5/1990/7"},      // four numbers
      {"/5/1990"},          // a missing month
      {"11//1990"},         // a missing day
      {"11/5/"},            // a missing year after its separator
      {"//"},               // separators alone
      {"-"},                // a sign alone
      {"-1/-1/-1"},         // negative numbers
      {"1.5/2/1990"},       // a decimal point
      {"11/5/19900"},       // a five-digit year
      {"00011/5/1990"},     // a five-digit month
      {"11/5/012"},         // three digits below 100
      {std::string(10000, '1') + "/1/1990"},
      {"a/b/c"},                   // letters
      {"NOVEMBRE", "5,", "1990"},  // a misspelt month
      {"NO", "5,", "1990"},        // a month name cut below three letters
      {"NOV", "5", "1990"},        // the name form without its comma
      {"NOV", "32,", "1990"},      // a day the month lacks
      {"5", "NOV"},                // the day-first form without its year
      {"\xff\xfe\x80"},            // bytes that are not text
      {"11/5/1990x"},              // trailing junk
      {"tomorrow", "maybe"},       // a date word with more words after it
      {"0099-12-31"},              // an ISO year of fewer than four significant digits
      {"2027-01-05x"},
  };
  return dates;
}

std::string shown(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word.substr(0, 40);
  return text;
}

TEST(CommandLineDates, TheCalendarRefusesEachMalformedShapeWithTheFormsItAccepts) {
  TempDir dir;
  for (const std::vector<std::string>& date : malformedDates()) {
    SCOPED_TRACE(shown(date));
    testing::PipedProgram run;
    run.program = testing::programPath("pelmark");
    run.arguments = date;
    const testing::PipedRun result = testing::runPipedProgram(run);
    EXPECT_FALSE(result.hung);
    EXPECT_EQ(result.status, exit_status::kNotRun) << result.output;
    EXPECT_TRUE(holds(result.errors, "is not a date; use m/d/yyyy")) << result.errors.substr(0, 300);
    // Refused before anything else happens: not even the reminder file is created.
    EXPECT_FALSE(std::filesystem::exists("tolva"));
  }
}

// A refused date is quoted with its control characters in caret form: none of its bytes may
// act on the terminal that shows the complaint.
TEST(CommandLineDates, ARefusedDateShowsItsControlCharactersSafely) {
  TempDir dir;
  testing::PipedProgram run;
  run.program = testing::programPath("pelmark");
  run.arguments = {"\x1b]0;title\x07\x1b[2J"};
  const testing::PipedRun result = testing::runPipedProgram(run);
  EXPECT_EQ(result.status, exit_status::kNotRun);
  EXPECT_TRUE(holds(result.errors, "pelmark: \"^[]0;title^G^[[2J\" is not a date")) << result.errors;
  EXPECT_EQ(result.errors.find_first_of("\x1b\x07"), std::string::npos);
}

// The screen's date text reading refuses no text; only one written the ISO way, which names
// that day or none, is refused rather than read as another day.
TEST(CommandLineDates, TheAgendaStartsOnTodayOrWhatTheTextNames) {
  TempDir dir;
  writeFile("things", "");
  for (const std::vector<std::string>& date : malformedDates()) {
    SCOPED_TRACE(shown(date));
    testing::PipedProgram run;
    run.program = testing::programPath("tavrin");
    run.arguments = date;
    run.keys = "E";
    const testing::PipedRun result = testing::runPipedProgram(run);
    EXPECT_FALSE(result.hung);
    const bool isoWay = looksLikeIsoDate(date.front());
    EXPECT_EQ(result.status, isoWay ? exit_status::kNotRun : exit_status::kSucceeded) << result.errors;
    EXPECT_EQ(holds(result.output, "Scan or End or Type things or Add or Date or Purge"), !isoWay) << result.output;
    EXPECT_EQ(readFile("things"), "");
  }
}

}  // namespace
}  // namespace pel
