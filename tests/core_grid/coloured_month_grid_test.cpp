/*
 * Draws months with drawColouredMonth on a console over a scripted backend and checks the text,
 * the colours of cell ranges and the final cursor position. The title stands on row 2, the weekday
 * heading on row 4 and the weeks from row 5 down, in a block 21 columns wide from the given left
 * column. The month that holds today gets a red block and other months a white one, with different
 * rules for marking a prompted date. Blanks cannot be told apart in the text, so the colour checks
 * show which step wrote them.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/calendar/calendar.h"
#include "core/console/console.h"
#include "core/console/scripted_backend.h"
#include "core/grid/month_grid.h"
#include "tests/core_grid/screen_expect.h"

namespace pel {
namespace {

using testing::coloursAre;
using testing::wholeScreen;

constexpr CalendarDate kNoPrompt{};
// Fixed so that the tests do not depend on the clock; of the months drawn here, November 1990
// alone is today's month.
constexpr CalendarDate kToday{1990, 11, 15};

class ColouredMonthGrid : public ::testing::Test {
 protected:
  void draw(int year, int month, int left, const CalendarDate& today = kToday,
            const CalendarDate& prompted = kNoPrompt) {
    drawColouredMonth(console, table, year, month, left, today, prompted);
  }
  const Screen& screen() const { return console.screen(); }

  ScriptedBackend backend;
  // Must stay below backend: members are built in the order of declaration, and the console is
  // given the backend when it is built.
  Console console{backend};
  const MonthTable table = MonthTable::load();
};

TEST_F(ColouredMonthGrid, DrawsNovember1990AtTheMiddleColumn) {
  // A day takes three columns, its two digits and a blank, so its digits stand at left + 3 *
  // weekday with Sunday as 0. Thursday the 1st comes to 28 + 12 = 40.
  draw(1990, 11, 28);
  // November 1990 begins on a Thursday: twelve indent blanks put day 1 under "Th".
  EXPECT_EQ(screen().text(), wholeScreen(R"(

                             November, 1990

                           Su M  Tu W  Th F  Sa
                                        1  2  3
                            4  5  6  7  8  9 10
                           11 12 13 14 15 16 17
                           18 19 20 21 22 23 24
                           25 26 27 28 29 30
)"));
  // The 30th, a Friday, and its blank end at column 45. The fill covers 46 to 48 and leaves the
  // cursor at 28 + 21 = 49.
  EXPECT_EQ(console.row(), 9);
  EXPECT_EQ(console.column(), 49);
}

TEST_F(ColouredMonthGrid, DrawsNovember1990AtTheLeftEdge) {
  // At column 1 there is nothing to blank on the left, and the cursor ends at 1 + 21 = 22.
  draw(1990, 11, 1);
  EXPECT_EQ(screen().text(), wholeScreen(R"(

  November, 1990

Su M  Tu W  Th F  Sa
             1  2  3
 4  5  6  7  8  9 10
11 12 13 14 15 16 17
18 19 20 21 22 23 24
25 26 27 28 29 30
)"));
  EXPECT_EQ(console.row(), 9);
  EXPECT_EQ(console.column(), 22);
}

TEST_F(ColouredMonthGrid, FourRowMonthEndingOnSaturdayHasNoFillAndBlanksOnlyLeftOfTheGrid) {
  // What was on the screen shows which cells the grid writes: rows 1 and 3 are not written,
  // the tabs blank everything left of the grid, and nothing right of it is touched.
  console.place(1, 1);
  // Twelve full rows of dots, two more than the longest month reaches, so that a cell the grid
  // leaves alone can be told from a blank it writes.
  console.print(std::string(std::size_t{12} * kScreenColumns, '.'));
  // February 2015 begins on a Sunday and has 28 days, so it fills four weeks exactly and needs
  // neither indent nor fill.
  draw(2015, 2, 28);
  EXPECT_EQ(screen().text(), wholeScreen(R"(
................................................................................
                             February, 2015 ....................................
................................................................................
                           Su M  Tu W  Th F  Sa.................................
                            1  2  3  4  5  6  7 ................................
                            8  9 10 11 12 13 14 ................................
                           15 16 17 18 19 20 21 ................................
                           22 23 24 25 26 27 28 ................................
                           .....................................................
................................................................................
................................................................................
................................................................................
)"));
  // After the last Saturday the cursor has already moved to the next row, whose columns 1 to 27
  // are blanked although no week follows.
  EXPECT_EQ(console.row(), 9);
  EXPECT_EQ(console.column(), 28);
  EXPECT_TRUE(coloursAre(screen(), 8, 28, 48, 0, 7));
}

TEST_F(ColouredMonthGrid, SixRowMonthIsFilledToTheBlocksRightEdge) {
  draw(1990, 9, 1);
  // September 1990 begins on a Saturday and its 30th stands alone on row 10.
  EXPECT_EQ(screen().text(), wholeScreen(R"(

  September, 1990

Su M  Tu W  Th F  Sa
                   1
 2  3  4  5  6  7  8
 9 10 11 12 13 14 15
16 17 18 19 20 21 22
23 24 25 26 27 28 29
30
)"));
  // The 1st stands at 1 + 3 * 6 = 19, so the indent is columns 1 to 18. It has the white block's
  // colours, although the text shows nothing there.
  EXPECT_TRUE(coloursAre(screen(), 5, 1, 18, 0, 7));
  // The 30th and its blank take columns 1 to 3 and the fill the other 18; column 22 is the first
  // one outside the block.
  EXPECT_TRUE(coloursAre(screen(), 10, 1, 21, 0, 7));
  EXPECT_TRUE(coloursAre(screen(), 10, 22, 22, 7, 0));
  EXPECT_EQ(console.row(), 10);
  EXPECT_EQ(console.column(), 22);
}

TEST_F(ColouredMonthGrid, CentresTheTitleWithItsTrailingBlankOverTheHeading) {
  struct Case {
    int year;
    int month;
    int left;
    std::string title;  // as printed, trailing blank included
    int column;
  };
  // The start is left + (20 - length) / 2 rounded down, with 20 the width of the heading. "May,
  // 1990 " has 10 characters and starts at 28 + 5 = 33; "November, 1990 " has 15 and starts at 1 +
  // 2 = 3.
  const Case cases[] = {{1990, 5, 28, "May, 1990 ", 33},       {1990, 5, 1, "May, 1990 ", 6},
                        {1990, 9, 28, "September, 1990 ", 30}, {1990, 9, 55, "September, 1990 ", 57},
                        {1990, 11, 1, "November, 1990 ", 3},   {1990, 10, 1, "October, 1990 ", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title + "at " + std::to_string(c.left));
    // Cleared before the colour is set, so that the cells the title does not write stay 7 on 0 and
    // differ from those it does.
    console.clear();
    // The title keeps the caller's colours, so colour 2 on 1 shows every cell it wrote.
    console.setColour(2, 1);
    draw(c.year, c.month, c.left);
    // The last cell of the title, its trailing blank: 33 + 10 - 1 = 42 in the first case.
    const int end = c.column + static_cast<int>(c.title.size()) - 1;
    std::string printed;
    for (int column = c.column; column <= end; ++column)
      printed += static_cast<char>(screen().at(2, column).glyph);
    EXPECT_EQ(printed, c.title);
    // The trailing blank looks like an unwritten cell, so its colours are what prove that it was
    // printed. The range starts at 1 because the blanks left of the title take the same colours.
    EXPECT_TRUE(coloursAre(screen(), 2, 1, end, 2, 1));
    EXPECT_TRUE(coloursAre(screen(), 2, end + 1, end + 1, 7, 0));
  }
}

TEST_F(ColouredMonthGrid, ColoursTodaysMonthAsARedBlock) {
  // Indent, days and fill share background 4 but have foregrounds 15, 14 and 13. On blanks the
  // foreground is invisible, yet it tells which step wrote a cell.
  draw(1990, 11, 28);
  const Screen& s = screen();
  EXPECT_TRUE(coloursAre(s, 5, 28, 39, 15, 4));  // indent
  EXPECT_TRUE(coloursAre(s, 5, 40, 48, 14, 4));  // days 1-3 and the blank after each
  EXPECT_TRUE(coloursAre(s, 7, 28, 39, 14, 4));  // days 11-14
  // Today's colours cover the two digits and must be taken back before the blank that follows, or
  // the mark would be three cells wide.
  EXPECT_TRUE(coloursAre(s, 7, 40, 41, 0, 7));   // today, the 15th
  EXPECT_TRUE(coloursAre(s, 7, 42, 48, 14, 4));  // the blank after today, then 16-17
  EXPECT_TRUE(coloursAre(s, 9, 28, 45, 14, 4));  // 25-30
  EXPECT_TRUE(coloursAre(s, 9, 46, 48, 13, 4));  // fill
  // Outside the block: the caller's colours for tabs and title, normal after the block.
  EXPECT_TRUE(coloursAre(s, 5, 1, 27, 7, 0));
  EXPECT_TRUE(coloursAre(s, 5, 49, 49, 7, 0));
  EXPECT_TRUE(coloursAre(s, 9, 49, 49, 7, 0));
  // These are the colours that whatever is printed next would get, not those of a cell.
  EXPECT_EQ(s.foreground, 7);
  EXPECT_EQ(s.background, 0);
}

TEST_F(ColouredMonthGrid, ColoursAnotherMonthAsAWhiteBlockWithoutToday) {
  draw(1990, 10, 1);  // October 1990: Monday the 1st, the 31st a Wednesday
  const Screen& s = screen();
  // The white block uses 0 on 7 for indent, days and fill alike. The ranges are split by kind of
  // cell: indent 1 to 3, days from 4, and fill from 13, after the 31st at 10 and 11 and its blank.
  EXPECT_TRUE(coloursAre(s, 5, 1, 3, 0, 7));
  EXPECT_TRUE(coloursAre(s, 5, 4, 21, 0, 7));
  EXPECT_TRUE(coloursAre(s, 7, 1, 21, 0, 7));  // the 15th is not today's month
  EXPECT_TRUE(coloursAre(s, 9, 1, 12, 0, 7));
  EXPECT_TRUE(coloursAre(s, 9, 13, 21, 0, 7));  // fill
  EXPECT_TRUE(coloursAre(s, 9, 22, 22, 7, 0));
  EXPECT_EQ(console.row(), 9);
  EXPECT_EQ(console.column(), 22);
}

TEST_F(ColouredMonthGrid, TitleHeadingAndFirstTabKeepTheCallersColoursAndTheGridEndsAtNormal) {
  // The grid itself uses no 2 on 1, so these colours mark what was written before its first colour
  // change.
  console.setColour(2, 1);
  draw(1990, 12, 28);
  const Screen& s = screen();
  EXPECT_TRUE(coloursAre(s, 2, 1, 44, 2, 1));
  // The heading is 20 cells wide and ends at 47, one short of the week rows, so column 48 keeps
  // the colours of the empty screen.
  EXPECT_TRUE(coloursAre(s, 4, 1, 47, 2, 1));
  EXPECT_TRUE(coloursAre(s, 4, 48, 48, 7, 0));
  EXPECT_TRUE(coloursAre(s, 5, 1, 27, 2, 1));  // the tab before the first week
  EXPECT_TRUE(coloursAre(s, 5, 28, 48, 0, 7));
  // Later tabs come after a day has set colours 7 on 0.
  EXPECT_TRUE(coloursAre(s, 6, 1, 27, 7, 0));
  EXPECT_EQ(s.foreground, 7);
  EXPECT_EQ(s.background, 0);
}

TEST_F(ColouredMonthGrid, MarksThePromptedDateByTheRuleOfItsScheme) {
  struct Case {
    const char* what;
    int year;
    int month;
    CalendarDate prompted;
    int row;  // where the prompted day's digits stand at left column 28
    int column;
    int foreground;
    int background;
    int blankForeground;  // the blank after the day keeps the block's colours
    int blankBackground;
  };
  // In today's month the prompted day is marked whenever the month agrees, whatever the year: 1985
  // marks the 20th as 1990 does. In another month the year must agree too, so a date in 1989
  // leaves December 1990 unmarked. A prompt on today wins over today's own colours, giving 15 on 0
  // in place of 0 on 7.
  const Case cases[] = {
      {"today's month, same year", 1990, 11, {1990, 11, 20}, 8, 34, 15, 0, 14, 4},
      {"today's month, another year", 1990, 11, {1985, 11, 20}, 8, 34, 15, 0, 14, 4},
      {"today's month, prompted on today", 1990, 11, {1990, 11, 15}, 7, 40, 15, 0, 14, 4},
      {"today's month, prompted month differs", 1990, 11, {1990, 12, 20}, 8, 34, 14, 4, 14, 4},
      {"other month, same year", 1990, 12, {1990, 12, 5}, 6, 37, 14, 1, 0, 7},
      {"other month, another year", 1990, 12, {1989, 12, 5}, 6, 37, 0, 7, 0, 7},
      {"other month, prompted month differs", 1990, 12, {1990, 11, 5}, 6, 37, 0, 7, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console.clear();
    draw(c.year, c.month, 28, kToday, c.prompted);
    // Both digit cells are marked, for the 5th also the blank in front of the digit.
    EXPECT_TRUE(coloursAre(screen(), c.row, c.column, c.column + 1, c.foreground, c.background));
    EXPECT_TRUE(
        coloursAre(screen(), c.row, c.column + 2, c.column + 2, c.blankForeground, c.blankBackground));
  }
}

TEST_F(ColouredMonthGrid, UnusedPromptMarksNoDayInEitherScheme) {
  struct Case {
    int month;
    int lastRow;
  };
  const Case cases[] = {{11, 9}, {12, 10}};  // today's month and another one
  for (const Case& c : cases) {
    SCOPED_TRACE(c.month);
    console.clear();
    draw(1990, c.month, 28, kToday, kNoPrompt);
    // The whole block is searched, since a mark set by mistake could stand on any day. Foreground
    // and background are tested together because 15 and 14 also occur on the red background.
    for (int row = 5; row <= c.lastRow; ++row) {
      for (int column = 28; column <= 48; ++column) {
        const Cell& cell = screen().at(row, column);
        EXPECT_FALSE(cell.foreground == 15 && cell.background == 0) << row << ", " << column;
        EXPECT_FALSE(cell.foreground == 14 && cell.background == 1) << row << ", " << column;
      }
    }
  }
}

TEST_F(ColouredMonthGrid, ThreeGridsDrawnRightToLeftLeaveEachOtherIntact) {
  // The order matters: a grid blanks what lies to its left on the rows it writes, so one drawn
  // further right afterwards would wipe out those already there.
  draw(1990, 12, 55);
  draw(1990, 11, 28);
  draw(1990, 10, 1);
  EXPECT_EQ(screen().text(), wholeScreen(R"(

   October, 1990             November, 1990             December, 1990

Su M  Tu W  Th F  Sa       Su M  Tu W  Th F  Sa       Su M  Tu W  Th F  Sa
    1  2  3  4  5  6                    1  2  3                          1
 7  8  9 10 11 12 13        4  5  6  7  8  9 10        2  3  4  5  6  7  8
14 15 16 17 18 19 20       11 12 13 14 15 16 17        9 10 11 12 13 14 15
21 22 23 24 25 26 27       18 19 20 21 22 23 24       16 17 18 19 20 21 22
28 29 30 31                25 26 27 28 29 30          23 24 25 26 27 28 29
                                                      30 31
)"));
  const Screen& s = screen();
  EXPECT_TRUE(coloursAre(s, 5, 1, 21, 0, 7));
  EXPECT_TRUE(coloursAre(s, 5, 22, 27, 7, 0));
  EXPECT_TRUE(coloursAre(s, 5, 28, 39, 15, 4));
  EXPECT_TRUE(coloursAre(s, 7, 40, 41, 0, 7));
  EXPECT_TRUE(coloursAre(s, 9, 46, 48, 13, 4));
  EXPECT_TRUE(coloursAre(s, 5, 49, 54, 7, 0));
  EXPECT_TRUE(coloursAre(s, 5, 55, 75, 0, 7));
  // December alone reaches row 10. The two grids drawn after it end on row 9 and must not touch
  // its last week.
  EXPECT_TRUE(coloursAre(s, 10, 55, 75, 0, 7));
  // The cursor stands where October, the last one drawn, left it: column 1 + 21.
  EXPECT_EQ(console.row(), 9);
  EXPECT_EQ(console.column(), 22);
}

TEST_F(ColouredMonthGrid, LeavesTheCursorWhereTheLastWeekRowEnds) {
  struct Case {
    int year;
    int month;
    int left;
    int row;
    int column;
  };
  // A last week that ends before Saturday is filled up and leaves the cursor at left + 21 on its
  // own row. A last day on a Saturday completes the row, so the cursor goes to the left column of
  // the next one. June 1990 has five week rows, 5 to 9, and so ends at row 10, column 28.
  const Case cases[] = {
      {1990, 11, 28, 9, 49},   // ends on a Friday: after the fill, column L + 21
      {2015, 2, 55, 9, 55},    // ends on a Saturday: column L of the row below
      {1990, 12, 55, 10, 76},  // six rows
      {1991, 3, 1, 10, 22},    // the 31st on a Sunday of row 10
      {1990, 6, 28, 10, 28},   // June 1990 ends on a Saturday of row 9
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.year));
    draw(c.year, c.month, c.left);
    EXPECT_EQ(console.row(), c.row);
    EXPECT_EQ(console.column(), c.column);
  }
}

}  // namespace
}  // namespace pel
