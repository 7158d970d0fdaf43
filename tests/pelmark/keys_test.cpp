/*
 * Presses keys in the running program and checks the screen each leaves behind: steps by month,
 * today, the clearing of messages and the sign-off. Ordinary keys are given as characters of one
 * string, while special keys come from keys::special and are passed in a list, so that each stays
 * one key press. The system date is 5 November 1990 in the tests that set one, and a separate
 * start date stands for the one on the command line.
 */
#include "core/console/keys.h"

#include <gtest/gtest.h>

#include <ostream>

#include "tests/pelmark/pelmark_run.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

const std::string kLeft = keys::special(keys::kScanLeft);
const std::string kRight = keys::special(keys::kScanRight);
const std::string kUp = keys::special(keys::kScanUp);
const std::string kF1 = keys::special(keys::kScanF1);

// The selected month's title, centred over columns 28-47.
std::string selectedTitle(const Screen& screen) {
  // Offset 27 is column 28, as columns count from 1. A title of blanks comes out empty, but a row
  // shorter than 27 characters would make substr throw.
  std::string title = screen.rowText(2).substr(27, 20);
  title.erase(0, title.find_first_not_of(' '));
  title.erase(title.find_last_not_of(' ') + 1);
  return title;
}

struct StepCase {
  const char* start;
  // One key press an element, made in this order from `start`.
  std::vector<std::string> keys;
  const char* title;
  const char* firstDateLine;  // F pressed after the keys shows the selected date
};

// How a case is named in test listings and failures.
void PrintTo(const StepCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.keys) << " from " << c.start;
}

class MonthKeysTest : public ::testing::TestWithParam<StepCase> {};

// The title shows the month only, so F is pressed last to bring out the day as well, which is
// where clamping shows.
TEST_P(MonthKeysTest, StepTheSelectedMonth) {
  const StepCase& c = GetParam();
  TempDir dir;
  writeReminderFile({});
  // A copy, because the parameter is shared and const and F has to be added.
  std::vector<std::string> keys = c.keys;
  keys.push_back("F");
  const PelmarkRun run = runPelmarkWithKeys(keys, environmentOn("11-05-1990", c.start));
  EXPECT_EQ(selectedTitle(run.screen), c.title);
  EXPECT_EQ(run.screen.rowText(16), c.firstDateLine);
}

// The arrows and the digits 4 and 6 do the same and may be mixed: from December 1990, two steps
// forward and three back end in November. The clamped day is not remembered: 31 October goes to 30
// November and returns as 30 October. At the first and last month a step is refused rather than
// clamped.
INSTANTIATE_TEST_SUITE_P(
    Keys, MonthKeysTest,
    ::testing::Values(
        StepCase{"1/15/1991", {kLeft}, "December, 1990", "day calculated for  15 - Dec - 1990"},
        StepCase{"1/15/1991", {"4"}, "December, 1990", "day calculated for  15 - Dec - 1990"},
        StepCase{"12/15/1990", {kRight}, "January, 1991", "day calculated for  15 - Jan - 1991"},
        StepCase{"12/15/1990", {"6"}, "January, 1991", "day calculated for  15 - Jan - 1991"},
        StepCase{"12/15/1990",
                 {"6", "6", "4", kLeft, kLeft},
                 "November, 1990",
                 "day calculated for  15 - Nov - 1990"},
        // Into shorter months the day is clamped, and stays so on the way back.
        StepCase{"1/31/1991", {kRight}, "February, 1991", "day calculated for  28 - Feb - 1991"},
        StepCase{"1/31/1992", {"6"}, "February, 1992", "day calculated for  29 - Feb - 1992"},
        StepCase{"10/31/1990", {"6", "4"}, "October, 1990", "day calculated for  30 - Oct - 1990"},
        // Steps out of the calendar's range are refused.
        StepCase{"1/10/1753", {kLeft}, "January, 1753", "day calculated for  10 - Jan - 1753"},
        StepCase{"12/31/2078", {"6"}, "December, 2078", "day calculated for  31 - Dec - 2078"},
        // Other special keys and unknown letters change nothing.
        StepCase{
            "11/5/1990", {kUp, kF1, "x", "\r"}, "November, 1990", "day calculated for  5 - Nov - 1990"}));

