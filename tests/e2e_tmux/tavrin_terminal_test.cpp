/*
 * Drives the tavrin program through a real terminal screen, by keys and typed answers, and checks
 * the rows, colours and files that result. A test normally writes things first, because the
 * program reads its reminders from there, then starts it and waits for the menu line before
 * pressing a key. After a key it waits for text that only the new screen can show, and only then
 * reads the screen or the file. Expected values rest on a today of 15 March 2026, a Sunday, unless
 * a date is given as arguments.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/support/terminal_test.h"

namespace pel::e2e {
namespace {

constexpr const char* kMenu = "Scan or End or Type things or Add or Date or Purge";
// Covers dated, monthly, yearly, weekly and daily lines. The first four digits are month and day,
// 0015 being the 15th of any month; 0000 with WEEK falls on Sunday. Lines end in CR LF, and tests
// compare the file byte for byte.
constexpr const char* kThings =
    "0315 2026 Dentist at 3\r\n"
    "0316 2026 Pay rent\r\n"
    "0317 2026 Lunch\r\n"
    "0015 MONT Water plants\r\n"
    "0315 YEAR Birthday\r\n"
    "0000 WEEK Choir\r\n"
    "0000 DALY Vitamins\r\n";

class TavrinTerminal : public TerminalTest {
 protected:
  // Returns once the menu is up, so the caller may press a key at once. A run that ends before its
  // menu must use start() instead, or this wait cannot succeed.
  TmuxTerminal& startTavrin(std::vector<std::string> arguments = {}) {
    start("tavrin", std::move(arguments));
    terminal().waitForText(kMenu);
    return terminal();
  }

  // Waits for the summary of a new pass: its title row names the month.
  CapturedScreen waitForSummary(const std::string& title) {
    // The title alone could match a page still being drawn; the menu is its last line. An old
    // summary of the same month would also match, so call this only after another screen or month
    // has been showing.
    return terminal().waitUntil(
        [&](const CapturedScreen& s) { return s.row(1) == title && s.contains(kMenu); },
        "the summary of " + title);
  }
};

TEST_F(TavrinTerminal, FirstScreenShowsTheDaysSummaryInItsColours) {
  writeFile("things", kThings);
  const CapturedScreen screen = startTavrin().screen();
  // Day 74 is 31 + 28 + 15. The DALY line, Vitamins, is in the file but not in the summary; the T
  // listing does show it.
  EXPECT_EQ(screen.text(),
            "           March, 2026\n"
            "\n"
            "Su    M   Tu    W   Th    F   Sa\n"
            "\n"
            " 1    2    3    4    5    6    7\n"
            " 8    9   10   11   12   13   14\n"
            "15   16   17   18   19   20   21\n"
            "22   23   24   25   26   27   28\n"
            "29   30   31\n"
            "\n"
            "This is day # 74\n"
            "Today is SUNDAY\n"
            " Dentist at 3\n"
            "Tomorrow  Pay rent\n"
            "Coming up 0317 Lunch\n"
            " Water plants\n"
            " Birthday\n"
            " Choir\n"
            "Scan or End or Type things or Add or Date or Purge\n");
  // The arguments are row, first column and number of cells: (7, 1, 2) is the "15", and (7, 3, 3)
  // the gap after it, which shows that the highlight ends with the number.
  EXPECT_EQ(screen.coloursOf(7, 1, 2), (CellColours{0, 7}));  // the selected day
  EXPECT_EQ(screen.coloursOf(7, 3, 3), (CellColours{7, 0}));
  EXPECT_EQ(screen.coloursOf(8, 1, 2), (CellColours{7, 0}));
  EXPECT_EQ(screen.coloursOf(12, 1, 15), (CellColours{6, 0}));  // brown weekday
  EXPECT_EQ(screen.coloursOf(13, 1, 13), (CellColours{4, 0}));
  EXPECT_EQ(screen.coloursOf(14, 1, 18), (CellColours{14, 0}));
  EXPECT_EQ(screen.coloursOf(15, 1, 20), (CellColours{13, 0}));
  EXPECT_EQ(screen.coloursOf(16, 1, 13), (CellColours{7, 0}));
  EXPECT_EQ(screen.coloursOf(19, 1, 50), (CellColours{7, 0}));
}

TEST_F(TavrinTerminal, ScanStepsToTheNextDayWithItsAspirinLine) {
  writeFile("things", kThings);
  startTavrin();
  terminal().press("s");
  const CapturedScreen screen =
      terminal().waitUntil([](const CapturedScreen& s) { return s.contains("This is day # 75"); }, "day 75");
  // Calendar columns are five cells apart, so the 16th starts at column 6.
  EXPECT_EQ(screen.row(7), "15   16   17   18   19   20   21");
  EXPECT_EQ(screen.coloursOf(7, 6, 2), (CellColours{0, 7}));
  EXPECT_EQ(screen.row(12), "Today is MONDAY");
  // No line of things holds this text: the program adds it, which moves the day's own reminders
  // down to row 14.
  EXPECT_EQ(screen.row(13), "Take Aspirin");
  EXPECT_EQ(screen.coloursOf(13, 1, 12), (CellColours{4, 0}));
  EXPECT_EQ(screen.row(14), " Pay rent");
  EXPECT_EQ(screen.row(15), "Tomorrow  Lunch");
  EXPECT_EQ(screen.row(16), kMenu);
}

TEST_F(TavrinTerminal, DatePromptTakesTextsAndIgnoresKeysOutsideTheMenu) {
  writeFile("things", kThings);
  startTavrin();
  // Keys the menu does not know print nothing.
  terminal().type("xz9");
  terminal().press("Enter");
  terminal().press("Left");
  terminal().press("D");
  const CapturedScreen prompt = terminal().waitForText("What date do you want ? ");
  // The menu still on row 19 with an empty row below it shows that the ignored keys neither echoed
  // nor moved the cursor.
  EXPECT_EQ(prompt.row(19), kMenu);
  EXPECT_EQ(prompt.row(20), "");
  EXPECT_EQ(prompt.row(21), "What date do you want ?");
  // A date without a year stays in 2026. 25 December is a Friday in the fourth calendar row, hence
  // row 8, column 26, and it is day 365 - 6 = 359.
  terminal().typeLine("december 25");
  CapturedScreen screen = waitForSummary("         December, 2026");
  EXPECT_EQ(screen.coloursOf(8, 26, 2), (CellColours{0, 7}));
  EXPECT_TRUE(screen.contains("This is day # 359")) << screen.text();
  terminal().press("d");
  terminal().waitForText("What date do you want ? ");
  // A lone "t" goes back to today.
  terminal().typeLine("t");
  screen = waitForSummary("           March, 2026");
  EXPECT_TRUE(screen.contains("This is day # 74")) << screen.text();
}

struct AddCase {
  std::string name;
  std::vector<Step> steps;  // after A
  std::string line;         // appended to things
  std::string shown;        // its line in the summary of 15 March 2026
};

TEST_F(TavrinTerminal, AddsEachKindOfReminderAndShowsItInTheNextSummary) {
  // The cases run in one session and add to the same file, so their order fixes both the file and
  // the rows. Answers become the leading digits: SUN gives 0000, day 15 gives 0015, month 3 with
  // day 15 gives 0315. The one-time case answers "No" at OK? and still expects its line to be
  // stored.
  const std::vector<AddCase> cases = {
      {"one-time",
       {{"What do you want to be reminded of (and what time)?", "D"}, {"OK? ", "No"}},
       "0315 2026 D",
       " D"},
      {"weekly",
       {{"Enter W M or Y plus ENTER For periodic reminders or", "w"},
        {"SUN MON TUE WED THU FRI SAT or NONE", "SUN"},
        {"What do you want to say? ", "Choir, at church"},
        {"on every SUN", ""}},
       "0000 WEEK Choir, at church",
       " Choir"},
      {"monthly",
       {{"plus ENTER", "M"},
        {"What day of the MONTH do you want to be reminded", "15"},
        {"of each month", "Water plants"},
        {"of every month", ""}},
       "0015 MONT Water plants",
       " Water plants"},
      {"yearly",
       {{"plus ENTER", "Y"},
        {"In what MONTH do you want to be reminded", "3"},
        {"What DAY of MAR do you want to be reminded", "15"},
        {"each YEAR", "Birthday"},
        {"every Year", ""}},
       "0315 YEAR Birthday",
       " Birthday"},
  };
  writeFile("things", "");
  startTavrin();
  std::string expected;
  int row = 13;  // below "Today is SUNDAY" on row 12
  for (const AddCase& add : cases) {
    SCOPED_TRACE(add.name);
    terminal().press("A");
    converse(add.steps);
    // Each added reminder pushes the menu down one row, from 13 to 14 and at last to 17, so the
    // menu on row + 1 tells the new summary from the old one.
    const CapturedScreen screen = terminal().waitUntil(
        [&](const CapturedScreen& s) { return s.row(row + 1) == kMenu; }, "the new summary");
    // Comparing the whole file also proves that earlier lines survive each addition.
    expected += add.line + "\r\n";
    EXPECT_EQ(readFile("things"), expected);
    EXPECT_EQ(screen.row(row), add.shown);
    ++row;
  }
}

TEST_F(TavrinTerminal, TypeListsTheFileAndShowsTheMenuAgain) {
  writeFile("things", kThings);
  startTavrin();
  terminal().press("T");
  // The summary had its menu on row 19; on row 8 it can only follow the seven listed lines.
  const CapturedScreen screen =
      terminal().waitUntil([](const CapturedScreen& s) { return s.row(8) == kMenu; }, "the listing");
  EXPECT_EQ(screen.text(),
            "0315 2026 Dentist at 3\n"
            "0316 2026 Pay rent\n"
            "0317 2026 Lunch\n"
            "0015 MONT Water plants\n"
            "0315 YEAR Birthday\n"
            "0000 WEEK Choir\n"
            "0000 DALY Vitamins\n"
            "Scan or End or Type things or Add or Date or Purge\n");
}

TEST_F(TavrinTerminal, PurgeEditsDeletesAndKeepsABackup) {
  writeFile("things", kThings);
  startTavrin();
  terminal().press("P");
  const CapturedScreen opening = terminal().waitForText("otherwise quit purge? ");
  EXPECT_EQ(opening.text(),
            "                         Purge THINGS Routine\n"
            "Enter Y to delete a line, anything else saves the line as it is\n"
            "\n"
            "To edit lines enter an E at this time otherwise quit purge?\n");
  // Column 7 of row 2 is the "Y" of "Enter Y", picked out in its own colour.
  EXPECT_EQ(opening.coloursOf(2, 7), (CellColours{2, 0}));
  terminal().typeLine("e");
  // Each pair is the text to wait for and the reply. Here d or D deletes, E asks for a new line,
  // and an empty or other reply such as "zz" keeps the line: seven lines become five, one of them
  // retyped.
  converse({{"0315 2026 Dentist at 3", "d"},
            {"0316 2026 Pay rent", ""},
            {"0317 2026 Lunch", "E"},
            {"Retype the whole line", "0317 2026 Lunch with Ana"},
            {"0015 MONT Water plants", ""},
            {"0315 YEAR Birthday", "D"},
            {"0000 WEEK Choir", ""},
            {"0000 DALY Vitamins", "zz"}});
  const CapturedScreen screen = waitForSummary("           March, 2026");
  EXPECT_EQ(readFile("things"),
            "0316 2026 Pay rent\r\n0317 2026 Lunch with Ana\r\n0015 MONT Water plants\r\n0000 WEEK Choir\r\n"
            "0000 DALY Vitamins\r\n");
  EXPECT_EQ(readFile("things.bak"), kThings);
  // With Dentist deleted, the following reminders move up one row from 14 and 15.
  EXPECT_EQ(screen.row(13), "Tomorrow  Pay rent");
  EXPECT_EQ(screen.row(14), "Coming up 0317 Lunch with Ana");
}

TEST_F(TavrinTerminal, PurgeAnsweredOtherwiseTouchesNothing) {
  writeFile("things", kThings);
  startTavrin();
  terminal().press("P");
  terminal().waitForText("otherwise quit purge? ");
  terminal().typeLine("");
  waitForSummary("           March, 2026");
  EXPECT_EQ(readFile("things"), kThings);
  // The backup belongs to the editing walk, so quitting at the opening question must not leave
  // one.
  EXPECT_FALSE(std::filesystem::exists("things.bak"));
}

TEST_F(TavrinTerminal, EndLeavesTheMenuLineLastWithStatusZero) {
  writeFile("things", kThings);
  startTavrin({"march", "15,", "1991"});
  terminal().press("e");
  const testing::TerminalExit exit = terminal().waitForExit();
  EXPECT_EQ(exit.status, exit_status::kSucceeded);
  // The surrounding spaces matter: stty writes a disabled setting as "-icanon", which must not
  // match, and " echo " must not be found inside "echoe". Both settings have to be back on after
  // the program ends.
  EXPECT_NE(exit.stty.find(" icanon "), std::string::npos) << exit.stty;
  EXPECT_NE(exit.stty.find(" echo "), std::string::npos) << exit.stty;
  const CapturedScreen screen = terminal().screen();
  EXPECT_EQ(screen.row(1), "           March, 1991");
  EXPECT_TRUE(screen.contains("Today is FRIDAY")) << screen.text();
  EXPECT_TRUE(screen.contains(kMenu)) << screen.text();
}

// Under LANG=C the terminal is driven in ASCII: a letter it cannot show is "?", and neither a
// bidirectional override nor UTF-8 (whose bytes an 8-bit terminal obeys as controls) reaches it;
// the last screen left after the end is the same.
TEST_F(TavrinTerminal, InTheCLocaleTheScreenIsAsciiAndNothingActsOnTheTerminal) {
  // The bytes are an e with acute accent, U+202E and U+201B, whose last byte 9B is a control on an
  // 8-bit terminal. The accent and U+201B become "?", while the override vanishes. The literal is
  // split because the "e" of "evil" would otherwise be read as another hex digit of \xAE.
  writeFile("things", "0315 2026 caf\xC3\xA9 \xE2\x80\xAE"
                      "evil \xE2\x80\x9B end\r\n");
  testing::TerminalProgram run;
  run.program = testing::programPath("tavrin");
  // LC_ALL and LC_CTYPE take precedence over LANG, so they must be unset for LANG=C to count.
  run.shellSetup = "unset LC_ALL LC_CTYPE; export LANG=C";
  start(run);
  const CapturedScreen screen = terminal().waitForText(kMenu);
  EXPECT_TRUE(screen.contains(" caf? evil ? end")) << screen.text();
  terminal().press("E");
  EXPECT_EQ(terminal().waitForExit().status, exit_status::kSucceeded);
  const CapturedScreen last = terminal().screen();
  EXPECT_TRUE(last.contains(" caf? evil ? end")) << last.text();
}

TEST_F(TavrinTerminal, AMissingFileEndsTheAgendaWithItsReason) {
  start("tavrin");
  const testing::TerminalExit exit = terminal().waitForExit();
  EXPECT_EQ(exit.status, exit_status::kFailed);
  const CapturedScreen screen = terminal().screen();
  EXPECT_TRUE(screen.contains("tavrin: File not found: things")) << screen.text();
  EXPECT_TRUE(screen.contains("tavrin: create it with `: > things`")) << screen.text();
  // The calendar is drawn before the missing file ends the run, so the day line stays on screen
  // above the error.
  EXPECT_TRUE(screen.contains("This is day # 74")) << screen.text();
  EXPECT_FALSE(screen.contains(kMenu)) << screen.text();
  EXPECT_FALSE(std::filesystem::exists("things"));
}

}  // namespace
}  // namespace pel::e2e
