/*
 * Drives a console over a scripted backend and compares the resulting cells, text and cursor
 * position with values worked out by hand. Rows and columns count from 1, on a screen of 25 by 80.
 * Several tests first label the rows with their numbers, so that a row which moved or was wiped
 * gives itself away. The window limits where the cursor may go and which rows scroll, while the
 * current colours decide how printed and blanked cells look.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/console/console.h"
#include "core/console/scripted_backend.h"
#include "core/errors/runtime_error.h"
#include "tests/support/error_checks.h"
#include "tests/support/screen_text.h"

namespace pel {
namespace {

using testing::raisesError;
using testing::rowsText;
using testing::shownText;

class ConsoleOutput : public ::testing::Test {
 protected:
  // Labels every row of the screen with its number, so that a test sees which rows moved.
  void labelRows() {
    // Needs the whole screen as its window, since place refuses rows outside it. The labels end
    // well before column 80, so even row 25 does not scroll.
    for (int row = 1; row <= kScreenRows; ++row) {
      console.place(row, 1);
      console.print("row " + std::to_string(row));
    }
  }

  // Declared before console because members are built in this order and the console is given the
  // backend at construction.
  ScriptedBackend backend;
  Console console{backend};
};

TEST_F(ConsoleOutput, StartsBlankInWhiteOnBlackWithTheCursorAtTheTopLeft) {
  EXPECT_EQ(console.screen().text(), std::string(kScreenRows, '\n'));
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 1);
  EXPECT_EQ(console.screen().at(25, 80), (Cell{U' ', 7, 0}));
}

TEST_F(ConsoleOutput, PrintsAtTheCursorInTheCurrentColours) {
  console.place(3, 10);
  console.setColour(14, 1);
  console.print("Hi");
  console.setColour(4);  // keeps the blue background
  console.print("!");

  EXPECT_EQ(console.screen().rowText(3), "         Hi!");
  EXPECT_EQ(console.screen().at(3, 10), (Cell{U'H', 14, 1}));
  EXPECT_EQ(console.screen().at(3, 12), (Cell{U'!', 4, 1}));
  EXPECT_EQ(console.screen().at(3, 9), (Cell{U' ', 7, 0}));
  EXPECT_EQ(console.column(), 13);
}

TEST_F(ConsoleOutput, ACharacterInColumn80MovesTheCursorToTheNextRow) {
  console.place(1, 79);
  console.print("ab");
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.column(), 1);

  // Of the 85 characters, 80 fill row 2 and 5 go on row 3, which leaves the cursor in column 6.
  console.print(std::string(85, 'x'));
  EXPECT_EQ(shownText(console.screen()), std::string(78, ' ') + "ab\n" + std::string(80, 'x') + "\nxxxxx\n");
  EXPECT_EQ(console.row(), 3);
  EXPECT_EQ(console.column(), 6);
}

TEST_F(ConsoleOutput, EndingALineErasesNothing) {
  console.print("keep this row");
  console.place(1, 5);
  console.printLine();
  EXPECT_EQ(console.screen().rowText(1), "keep this row");
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.column(), 1);
}

TEST_F(ConsoleOutput, PrintingOnTheBottomRowScrollsTheWholeScreen) {
  labelRows();
  console.setColour(7, 1);
  console.printLine();  // on row 25, behind "row 25"
  console.print("new");

  std::string expected;
  for (int row = 2; row <= 25; ++row) expected += "row " + std::to_string(row) + "\n";
  expected += "new\n";
  EXPECT_EQ(console.screen().text(), expected);
  EXPECT_EQ(console.row(), 25);
  // The new bottom row is blank in the colours current when it scrolled in.
  EXPECT_EQ(console.screen().at(25, 80), (Cell{U' ', 7, 1}));
}

TEST_F(ConsoleOutput, ScrollingInsideAWindowLeavesTheRowsOutsideAlone) {
  labelRows();
  console.setWindow(17, 20);
  EXPECT_EQ(console.row(), 17);
  EXPECT_EQ(console.column(), 1);
  console.clear();
  // The line ends after "four" and "five" each scroll the four-row window, leaving three, four,
  // five and a blank row. The 80th w then wraps on row 20 and scrolls once more, so "three" is
  // lost and the last two w stand on row 20.
  for (const char* line : {"one", "two", "three", "four", "five"}) console.printLine(line);
  console.print(std::string(82, 'w'));  // wraps at column 80 on the window's bottom row

  EXPECT_EQ(rowsText(console.screen(), 15, 22),
            "row 15\n"
            "row 16\n"
            "four\n"
            "five\n" +
                std::string(80, 'w') +
                "\n"
                "ww\n"
                "row 21\n"
                "row 22\n");
  EXPECT_EQ(console.row(), 20);
  EXPECT_EQ(console.column(), 3);
}

// Many scrolls in one window and then in others: each row shows what was printed on it
// however often the rows have been moved, and a screen drawn after them equals one drawn
// without them, cell for cell.
TEST_F(ConsoleOutput, LongListingsScrolledThroughWindowsKeepEveryRowInItsPlace) {
  // Window 3-20 is 18 rows high: 18 lines scroll it once, at the last line end, while 17 just fit
  // with the cursor on row 20. The one-row windows scroll at every line end and finish blank.
  const struct {
    int top;
    int bottom;
    int lines;
  } cases[] = {{17, 25, 13'000}, {1, 25, 1'000}, {5, 5, 30}, {1, 1, 7}, {24, 25, 51}, {3, 20, 18}, {3, 20, 17}};
  for (const auto& c : cases) {
    SCOPED_TRACE("window " + std::to_string(c.top) + "-" + std::to_string(c.bottom));
    // labelRows has to reach row 1, which the window of the previous case may shut out.
    console.resetWindow();
    labelRows();
    console.setWindow(c.top, c.bottom);
    console.clear();
    for (int line = 0; line < c.lines; ++line) {
      // Changing the colours line by line shows whether they travel with the text when rows move.
      console.setColour(line % 16, line % 8);
      console.printLine("line " + std::to_string(line));
    }
    // Back to the starting colours, or the labels redrawn below would differ from those of the
    // fresh console.
    console.setColour(7, 0);

    const int height = c.bottom - c.top + 1;
    // The cursor ends on a fresh row below the last line; that row is blank once it scrolled in.
    std::string expected;
    for (int row = 1; row <= kScreenRows; ++row) {
      const int line = c.lines - (std::min(c.bottom, c.top + c.lines) - row);
      if (row < c.top || row > c.bottom) {
        expected += "row " + std::to_string(row) + "\n";
      } else if (line >= 0 && line < c.lines && row < c.top + std::min(c.lines, height)) {
        expected += "line " + std::to_string(line) + "\n";
      } else {
        expected += "\n";
      }
    }
    EXPECT_EQ(console.screen().text(), expected);
    if (c.lines >= height) {
      const int bottomLine = c.lines - 1;
      // A window of one row keeps no printed line above the blank one.
      if (height > 1) {
        EXPECT_EQ(console.screen().at(c.bottom - 1, 1), (Cell{U'l', static_cast<std::uint8_t>(bottomLine % 16),
                                                                static_cast<std::uint8_t>(bottomLine % 8)}));
      }
      // The row that scrolled in last is blank in the colours of the line that scrolled it.
      EXPECT_EQ(console.screen().at(c.bottom, 80),
                (Cell{U' ', static_cast<std::uint8_t>(bottomLine % 16), static_cast<std::uint8_t>(bottomLine % 8)}));
    }

    // Drawn again over the whole screen, it is the same screen as a console that never scrolled.
    console.resetWindow();
    console.clear();
    labelRows();
    ScriptedBackend freshBackend;
    Console fresh{freshBackend};
    for (int row = 1; row <= kScreenRows; ++row) {
      fresh.place(row, 1);
      fresh.print("row " + std::to_string(row));
    }
    EXPECT_TRUE(console.screen().sameCells(fresh.screen()));
  }
}

TEST_F(ConsoleOutput, ClearEmptiesOnlyTheWindowInTheCurrentBackground) {
  labelRows();
  console.setWindow(16, 25);
  console.setColour(7, 4);
  // Away from the corner, so that clear must also empty the rows above the cursor and bring it
  // back to row 16.
  console.place(20, 30);
  console.clear();

  EXPECT_EQ(shownText(console.screen()), rowsText(console.screen(), 1, 15));
  EXPECT_EQ(console.screen().rowText(15), "row 15");
  EXPECT_EQ(console.screen().at(16, 1), (Cell{U' ', 7, 4}));
  EXPECT_EQ(console.screen().at(25, 80), (Cell{U' ', 7, 4}));
  EXPECT_EQ(console.screen().at(15, 80), (Cell{U' ', 7, 0}));
  EXPECT_EQ(console.row(), 16);
  EXPECT_EQ(console.column(), 1);
}

TEST_F(ConsoleOutput, ClearWithTheDefaultWindowEmptiesTheWholeScreen) {
  labelRows();
  console.clear();
  EXPECT_EQ(console.screen().text(), std::string(kScreenRows, '\n'));
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 1);
}

TEST_F(ConsoleOutput, ResetWindowGivesTheWholeScreenAndTheTopLeft) {
  console.setWindow(17, 25);
  console.place(19, 8);
  console.resetWindow();
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 1);
  console.place(1, 1);
  console.place(25, 80);
  EXPECT_EQ(console.screen().windowTop, 1);
  EXPECT_EQ(console.screen().windowBottom, 25);
}

TEST_F(ConsoleOutput, PlacingTheCursorOutsideTheWindowIsAnIllegalFunctionCall) {
  console.setWindow(17, 25);
  struct Place {
    int row;
    int column;
  };
  // Rows 16 and 26 lie just outside the window, columns 0 and 81 just outside the screen. Row 1 is
  // on the screen but is refused too, because the window starts at 17.
  for (const Place place :
       {Place{16, 1}, Place{26, 1}, Place{1, 1}, Place{17, 0}, Place{17, 81}, Place{0, 5}}) {
    EXPECT_TRUE(
        raisesError(error_number::kIllegalFunctionCall, [&] { console.place(place.row, place.column); }))
        << place.row << "," << place.column;
  }
  EXPECT_TRUE(raisesError(error_number::kIllegalFunctionCall, [&] { console.place(16); }));
  EXPECT_EQ(console.row(), 17);  // a refused place moves nothing
  EXPECT_EQ(console.column(), 1);
}

TEST_F(ConsoleOutput, PlacingARowAloneKeepsTheColumn) {
  console.place(4, 33);
  console.place(9);
  EXPECT_EQ(console.row(), 9);
  EXPECT_EQ(console.column(), 33);
}

TEST_F(ConsoleOutput, AnImpossibleWindowOrColourIsAnIllegalFunctionCall) {
  struct Window {
    int top;
    int bottom;
  };
  // The top must be at least 1, the bottom at most 25, and the top not below the bottom.
  for (const Window window : {Window{0, 25}, Window{1, 26}, Window{18, 17}, Window{-3, 4}}) {
    EXPECT_TRUE(raisesError(error_number::kIllegalFunctionCall,
                            [&] { console.setWindow(window.top, window.bottom); }))
        << window.top << "-" << window.bottom;
  }
  // The foreground runs from 0 to 15 but the background only to 7, so 16 and 8 are the first
  // values refused.
  EXPECT_TRUE(raisesError(error_number::kIllegalFunctionCall, [&] { console.setColour(16); }));
  EXPECT_TRUE(raisesError(error_number::kIllegalFunctionCall, [&] { console.setColour(7, 8); }));
  EXPECT_TRUE(raisesError(error_number::kIllegalFunctionCall, [&] { console.setColour(-1, 0); }));
  EXPECT_EQ(console.screen().windowTop, 1);
  EXPECT_EQ(console.screen().windowBottom, 25);
}

TEST_F(ConsoleOutput, TabWritesBlanksInTheCurrentColoursOverWhatWasThere) {
  console.print("0123456789abcdef");
  console.place(1, 3);
  // Colour 0 on 7 makes the written blanks differ from untouched cells. They replace the digits 2
  // to 6 in columns 3 to 7, and column 8 keeps its 7.
  console.setColour(0, 7);
  console.tabTo(8);

  EXPECT_EQ(console.screen().rowText(1), "01     789abcdef");
  EXPECT_EQ(console.column(), 8);
  for (int column = 3; column <= 7; ++column) EXPECT_EQ(console.screen().at(1, column), (Cell{U' ', 0, 7}));
  EXPECT_EQ(console.screen().at(1, 8), (Cell{U'7', 7, 0}));
}

TEST_F(ConsoleOutput, TabAtItsColumnWritesNothing) {
  console.print("abcdef");
  console.place(1, 4);
  // A target equal to the cursor's column counts as reached, so no line is ended.
  console.tabTo(4);
  EXPECT_EQ(console.screen().rowText(1), "abcdef");
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 4);
}

TEST_F(ConsoleOutput, TabBehindTheCursorEndsTheLineFirst) {
  console.print("abcdefghij");
  console.place(2, 1);
  console.print("second row");
  console.place(1, 10);
  // Column 5 lies behind column 10, so the cursor first goes to row 2, and the blanks then cover
  // columns 1 to 4 there, wiping "seco" from "second row".
  console.tabTo(5);

  EXPECT_EQ(shownText(console.screen()),
            "abcdefghij\n"
            "    nd row\n");
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.column(), 5);
}

}  // namespace
}  // namespace pel
