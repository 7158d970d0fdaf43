#include <gtest/gtest.h>

#include <string>

#include "tests/support/terminal_test.h"

namespace pel::e2e {
namespace {

// The programs switch the terminal's keypad to application mode, in which its keys send
// ESC O sequences that the terminal description does not name. They must still act as the
// digits and signs printed on them, never as the letters of their sequences (ESC O t is
// keypad 4, and a T on its own would go to today).
class KeypadTerminal : public TerminalTest {};

TEST_F(KeypadTerminal, KeypadDigitsStepMonthsAndTypeAnOffset) {
  start("pelmark");
  terminal().waitForText(" F,S and A are used AFTER selecting a date");

  terminal().press("KP4");
  waitForRow(2, "   January, 2026             February, 2026               March, 2026");
  terminal().press("KP6");
  terminal().press("KP6");
  waitForRow(2, "    March, 2026                April, 2026                 May, 2026");

  terminal().press("N");
  terminal().waitForText("What date do you want or +/- offset ? ");
  for (const char* key : {"KP-", "KP3", "KP0"}) terminal().press(key);
  terminal().waitForText("What date do you want or +/- offset ? -30");
  terminal().press("KPEnter");
  // 15 April 2026 less 30 days is 16 March, the prompted day, bright white on black in
  // today's month.
  const CapturedScreen screen =
      waitForRow(2, "  February, 2026               March, 2026                April, 2026");
  EXPECT_EQ(screen.row(7), "15 16 17 18 19 20 21       15 16 17 18 19 20 21       12 13 14 15 16 17 18");
  EXPECT_EQ(screen.coloursOf(7, 31, 2), (CellColours{15, 0}));
  EXPECT_EQ(screen.coloursOf(7, 28, 2), (CellColours{0, 7}));
}

}  // namespace
}  // namespace pel::e2e
