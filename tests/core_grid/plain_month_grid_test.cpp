/*
 * Draws months with drawPlainMonth on a console over a scripted backend, then reads the screen
 * back to check its text, its colours and where the cursor stops. Gtest builds a new fixture for
 * each test, so console and screen start afresh, while draws within one test share them. Rows and
 * columns count from 1: the title stands in row 1, the weekday names in row 3 and the weeks from
 * row 5 on, in cells five columns wide.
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

class PlainMonthGrid : public ::testing::Test {
 protected:
  const Screen& screen() const { return console.screen(); }

  ScriptedBackend backend;
  Console console{backend};
  const MonthTable table = MonthTable::load();
};

TEST_F(PlainMonthGrid, ClearsTheScreenAndDrawsNovember1990) {
  console.place(20, 1);
  console.print("left over from before");
  drawPlainMonth(console, table, 1990, 11, 15);
  // November 1990 begins on a Thursday: the first week starts with a tab to column 21.
  EXPECT_EQ(screen().text(), wholeScreen(R"(
         November, 1990

Su    M   Tu    W   Th    F   Sa

                     1    2    3
 4    5    6    7    8    9   10
11   12   13   14   15   16   17
18   19   20   21   22   23   24
25   26   27   28   29   30
)"));
  // Just after the last day's cell.
  EXPECT_EQ(console.row(), 9);
  // 25 to 30 fill six cells of five columns, 6 * 5 = 30, so the cursor waits in column 31.
  EXPECT_EQ(console.column(), 31);
}

TEST_F(PlainMonthGrid, SixRowMonth) {
  drawPlainMonth(console, table, 1990, 9, 1);
  EXPECT_EQ(screen().text(), wholeScreen(R"(
         September, 1990

Su    M   Tu    W   Th    F   Sa

                               1
 2    3    4    5    6    7    8
 9   10   11   12   13   14   15
16   17   18   19   20   21   22
23   24   25   26   27   28   29
30
)"));
  // The sixth week lies in row 5 + 5 = 10, and its one cell ends in column 5.
  EXPECT_EQ(console.row(), 10);
  EXPECT_EQ(console.column(), 6);
}

TEST_F(PlainMonthGrid, MonthBeginningOnSundayAndEndingOnSaturday) {
  drawPlainMonth(console, table, 2015, 2, 28);
  EXPECT_EQ(screen().text(), wholeScreen(R"(
         February, 2015

Su    M   Tu    W   Th    F   Sa

 1    2    3    4    5    6    7
 8    9   10   11   12   13   14
15   16   17   18   19   20   21
22   23   24   25   26   27   28
)"));
  // The marked Saturday still ends its line.
  EXPECT_EQ(console.row(), 9);
  EXPECT_EQ(console.column(), 1);
  // Saturday's cell begins at column 6 * 5 + 1 = 31; its two digits are reversed, its three blanks
  // are not.
  EXPECT_TRUE(coloursAre(screen(), 8, 31, 32, 0, 7));
  EXPECT_TRUE(coloursAre(screen(), 8, 33, 35, 7, 0));
}

TEST_F(PlainMonthGrid, PlacesTheTitleByItsLength) {
  struct Case {
    int year;
    int month;
    std::string title;
    int column;
  };
  // Each column equals (35 - title length) / 2 in whole numbers: "May, 1990" has 9 characters and
  // gets 13, "November, 1990" has 14 and gets 10.
  const Case cases[] = {{1990, 5, "May, 1990", 13},
                        {1990, 11, "November, 1990", 10},
                        {1990, 9, "September, 1990", 10},
                        {1991, 7, "July, 1991", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    drawPlainMonth(console, table, c.year, c.month, 0);
    // July is drawn over the longer September title, whose remains would show here.
    EXPECT_EQ(screen().rowText(1), std::string(static_cast<std::size_t>(c.column - 1), ' ') + c.title);
  }
}

TEST_F(PlainMonthGrid, MarkedDayIsReversedAndLeavesNormalColoursAfterIt) {
  console.setColour(6, 1);
  drawPlainMonth(console, table, 1990, 11, 15);
  const Screen& s = screen();
  EXPECT_TRUE(coloursAre(s, 1, 10, 23, 6, 1));  // title in the caller's colours
  EXPECT_TRUE(coloursAre(s, 7, 1, 20, 6, 1));   // 11-14, before the marked day
  EXPECT_TRUE(coloursAre(s, 7, 21, 22, 0, 7));  // the 15th
  EXPECT_TRUE(coloursAre(s, 7, 23, 35, 7, 0));  // its three blanks and the days after it
  EXPECT_TRUE(coloursAre(s, 9, 1, 30, 7, 0));
  EXPECT_EQ(s.foreground, 7);
  EXPECT_EQ(s.background, 0);
}

TEST_F(PlainMonthGrid, DayOutsideTheMonthMarksNothingAndKeepsTheCallersColours) {
  // 31 is the nearest miss, as November has 30 days.
  for (const int day : {0, 31, 99, -1}) {
    SCOPED_TRACE(day);
    console.setColour(6, 1);
    drawPlainMonth(console, table, 1990, 11, day);
    const Screen& s = screen();
    for (int row = 5; row <= 9; ++row) {
      // The 30th is the sixth cell of row 9 and ends at column 30; the 1st begins at column 21 of
      // row 5.
      const int last = row == 9 ? 30 : 35;
      const int first = row == 5 ? 21 : 1;
      EXPECT_TRUE(coloursAre(s, row, first, last, 6, 1)) << "row " << row;
    }
    EXPECT_EQ(s.foreground, 6);
    EXPECT_EQ(s.background, 1);
  }
}

}  // namespace
}  // namespace pel
