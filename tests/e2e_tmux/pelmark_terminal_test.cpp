/*
 * Runs the pelmark program in a tmux terminal and checks what a user would see: the text of rows,
 * the colours of cells and the contents of the reminder file. Each test starts the program through
 * startPelmark, sends keys or typed answers, and waits for a text or row before it looks at
 * anything, because the program draws in its own time. The day counted as today is 15 March 2026,
 * a Sunday, and the expected titles, colours and due reminders all rest on that. Rows and columns
 * count from 1.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/support/terminal_test.h"

namespace pel::e2e {
namespace {

// The lowest line of the main screen, so startPelmark takes its appearance as the sign that the
// screen is drawn and keys can be sent.
constexpr const char* kLegendLast = " F,S and A are used AFTER selecting a date";
constexpr const char* kSeedFile = "0101 YEAR Happy New Year!!!\r\n";

struct Month {
  std::string name;
  int year;
};

// Row 2 of the main screen: each grid's title, "name, year ", centred over its 20 columns at
// left columns 1, 28 and 55.
std::string titleRow(const Month& previous, const Month& selected, const Month& next) {
  // Each title is centred with its trailing blank included. "March, 2026 " has 12 characters, so
  // (20 - 12) / 2 gives 4 blanks, and with left at 28 the row is padded to 27 + 4 = 31 characters
  // before the title is added. Even the longest month name ends well before the next grid, so
  // resize only ever lengthens the row.
  std::string row;
  int left = 1;
  for (const Month* month : {&previous, &selected, &next}) {
    const std::string title = month->name + ", " + std::to_string(month->year) + " ";
    // NOLINTNEXTLINE(bugprone-misplaced-widening-cast): the column, a small int
    row.resize(static_cast<std::size_t>(left - 1 + (20 - static_cast<int>(title.size())) / 2), ' ');
    row += title;
    left += 27;
  }
  // Drops the blank that ends the last title, since captured rows carry no trailing blanks.
  return row.substr(0, row.size() - 1);
}

// The titles on today's month, used wherever a test must know that the program is back at, or
// never left, March 2026.
const std::string kMarch2026Titles = titleRow({"February", 2026}, {"March", 2026}, {"April", 2026});
const std::string kDecember1990Titles = titleRow({"November", 1990}, {"December", 1990}, {"January", 1991});

class PelmarkTerminal : public TerminalTest {
 protected:
  // Returns only after the main screen has appeared, so a test can press keys or take the screen
  // at once. Files a test wants the program to find must be written before this call.
  TmuxTerminal& startPelmark(std::vector<std::string> arguments = {}) {
    start("pelmark", std::move(arguments));
    terminal().waitForText(kLegendLast);
    return terminal();
  }
};

TEST_F(PelmarkTerminal, FirstScreenShowsThreeMonthsTheLegendAndCreatesTheSeedFile) {
  const CapturedScreen screen = startPelmark().screen();
  EXPECT_EQ(screen.text(),
            "\n"
            "  February, 2026               March, 2026                April, 2026\n"
            "\n"
            "Su M  Tu W  Th F  Sa       Su M  Tu W  Th F  Sa       Su M  Tu W  Th F  Sa\n"
            " 1  2  3  4  5  6  7        1  2  3  4  5  6  7                 1  2  3  4\n"
            " 8  9 10 11 12 13 14        8  9 10 11 12 13 14        5  6  7  8  9 10 11\n"
            "15 16 17 18 19 20 21       15 16 17 18 19 20 21       12 13 14 15 16 17 18\n"
            "22 23 24 25 26 27 28       22 23 24 25 26 27 28       19 20 21 22 23 24 25\n"
            "                           29 30 31                   26 27 28 29 30\n"
            "\n"
            "\n"
            "\n"
            "Today, Quit, Newdate, Arrows, Add or Purge\n"
            "First date Second date for days between\n"
            " F,S and A are used AFTER selecting a date\n");

  // Today's month is a red block with yellow digits, today itself black on white, and the
  // fill after the 31st light magenta on red; the other months are black on white.
  EXPECT_EQ(screen.coloursOf(5, 28, 21), (CellColours{14, 4}));
  // A grid is 21 columns wide, three for each day, so March covers columns 28 to 48. The 15th is a
  // Sunday and takes the first two columns of row 7; the next check covers the 19 that remain.
  EXPECT_EQ(screen.coloursOf(7, 28, 2), (CellColours{0, 7}));
  EXPECT_EQ(screen.coloursOf(7, 30, 19), (CellColours{14, 4}));
  EXPECT_EQ(screen.coloursOf(9, 28, 9), (CellColours{14, 4}));
  // 29, 30 and 31 fill nine columns, 28 to 36, which leaves 12 for the fill.
  EXPECT_EQ(screen.coloursOf(9, 37, 12), (CellColours{13, 4}));
  EXPECT_EQ(screen.coloursOf(5, 1, 21), (CellColours{0, 7}));
  EXPECT_EQ(screen.coloursOf(5, 55, 9), (CellColours{0, 7}));  // April's indent
  EXPECT_EQ(screen.coloursOf(9, 55, 21), (CellColours{0, 7}));
  // Between the grids and under them the screen keeps white on black.
  EXPECT_EQ(screen.coloursOf(5, 22, 6), (CellColours{7, 0}));
  // The legend's key letters are bright white, the rest white.
  for (const int column : {1, 8, 14, 31, 38}) EXPECT_EQ(screen.coloursOf(13, column), (CellColours{15, 0}));
  EXPECT_EQ(screen.coloursOf(13, 2, 4), (CellColours{7, 0}));
  EXPECT_EQ(screen.coloursOf(14, 1), (CellColours{15, 0}));
  EXPECT_EQ(screen.coloursOf(14, 12), (CellColours{15, 0}));
  EXPECT_EQ(screen.coloursOf(15, 1, 42), (CellColours{7, 0}));

  // The test wrote no reminder file, so the program itself must have created this one, with CRLF
  // at the end of the line.
  EXPECT_EQ(readFile("tolva"), kSeedFile);
}

struct MonthStepCase {
  std::vector<std::string> keys;
  std::string titles;  // row 2
};

TEST_F(PelmarkTerminal, MonthStepsByArrowsAndDigitsAcrossYearEnds) {
  // The digits 4 and 6 step like the left and right arrows, and three steps back from March 2026
  // reach December of the year before.
  const std::vector<MonthStepCase> cases = {
      {{"Right"}, titleRow({"March", 2026}, {"April", 2026}, {"May", 2026})},
      {{"Left"}, titleRow({"January", 2026}, {"February", 2026}, {"March", 2026})},
      {{"6", "6"}, titleRow({"April", 2026}, {"May", 2026}, {"June", 2026})},
      {{"4", "4", "4"}, titleRow({"November", 2025}, {"December", 2025}, {"January", 2026})},
      // Ten steps on from March is January of the next year; the day stays the 15th.
      {{"Right", "Right", "Right", "Right", "Right", "Right", "Right", "Right", "Right", "Right"},
       titleRow({"December", 2026}, {"January", 2027}, {"February", 2027})},
  };
  startPelmark();
  for (const MonthStepCase& step : cases) {
    SCOPED_TRACE(step.titles);
    for (const std::string& key : step.keys) terminal().press(key);
    waitForRow(2, step.titles);
    // T goes back to today.
    terminal().press("T");
    // Waiting for March again gives each case the same start; otherwise the steps would add up
    // from one case to the next.
    waitForRow(2, kMarch2026Titles);
  }
}

TEST_F(PelmarkTerminal, DatePromptTakesDatesAndOffsetsAndMarksTheDateReached) {
  startPelmark();
  terminal().press("N");
  terminal().waitForText("What date do you want or +/- offset ? ");
  EXPECT_EQ(terminal().screen().row(17), "What date do you want or +/- offset ?");
  // The year may have two digits: 90 is taken as 1990.
  terminal().typeLine("12/25/90");
  CapturedScreen screen = waitForRow(2, kDecember1990Titles);
  // In a month other than today's, the prompted date is yellow on blue.
  EXPECT_EQ(screen.row(9), "25 26 27 28 29 30          23 24 25 26 27 28 29       27 28 29 30 31");
  // 25 December 1990 is a Tuesday, the third column of its grid: 28 + 2 * 3 = 34. The 13 columns
  // after it, 36 to 48, keep the plain colours.
  EXPECT_EQ(screen.coloursOf(9, 34, 2), (CellColours{14, 1}));
  EXPECT_EQ(screen.coloursOf(9, 36, 13), (CellColours{0, 7}));

  // A date the calendar lacks is refused without a word; nothing moves.
  terminal().press("N");
  terminal().waitForText("What date do you want or +/- offset ? ");
  terminal().typeLine("2/30/1991");
  // Row 2 showed December before the answer too, so waiting for the title alone could succeed
  // before the program had reacted. The wait therefore also asks for the prompt to be gone and row
  // 16 to be empty.
  screen = terminal().waitUntil(
      [](const CapturedScreen& s) {
        return !s.contains("offset") && s.row(2) == kDecember1990Titles && s.row(16).empty();
      },
      "the redraw");
  EXPECT_EQ(screen.row(2), kDecember1990Titles);
  EXPECT_EQ(screen.row(16), "");

  // An offset counts from the selected date: 25 December 1990 + 82 days is 17 March 1991.
  terminal().press("N");
  terminal().waitForText("What date do you want or +/- offset ? ");
  // The word after the number is ignored, so "+82 days" counts like "+82".
  terminal().typeLine("+82 days");
  screen = waitForRow(2, titleRow({"February", 1991}, {"March", 1991}, {"April", 1991}));
  // 17 March 1991 is a Sunday in the fourth week of its grid, hence row 8 and the grid's first
  // column.
  EXPECT_EQ(screen.coloursOf(8, 28, 2), (CellColours{14, 1}));

  // Back in today's month the prompted day is bright white on black, today black on white.
  terminal().press("N");
  terminal().waitForText("What date do you want or +/- offset ? ");
  terminal().typeLine("3/22/2026");
  screen = waitForRow(2, kMarch2026Titles);
  EXPECT_EQ(screen.coloursOf(8, 28, 2), (CellColours{15, 0}));
  EXPECT_EQ(screen.coloursOf(7, 28, 2), (CellColours{0, 7}));
}

struct AddCase {
  std::string name;
  std::vector<Step> steps;  // after A
  std::string line;         // appended to tolva
  CellColours listed;       // the colours it is listed in on 15 March 2026
};

TEST_F(PelmarkTerminal, AddsEachKindOfReminderAndListsItAfterTheNextRedraw) {
  // Every reminder is made to fall due on 15 March 2026: that date, every day, Sunday, the 15th of
  // each month, and each 15 March. Each step pairs a text to wait for with the answer typed. The
  // letters for the kinds work in either case, and an empty answer or "yes" confirms.
  const std::vector<AddCase> cases = {
      {"one-time",
       {{"What do you want to be reminded of (and what time)?", "Dentist at 3, bring card"}, {"OK? ", ""}},
       "0315 2026 Dentist at 3, bring card",
       {15, 0}},
      {"daily",
       {{"plus ENTER For periodic", "d"}, {"What do you want to say? ", "Vitamins"}, {"OK? ", ""}},
       "0000 DALY Vitamins",
       {7, 0}},
      {"weekly",
       {{"plus ENTER For periodic", "W"},
        {"SUN MON TUE WED THU FRI SAT or NONE", "sunday"},
        {"What do you want to say? ", "Choir"},
        {"on every SUN", "yes"}},
       "0000 WEEK Choir",
       {7, 0}},
      {"monthly",
       {{"plus ENTER For periodic", "M"},
        {"What day of the month1 do you want to be reminded", "15"},
        {"of each month", "Water plants"},
        {"of every month", ""}},
       "0015 MONT Water plants",
       {7, 0}},
      {"yearly",
       {{"plus ENTER For periodic", "y"},
        {"In what MONTH do you want to be reminded", "march"},
        {"What day of MAR do you want to be reminded", "15"},
        {"each YEAR", "Birthday"},
        {"every Year", ""}},
       "0315 YEAR Birthday",
       {7, 0}},
  };
  startPelmark();
  // Grows with each case, because all five run in one session and each line is appended to the
  // same file. Comparing the whole file also shows that earlier lines were left untouched.
  std::string expected = kSeedFile;
  for (const AddCase& add : cases) {
    SCOPED_TRACE(add.name);
    terminal().press("A");
    converse(add.steps);
    // The dialog leaves rows 16-25 blank and does not redraw; T does.
    terminal().waitUntil([](const CapturedScreen& s) { return s.row(16).empty() && s.row(17).empty(); },
                         "the dialog closed");
    expected += add.line + "\r\n";
    EXPECT_EQ(readFile("tolva"), expected);
    terminal().press("T");
    // The listed text starts at index 9, the blank after the kind, and ends before the first
    // comma. In the one-time line the comma is at index 22, so 22 - 9 = 13 characters are taken: "
    // Dentist at 3".
    const std::string shown = add.line.substr(
        9, add.line.find(',') == std::string::npos ? std::string::npos : add.line.find(',') - 9);
    const CapturedScreen screen = terminal().waitForText(shown);
    // Reminders are listed from row 17 on, in the order of the file.
    int row = 17;
    while (row <= 25 && screen.row(row) != shown) ++row;
    // If the text is on none of the rows 17 to 25, the loop ends with row at 26, and the test
    // stops here with the screen in its message.
    ASSERT_LE(row, 25) << screen.text();
    // Starts at column 2 because the listed text begins with a blank, and is one column shorter
    // for the same reason.
    EXPECT_EQ(screen.coloursOf(row, 2, static_cast<int>(shown.size()) - 1), add.listed);
  }
  // The one-time text with a comma is stored whole and listed up to the comma.
  const CapturedScreen screen = terminal().screen();
  // The seed line is for 1 January and not due today, so the first reminder added has the first
  // row.
  EXPECT_EQ(screen.row(17), " Dentist at 3");
  EXPECT_EQ(screen.row(18), " Vitamins");
}

TEST_F(PelmarkTerminal, OneTimeAnswerNAndPeriodicNoLeaveTheFileAlone) {
  startPelmark();
  terminal().press("A");
  // A one-time reminder is dropped with "n". The periodic dialog below takes "nope" as a refusal,
  // shows CANCELED and waits for one more ENTER.
  converse({{"What do you want to be reminded of (and what time)?", "Never"}, {"OK? ", "n"}});
  terminal().waitUntil([](const CapturedScreen& s) { return s.row(17).empty(); }, "the dialog closed");
  terminal().press("A");
  converse({{"plus ENTER For periodic", "M"},
            {"What day of the month1", "3"},
            {"of each month", "Rent"},
            {"of every month", "nope"},
            {"CANCELED", ""}});
  terminal().waitUntil([](const CapturedScreen& s) { return s.row(17).empty(); }, "the dialog closed");
  EXPECT_EQ(readFile("tolva"), kSeedFile);
}

TEST_F(PelmarkTerminal, PurgeOffersPastOneTimeRemindersAndKeepsABackup) {
  // Only month and day are compared with today's 315. 0301 2027 is offered although its year is
  // ahead, and so is 0210; 0320 2025 is not, and 0315, being equal, is not either. The monthly
  // line is passed over because periodic reminders were declined, and the line marked zz goes
  // without a question.
  const std::string original =
      "0301 2027 Past in any year\r\n"
      "0320 2025 Later in the year\r\n"
      "zzmarked by hand\r\n"
      "0315 2020 Today's month and day\r\n"
      "0210 2026 Set aside\r\n"
      "0015 MONT Water plants\r\n";
  writeFile("tolva", original);
  startPelmark();
  terminal().press("P");
  converse({{"To purge Periodic reminders hit Y then ENTER otherwise just ENTER", ""},
            {"To edit any line in the file hit the E now, otherwise just hit enter? ", ""}});
  CapturedScreen screen = terminal().waitForText("0301 2027 Past in any year");
  terminal().waitForText("Delete ? ");
  // Taken again after "Delete ? " has appeared, since the capture above may show the reminder
  // without its question yet.
  screen = terminal().screen();
  EXPECT_EQ(screen.text(),
            "                         Purge TOLVA file Routine\n"
            "\n"
            "To purge Periodic reminders hit Y then ENTER otherwise just ENTER\n"
            "\n"
            "Enter Y to delete a line S to set it aside anything else saves\n"
            "\n"
            "To edit any line in the file hit the E now, otherwise just hit enter?\n"
            "0301 2027 Past in any year\n"
            "Delete ?\n");
  // The key letters Y and S in columns 7 and 26 are green; the 18 columns between them are plain
  // white.
  EXPECT_EQ(screen.coloursOf(5, 7), (CellColours{2, 0}));
  EXPECT_EQ(screen.coloursOf(5, 26), (CellColours{2, 0}));
  EXPECT_EQ(screen.coloursOf(5, 8, 18), (CellColours{7, 0}));
  terminal().typeLine("y");
  terminal().waitForText("0210 2026 Set aside");
  // Setting aside keeps the line in its place with "xx" in front, which moves its fields so that
  // it is no longer read as a reminder for that date.
  terminal().typeLine("s");
  // The main screen returns once the last question is answered; the files are read only after
  // that, so the purge has finished with them.
  waitForRow(2, kMarch2026Titles);
  EXPECT_EQ(readFile("tolva"),
            "0320 2025 Later in the year\r\n"
            "0315 2020 Today's month and day\r\n"
            "xx0210 2026 Set aside\r\n"
            "0015 MONT Water plants\r\n");
  // The backup is the file as it was before the purge, with the deleted and the marked lines still
  // in it.
  EXPECT_EQ(readFile("tolva.bak"), original);
}

TEST_F(PelmarkTerminal, EditPassRetypesDeletesAndKeepsLines) {
  writeFile("tolva", "0315 2026 Dentist\r\nxx0101 YEAR Set aside\r\n0015 MONT Water plants\r\n");
  startPelmark();
  terminal().press("P");
  // The edit pass offers every line in turn, the one set aside included. E asks for a replacement,
  // D removes the line and ENTER keeps it, in either case of letter. Waiting for each line's own
  // text makes sure an answer goes to the line it is meant for.
  converse({{"To purge Periodic", "Y"},
            {"To edit any line in the file hit the E now", "e"},
            {"Hit an E to edit, D to delete this line or just ENTER to retain.? ", "E"},
            {"Retype the whole line and don't hit enter until you have it right", "0315 2026 Dentist at 4"},
            {"xx0101 YEAR Set aside", "d"},
            {"0015 MONT Water plants", ""}});
  const CapturedScreen screen = waitForRow(17, " Dentist at 4");
  EXPECT_EQ(screen.row(18), " Water plants");
  EXPECT_EQ(readFile("tolva"), "0315 2026 Dentist at 4\r\n0015 MONT Water plants\r\n");
}

TEST_F(PelmarkTerminal, DaysBetweenTwoDates) {
  startPelmark();
  terminal().press("S");
  // S needs a first date from F and only says so when there is none; the session goes on as
  // before.
  EXPECT_EQ(waitForRow(16, "You didn't use the F key to set the first date").row(17), "");
  terminal().press("F");
  waitForRow(16, "day calculated for  15 - Mar - 2026");
  terminal().press("N");
  terminal().waitForText("offset ? ");
  // 365 days lead from 15 March 2026 to 15 March 2027, so 366 reach the 16th. F keeps the first
  // date while N moves the selected one.
  terminal().typeLine("+366");
  waitForRow(2, titleRow({"February", 2027}, {"March", 2027}, {"April", 2027}));
  terminal().press("S");
  const CapturedScreen screen =
      waitForRow(16, " 366  Days between the dates  15 - Mar - 2026  and  16 - Mar - 2027");
  EXPECT_EQ(screen.row(17), "That is   1.00 Years");
  // The figure fits a year of 365 days: 12 * 366 / 365 is 12.03, whereas 365.25 days would give
  // 12.02. The years, 1.003, are shown with two decimals.
  EXPECT_EQ(screen.row(18), "Or  12.03 Months");
}

// Keys no command takes, as the terminal sends them: each empties the message area, as every
// key does, and none steps the month.
TEST_F(PelmarkTerminal, KeysNoCommandTakesStillEmptyTheMessageArea) {
  startPelmark();
  for (const char* key : {"F11", "F12", "S-F1", "S-F5", "C-F1", "BTab", "C-Left", "C-Right", "C-Up",
                          "S-Right", "M-Left", "M-Right", "M-Up"}) {
    SCOPED_TRACE(key);
    // Puts a message in row 16 first. Without it the row would be empty already, and the wait
    // after the key would succeed whether or not the key did anything.
    terminal().press("F");
    waitForRow(16, "day calculated for  15 - Mar - 2026");
    terminal().press(key);
    const CapturedScreen screen = waitForRow(16, "");
    // Control, Shift or Alt with an arrow must not count as the bare arrow, which would change the
    // month.
    EXPECT_EQ(screen.row(2), kMarch2026Titles);
  }
}

TEST_F(PelmarkTerminal, QuitShowsTheSignOffEndsWithStatusZeroAndLeavesTheScreen) {
  startPelmark();
  terminal().press("q");
  terminal().waitForText("ENTER to end");
  // Whatever is typed before ENTER is accepted; the text has no effect on the exit status.
  terminal().typeLine("kwp?");
  const testing::TerminalExit exit = terminal().waitForExit();
  EXPECT_EQ(exit.status, exit_status::kSucceeded);
  // The blank in front matters: stty writes a setting that is off as "-icanon", which a search for
  // the bare word would also find. Both settings must be on again, or the shell would be left
  // without line editing and echo.
  EXPECT_NE(exit.stty.find(" icanon "), std::string::npos) << exit.stty;
  EXPECT_NE(exit.stty.find(" echo "), std::string::npos) << exit.stty;
  // The last screen stays on the terminal after the program has gone.
  const CapturedScreen screen = terminal().screen();
  EXPECT_TRUE(screen.contains("ENTER to end")) << screen.text();
  EXPECT_TRUE(screen.contains("xxxxx")) << screen.text();
}

TEST_F(PelmarkTerminal, StartsOnTheCommandLineDateAndTGoesToToday) {
  // The command line takes dashes and a two-digit year, like the slashes of the date prompt.
  startPelmark({"12-25-90"});
  waitForRow(2, kDecember1990Titles);
  terminal().press("t");
  waitForRow(2, kMarch2026Titles);
}

}  // namespace
}  // namespace pel::e2e
