/*
 * Types answers at the N key's date prompt and checks where the calendar ends up. The selected
 * date is read back by pressing F, which prints it on row 16, or from the colours of the day
 * cells. The reminder file is written without entries, so that no reminders mix with the messages
 * under test.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "tests/pelmark/pelmark_run.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

// `start` is the date given on the command line, and `typed` is the answer without its Enter,
// which the test adds.
struct PromptCase {
  const char* start;
  const char* typed;
  const char* reached;  // the F line on the date the prompt left selected
};

// How a case is named in test listings and failures.
void PrintTo(const PromptCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(std::string(c.typed)) << " from " << c.start;
}

class DatePromptTest : public ::testing::TestWithParam<PromptCase> {};

// The system date stays 5 November 1990 in all cases, and none of them starts or should end there,
// so a prompt that fell back to today would show.
TEST_P(DatePromptTest, MovesByTextOrOffsetOrRefuses) {
  const PromptCase& c = GetParam();
  TempDir dir;
  writeReminderFile({});
  const PelmarkRun run =
      runPelmarkWith(std::string("N") + c.typed + "\rF", environmentOn("11-05-1990", c.start));
  EXPECT_EQ(run.screen.rowText(16), c.reached) << '"' << c.typed << '"';
}

// Offsets count days across months and leap days: 1 March 1992 less one is 29 February. A bare
// sign counts as zero, and words after the number are ignored, but a blank before the sign gets
// the line refused. A year of two digits, 90, is read as 1990. The calendar runs from 1 January
// 1753 to 31 December 2078, and both typed dates and offsets that would leave it are refused.
INSTANTIATE_TEST_SUITE_P(
    Lines, DatePromptTest,
    ::testing::Values(PromptCase{"1/31/1990", "+1", "day calculated for  1 - Feb - 1990"},
                      PromptCase{"3/1/1992", "-1", "day calculated for  29 - Feb - 1992"},
                      PromptCase{"1/1/1991", "-1", "day calculated for  31 - Dec - 1990"},
                      PromptCase{"6/10/1990", "+", "day calculated for  10 - Jun - 1990"},
                      PromptCase{"6/10/1990", "-", "day calculated for  10 - Jun - 1990"},
                      PromptCase{"6/10/1990", "+0", "day calculated for  10 - Jun - 1990"},
                      PromptCase{"6/10/1990", "+7 days", "day calculated for  17 - Jun - 1990"},
                      PromptCase{"6/10/1990", "-365", "day calculated for  10 - Jun - 1989"},
                      PromptCase{"6/10/1990", "12/25/90", "day calculated for  25 - Dec - 1990"},
                      PromptCase{"6/10/1990", "3-15-1991", "day calculated for  15 - Mar - 1991"},
                      PromptCase{"6/10/1990", "nov 5, 1990", "day calculated for  5 - Nov - 1990"},
                      PromptCase{"6/10/1990", "2/29/1992", "day calculated for  29 - Feb - 1992"},
                      // Refused lines leave the selected date where it was.
                      PromptCase{"6/10/1990", "", "day calculated for  10 - Jun - 1990"},
                      PromptCase{"6/10/1990", " +1", "day calculated for  10 - Jun - 1990"},
                      PromptCase{"6/10/1990", "2/29/1990", "day calculated for  10 - Jun - 1990"},
                      PromptCase{"6/10/1990", "11/31/1990", "day calculated for  10 - Jun - 1990"},
                      PromptCase{"6/10/1990", "12/31/1752", "day calculated for  10 - Jun - 1990"},
                      PromptCase{"6/10/1990", "1/1/2079", "day calculated for  10 - Jun - 1990"},
                      PromptCase{"6/10/1990", "tomorrow", "day calculated for  10 - Jun - 1990"},
                      PromptCase{"12/31/2078", "+1", "day calculated for  31 - Dec - 2078"},
                      PromptCase{"1/1/1753", "-1", "day calculated for  1 - Jan - 1753"}));

TEST(DatePrompt, AsksOnRowSeventeenAndRedrawsWithoutAMessageOnARefusal) {
  TempDir dir;
  writeReminderFile({});
  const PelmarkRun asking = runPelmarkWith("N");
  EXPECT_EQ(rowsText(asking.lastShown, 16, 18), "\nWhat date do you want or +/- offset ?\n\n");
  EXPECT_EQ(asking.lastShown.cursorRow, 17);
  // The question takes 37 columns and a blank follows it, so typing starts in column 39.
  EXPECT_EQ(asking.lastShown.cursorColumn, 39);  // behind the prompt's "? "

  // Compared with a run in which no key is pressed: a refusal must restore the message area too,
  // and comparing the cells also catches a colour left behind by the prompt.
  const PelmarkRun refused = runPelmarkWith("Nnonsense\r");
  const PelmarkRun untouched = runPelmarkWith("");
  EXPECT_EQ(refused.screen.text(), untouched.screen.text());
  EXPECT_TRUE(refused.screen.sameCells(untouched.screen));
}

// The prompted date has a mark of its own, apart from the selected date, which moves on with 6 and
// T.
TEST(DatePrompt, ThePromptedDateStaysMarkedAcrossMonthStepsAndToday) {
  TempDir dir;
  writeReminderFile({});
  // 20 November 1990, then away and back: still marked, while today keeps its own mark.
  const PelmarkRun run = runPelmarkWith("N11/20/1990\r66T");
  // Days stand three columns apart, with Sunday at column 28. Tuesday the 20th is therefore at
  // column 34, in the fourth week on row 8, and Monday the 5th, today, at column 31 on row 6.
  EXPECT_EQ(coloursAt(run.screen, 8, 34), "15/0");
  EXPECT_EQ(coloursAt(run.screen, 6, 31), "0/7");
  // A refused line keeps the last prompted date.
  const PelmarkRun refused = runPelmarkWith("N11/20/1990\rN2/30/1990\r");
  // 30 February does not exist, so the second prompt changes nothing and the 20th keeps its mark.
  EXPECT_EQ(coloursAt(refused.screen, 8, 34), "15/0");
}

}  // namespace
}  // namespace pel::testing
