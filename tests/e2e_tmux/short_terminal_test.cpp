// The programs on terminals other than the 80x25 they are laid out for: one row short (the
// common 80x24 window), and terminals whose TERM names no usable description.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/support/terminal_test.h"

namespace pel::e2e {
namespace {

constexpr const char* kTooSmall = "Terminal is smaller than 80x25: enlarge it";
constexpr const char* kMenu = "Scan or End or Type things or Add or Date or Purge";
constexpr const char* kLegendLast = " F,S and A are used AFTER selecting a date";

// Reminders for 15 March 2026, enough for a second page: `monthly` monthly ones first, then
// `dated` one-time ones.
std::string remindersFor15March(int monthly, int dated) {
  std::string file;
  for (int i = 1; i <= monthly; ++i) file += "0015 MONT Monthly " + std::to_string(i) + "\r\n";
  for (int i = 1; i <= dated; ++i) file += "0315 2026 Item " + std::to_string(i) + "\r\n";
  return file;
}

class ShortTerminal : public TerminalTest {
 protected:
  TmuxTerminal& startOn(const std::string& program, int rows, std::string shellSetup = {}) {
    testing::TerminalProgram run;
    run.program = testing::programPath(program);
    run.rows = rows;
    run.shellSetup = std::move(shellSetup);
    return start(run);
  }

