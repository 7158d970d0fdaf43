/*
 * Checks the count of days between two dates. F stores the selected date as the first one and
 * shows it; S then reports from that date to whichever is selected by then, so the tests move with
 * N, the month keys or T in between. The report fills rows 16 to 18 with days, years and months.
 */
#include <gtest/gtest.h>

#include "tests/pelmark/pelmark_run.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

class DaysBetweenTest : public ::testing::Test {
 protected:
  // The folder `dir_` is a member and so exists before SetUp runs, which puts the reminder file
  // inside it.
  void SetUp() override { writeReminderFile({}); }
  TempDir dir_;
};

TEST_F(DaysBetweenTest, FirstDateLineAndAYearLater) {
  const Environment start = environmentOn("11-05-1990", "1/15/1991");
  const PelmarkRun first = runPelmarkWith("F", start);
  // The line is 35 characters long, so column 36, checked next, is the first of the blanks behind
  // it.
  EXPECT_EQ(rowsText(first.screen, 16, 19), "day calculated for  15 - Jan - 1991\n\n\n\n");
  // The 29 blanks after the year are written, in the normal colours.
  EXPECT_EQ(first.screen.at(16, 36).glyph, U' ');
  EXPECT_EQ(first.screen.cursorRow, 19);

  const PelmarkRun report = runPelmarkWith("FN1/15/1992\rS", start);
  EXPECT_EQ(rowsText(report.screen, 16, 19),
            " 365  Days between the dates  15 - Jan - 1991  and  15 - Jan - 1992\n"
            "That is   1.00 Years\n"
            "Or  12.00 Months\n"
            "\n");
  // 68 characters: the line ends in the blank after the year.
  EXPECT_EQ(report.screen.rowText(16).size() + 1, 68u);
}

// The second date is the earlier one: 30 days back from 1 March 1992, over a February of 29 days,
// is 31 January. The count stays positive, and the date stored with F is still named first.
TEST_F(DaysBetweenTest, TheOrderOfTheDatesDoesNotMatter) {
  const PelmarkRun run = runPelmarkWith("FN-30\rS", environmentOn("11-05-1990", "3/1/1992"));
  EXPECT_EQ(rowsText(run.screen, 16, 18),
            " 30  Days between the dates  1 - Mar - 1992  and  31 - Jan - 1992\n"
            "That is   0.08 Years\n"
            "Or   0.99 Months\n");
}

TEST_F(DaysBetweenTest, SameDateGivesNothingBetween) {
  const PelmarkRun run = runPelmarkWith("FS");
  EXPECT_EQ(rowsText(run.screen, 16, 18),
            " 0  Days between the dates  5 - Nov - 1990  and  5 - Nov - 1990\n"
            "That is   0.00 Years\n"
            "Or   0.00 Months\n");
}

TEST_F(DaysBetweenTest, MonthsThatDoNotFitThePatternArePrintedWhole) {
  // 32872 days: 90 years, over a thousand months.
  const PelmarkRun run = runPelmarkWith("FN1/1/1990\rS", environmentOn("11-05-1990", "1/1/1900"));
  // The years divide by about 365.25 days and the months by about 30.417: 32872 days give 90.00
  // and 1080.71. The % marks a number too wide for its place, printed with all its digits rather
  // than cut.
  EXPECT_EQ(rowsText(run.screen, 16, 18),
            " 32872  Days between the dates  1 - Jan - 1900  and  1 - Jan - 1990\n"
            "That is  90.00 Years\n"
            "Or %1080.71 Months\n");
}

TEST_F(DaysBetweenTest, SecondDateBeforeAnyFirstOnlyComplains) {
  // x does nothing of its own, but like S it empties the message area, which makes it a fair
  // picture to compare with.
  const PelmarkRun before = runPelmarkWith("x");
  const PelmarkRun run = runPelmarkWith("S");
  EXPECT_EQ(rowsText(run.screen, 16, 17), "You didn't use the F key to set the first date\n\n");
  // Only the rows above the message are compared, since the complaint itself stands on row 16.
  for (int row = 1; row <= 15; ++row) EXPECT_EQ(run.screen.rowText(row), before.screen.rowText(row)) << row;
}

TEST_F(DaysBetweenTest, FirstDateStaysUntilFIsPressedAgain) {
  // The first F stores 5 November, and the S after two month steps must not use it up or change
  // it. The second F replaces it with 25 December, and T returns to 5 November, 50 days earlier.
  const PelmarkRun run = runPelmarkWith("F66SN12/25/1990\rFTS");
  EXPECT_EQ(run.screen.rowText(16), " 50  Days between the dates  25 - Dec - 1990  and  5 - Nov - 1990");
}

}  // namespace
}  // namespace pel::testing