// Two refused steps in a row, one by arrow and one by digit, must not even change a colour, hence
// the comparison of cells beside that of the text.
TEST(Keys, RefusedStepLeavesTheScreenAsItWas) {
  TempDir dir;
  writeReminderFile({});
  const Environment start = environmentOn("11-05-1990", "1/10/1753");
  const PelmarkRun before = runPelmarkWith("", start);
  const PelmarkRun after = runPelmarkWithKeys({kLeft, "4"}, start);
  EXPECT_EQ(after.screen.text(), before.screen.text());
  EXPECT_TRUE(after.screen.sameCells(before.screen));
}

// The start lies in March 1991, so a small t that was ignored would leave that month's title
// standing.
TEST(Keys, LowerCaseLettersActAsCapitals) {
  TempDir dir;
  writeReminderFile({});
  const PelmarkRun run = runPelmarkWith("tf", environmentOn("11-05-1990", "3/15/1991"));
  EXPECT_EQ(selectedTitle(run.screen), "November, 1990");
  EXPECT_EQ(run.screen.rowText(16), "day calculated for  5 - Nov - 1990");
}

// The reminders follow the selected date: Dentist shows for the start date, and after a step to
// April, T brings today with its yearly entry.
TEST(Keys, TodayIsTheSystemDateEvenAfterACommandLineDate) {
  TempDir dir;
  writeReminderFile({"0315 1991 Dentist", "1105 YEAR Guy Fawkes"});
  const Environment start = environmentOn("11-05-1990", "3/15/1991");
  const PelmarkRun first = runPelmarkWith("", start);
  EXPECT_EQ(selectedTitle(first.screen), "March, 1991");
  EXPECT_EQ(first.screen.rowText(17), " Dentist");
  const PelmarkRun back = runPelmarkWith("6T", start);
  EXPECT_EQ(selectedTitle(back.screen), "November, 1990");
  EXPECT_EQ(back.screen.rowText(17), " Guy Fawkes");
}

TEST(Keys, EveryKeyEmptiesTheMessageArea) {
  TempDir dir;
  writeReminderFile({"0000 DALY Pills"});
  const PelmarkRun shown = runPelmarkWith("F");
  EXPECT_EQ(shown.screen.rowText(16), "day calculated for  5 - Nov - 1990");
  // The up arrow has no action of its own, so what disappears does so because a key was pressed.
  const PelmarkRun cleared = runPelmarkWithKeys({"F", kUp});
  // The reminder list goes too: only a redraw brings it back.
  EXPECT_EQ(rowsText(cleared.screen, 16, 25), std::string(10, '\n'));
  // The key help on row 13 lies above the message area and must survive the clearing.
  EXPECT_EQ(cleared.screen.rowText(13), "Today, Quit, Newdate, Arrows, Add or Purge");
}

// The whole screen of 25 rows is compared, so anything left over from the calendar would show: the
// prompt stands on row 11 and the fourteen rows below it are empty.
TEST(Keys, QuitShowsTheSignOffScreen) {
  TempDir dir;
  writeReminderFile({});
  const PelmarkRun run = runPelmarkWith("Q\r");
  EXPECT_TRUE(run.quit);
  EXPECT_EQ(run.screen.text(),
            "\n\n\n"
            "           pelmark 1.0.0 - calendar and reminders for the text console\n"
            "                   Three months at a glance, reminders from tolva\n"
            "                   Arrows step by month, N jumps to any date\n"
            "                   Written in C++20 for the 80 by 25 text screen\n"
            "\n\n\n"
            "ENTER to end\n" +
                std::string(14, '\n'));
}

// What is typed at the sign-off prompt is echoed right behind it as typed, capitals or not, and
// the message appears on the row below.
TEST(Keys, TheHiddenMessageCodeWorksInAnyCase) {
  TempDir dir;
  writeReminderFile({});
  for (const char* code : {"KWP?", "kwp?", "Kwp?"}) {
    const PelmarkRun run = runPelmarkWith(std::string("q") + code + "\r");
    EXPECT_TRUE(run.quit);
    EXPECT_EQ(rowsText(run.screen, 11, 13), std::string("ENTER to end") + code + "\nxxxxx\n\n") << code;
  }
  // Without its question mark the code is just text: it is echoed, but no message follows.
  const PelmarkRun other = runPelmarkWith("QKWP\r");
  EXPECT_EQ(rowsText(other.screen, 11, 13), "ENTER to endKWP\n\n\n");
}

}  // namespace
}  // namespace pel::testing