  // The screen as the user sees it now: never the notice, and the row the user must answer last.
  CapturedScreen waitForLastRow(const std::string& text) {
    CapturedScreen screen = waitForRow(24, text);
    EXPECT_FALSE(screen.contains(kTooSmall)) << screen.text();
    return screen;
  }
};

TEST_F(ShortTerminal, PelmarksPagingPromptAndTheRestOfTheList) {
  writeFile("tolva", remindersFor15March(0, 10));
  startOn("pelmark", 24);
  // Rows 2-25: the main screen's first row is empty.
  CapturedScreen screen = waitForLastRow("more - Hit ENTER");
  EXPECT_EQ(screen.row(1), "  February, 2026               March, 2026                April, 2026");
  EXPECT_EQ(screen.row(14), kLegendLast);
  EXPECT_EQ(screen.row(16), " Item 1");
  terminal().press("Enter");
  // The rest of the list leaves row 25 empty: rows 1-24 show.
  screen = waitForRow(18, " Item 10");
  EXPECT_EQ(screen.row(2), "  February, 2026               March, 2026                April, 2026");
  EXPECT_EQ(screen.row(15), kLegendLast);
  terminal().press("q");
  terminal().waitForText("ENTER to end");
  terminal().press("Enter");
  EXPECT_EQ(terminal().waitForExit().status, exit_status::kSucceeded);
}

TEST_F(ShortTerminal, TavrinsSummaryPagingPromptAndMenuLine) {
  writeFile("things", remindersFor15March(6, 10));
  startOn("tavrin", 24);
  // The page has scrolled the title away; row 25 holds the prompt, so rows 2-25 show.
  CapturedScreen screen = waitForLastRow("more - Hit ENTER");
  EXPECT_EQ(screen.row(23), " Item 8");
  EXPECT_EQ(screen.row(15), " Monthly 6");
  terminal().press("Enter");
  // The cleared page starts at row 1 again, and so does the view.
  screen = waitForRow(3, kMenu);
  EXPECT_EQ(screen.row(1), " Item 9");
  EXPECT_EQ(screen.row(2), " Item 10");
  terminal().press("e");
  EXPECT_EQ(terminal().waitForExit().status, exit_status::kSucceeded);
}

TEST_F(ShortTerminal, TavrinsSummaryFillingTheScreen) {
  // Eleven header rows, twelve monthly reminders and the menu line on row 24; the cursor
  // waits on row 25, so rows 2-25 show.
  writeFile("things", remindersFor15March(12, 0));
  startOn("tavrin", 24);
  CapturedScreen screen = waitForRow(23, kMenu);
  EXPECT_FALSE(screen.contains(kTooSmall)) << screen.text();
  EXPECT_EQ(screen.row(22), " Monthly 12");
  EXPECT_EQ(screen.row(1), "Su    M   Tu    W   Th    F   Sa");
  terminal().press("d");
  // The prompt scrolls the screen by a row and stays in sight.
  screen = waitForLastRow("What date do you want ?");
  EXPECT_EQ(screen.row(22), kMenu);
  terminal().typeLine("t");
  screen = waitForRow(23, kMenu);
  EXPECT_EQ(screen.row(22), " Monthly 12");
}

TEST_F(ShortTerminal, PelmarksAddDialogShowsEveryQuestionAndTheAnswer) {
  writeFile("tolva", remindersFor15March(0, 1));
  startOn("pelmark", 24);
  terminal().waitForText(kLegendLast);
  terminal().press("A");
  CapturedScreen screen = terminal().waitForText("What do you want to be reminded of (and what time)?");
  EXPECT_TRUE(screen.contains("You have chosen to add something on  15 March 2026")) << screen.text();
  terminal().typeLine("Dentist at 9");
  screen = waitForLastRow("OK?");
  EXPECT_EQ(screen.row(23), "0315 2026 Dentist at 9");
  terminal().typeLine("");
  terminal().waitUntil([](const CapturedScreen& s) { return !s.contains("OK?") && s.contains(kLegendLast); },
                       "the main screen again");
  EXPECT_EQ(readFile("tolva"), remindersFor15March(0, 1) + "0315 2026 Dentist at 9\r\n");
}

TEST_F(ShortTerminal, PelmarksPurgeWalkShowsEachLineAsItIsAsked) {
  // Past lines, which the purge walk offers and the main screen does not list.
  std::string file;
  for (int item = 1; item <= 24; ++item) file += "0101 2026 Item " + std::to_string(item) + "\r\n";
  writeFile("tolva", file);
  startOn("pelmark", 24);
  terminal().waitForText(kLegendLast);
  terminal().press("P");
  converse({{"To purge Periodic reminders", ""}, {"To edit any line in the file", ""}});
  // Every line of the walk is in sight when it is asked, the last ones on the bottom rows.
  CapturedScreen asked;
  for (int item = 1; item <= 24; ++item) {
    const std::string line = "0101 2026 Item " + std::to_string(item);
    asked = terminal().waitUntil(
        [&line](const CapturedScreen& s) {
          for (int row = 1; row < 24; ++row) {
            if (s.row(row) == line && s.row(row + 1).starts_with("Delete")) return true;
          }
          return false;
        },
        line + " asked");
    EXPECT_FALSE(asked.contains(kTooSmall)) << asked.text();
    terminal().typeLine("");
  }
  EXPECT_EQ(asked.row(23), "0101 2026 Item 24");
  terminal().waitForText(kLegendLast);
  EXPECT_EQ(readFile("tolva"), file);
}

TEST_F(ShortTerminal, BelowEightyByTwentyFourTheNoticeStays) {
  writeFile("things", remindersFor15March(1, 0));
  startOn("tavrin", 23);
  terminal().waitForText(kTooSmall);
  terminal().resize(80, 24);
  const CapturedScreen screen = waitForRow(14, kMenu);
  EXPECT_FALSE(screen.contains(kTooSmall)) << screen.text();
  EXPECT_EQ(screen.row(1), "           March, 2026");
}

// A TERM that names no usable description: the screen works through one every terminal
// understands, and the notice says which and what to set once the program has ended.
struct UnusableTermCase {
  const char* name;
  const char* shellSetup;
  const char* notice;
};

void PrintTo(const UnusableTermCase& c, std::ostream* os) { *os << c.name; }

class UnusableTerm : public ShortTerminal, public ::testing::WithParamInterface<UnusableTermCase> {};

TEST_P(UnusableTerm, WorksAsAnsiAndSaysWhatToSet) {
  writeFile("things", remindersFor15March(1, 1));
  startOn("tavrin", 25, GetParam().shellSetup);
  CapturedScreen screen = waitForRow(15, kMenu);
  EXPECT_EQ(screen.row(1), "           March, 2026");
  EXPECT_EQ(screen.row(13), " Monthly 1");
  terminal().press("s");
  screen = terminal().waitForText("This is day # 75");
  terminal().press("e");
  EXPECT_EQ(terminal().waitForExit().status, exit_status::kSucceeded);
  terminal().waitForText(std::string(GetParam().notice) + "; using ansi (try TERM=xterm-256color)");
}

INSTANTIATE_TEST_SUITE_P(Terms, UnusableTerm,
                         ::testing::Values(UnusableTermCase{"unset", "unset TERM", "tavrin: TERM is not set"},
                                           UnusableTermCase{"dumb", "export TERM=dumb",
                                                            "tavrin: TERM=dumb cannot move the cursor"},
                                           UnusableTermCase{"unknown", "export TERM=no-such-term",
                                                            "tavrin: TERM=no-such-term is unknown here"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShortTerminal, KeysOnTheTerminalWithTheScreenInAFileEndAtOnce) {
  startOn("pelmark", 25, "exec > screen.txt");
  EXPECT_EQ(terminal().waitForExit().status, exit_status::kNotRun);
  EXPECT_EQ(readFile("screen.txt"), "");
  const CapturedScreen screen = terminal().waitForText("pelmark: standard output is not a terminal");
  EXPECT_TRUE(screen.contains("pelmark:   pelmark < /dev/null | cat")) << screen.text();
  EXPECT_FALSE(std::filesystem::exists("tolva"));
}

}  // namespace
}  // namespace pel::e2e
