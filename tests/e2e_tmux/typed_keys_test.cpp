// Keys and texts an ordinary terminal gives beyond the PC keyboard's: Alt chords, Tab, and
// characters of two columns or none.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/terminal_test.h"

namespace pel::e2e {
namespace {

constexpr const char* kLegendLast = " F,S and A are used AFTER selecting a date";
constexpr const char* kMenu = "Scan or End or Type things or Add or Date or Purge";
constexpr const char* kWhat = "What do you want to be reminded of (and what time)?";

class TypedKeys : public TerminalTest {};

TEST_F(TypedKeys, AltChordsDoNothingInTheCommandLoops) {
  writeFile("tolva", "0315 2026 Dentist\r\n");
  start("pelmark");
  terminal().waitForText(kLegendLast);
  // Alt-Q, Alt-A, Alt-N and Alt-T, then a key that shows: had a chord acted, the sign-off or a
  // dialog would have taken the Right arrow.
  for (const char* chord : {"M-q", "M-a", "M-n", "M-t"}) terminal().press(chord);
  terminal().press("Right");
  const CapturedScreen screen =
      waitForRow(2, "    March, 2026                April, 2026                 May, 2026");
  EXPECT_EQ(screen.row(15), kLegendLast);
  EXPECT_FALSE(screen.contains("You have chosen")) << screen.text();

  writeFile("things", "0316 2026 Pay rent\r\n");
  start("tavrin");
  terminal().waitForText(kMenu);
  for (const char* chord : {"M-e", "M-s", "M-a", "M-q"}) terminal().press(chord);
  terminal().press("s");
  // One step, from the S alone.
  const CapturedScreen stepped = terminal().waitForText("This is day # 75");
  EXPECT_TRUE(stepped.contains(kMenu)) << stepped.text();
  EXPECT_FALSE(terminal().ended());
}

TEST_F(TypedKeys, APromptTypesNoAltChordButKeepsTab) {
  writeFile("tolva", "0101 YEAR Happy New Year!!!\r\n");
  start("pelmark");
  terminal().waitForText(kLegendLast);
  terminal().press("A");
  terminal().waitForText(kWhat);
  terminal().type("a");
  terminal().press("M-x");
  terminal().press("Tab");
  terminal().type("b");
  // The Tab shows as one cell, the code page 437 glyph of byte 9.
  terminal().waitForText("a\u25CBb");
  terminal().press("Enter");
  const CapturedScreen ok = terminal().waitForText("OK? ");
  EXPECT_TRUE(ok.contains("0315 2026 a\u25CBb")) << ok.text();
  terminal().press("Enter");
  terminal().waitUntil([](const CapturedScreen& s) { return !s.contains("OK?"); }, "the dialog closed");
  EXPECT_EQ(readFile("tolva"), "0101 YEAR Happy New Year!!!\r\n0315 2026 a\tb\r\n");

  // The offset's number ends at the Tab: -3 days, to 12 March, not -31 to 12 February.
  terminal().press("N");
  terminal().waitForText("offset ? ");
  terminal().type("-3");
  terminal().press("Tab");
  terminal().type("1");
  terminal().press("Enter");
  const CapturedScreen moved =
      terminal().waitUntil([](const CapturedScreen& s) { return !s.contains("offset"); }, "the redraw");
  EXPECT_EQ(moved.row(2), "  February, 2026               March, 2026                April, 2026");
  EXPECT_EQ(moved.coloursOf(6, 40, 2), (CellColours{15, 0}));  // 12 March, the day prompted for
}

TEST_F(TypedKeys, WideCharactersKeepTheirNeighboursAndRowsAligned) {
  writeFile("tolva",
            "0315 2026 \U0001F382 \u751F\u65E5\u5FEB\u4E50 party at 8\r\n0315 2026 Cafe\u0301 au lait\r\n");
  start("pelmark");
  CapturedScreen screen = terminal().waitForText(kLegendLast);
  EXPECT_EQ(screen.row(17), " \U0001F382 \u751F\u65E5\u5FEB\u4E50 party at 8");
  EXPECT_EQ(screen.row(18), " Cafe\u0301 au lait");
  EXPECT_FALSE(screen.contains("\uFFFD")) << screen.text();

  // One that would straddle column 80 starts the next row; the menu line comes after it.
  writeFile("things", "0315 2026 " + std::string(78, 'x') + "\u751F\u65E5 end\r\n");
  start("tavrin");
  screen = terminal().waitForText(kMenu);
  EXPECT_EQ(screen.row(13), " " + std::string(78, 'x'));
  EXPECT_EQ(screen.row(14), "\u751F\u65E5 end");
  EXPECT_EQ(screen.row(15), kMenu);
  EXPECT_FALSE(screen.contains("\uFFFD")) << screen.text();
}

}  // namespace
}  // namespace pel::e2e
