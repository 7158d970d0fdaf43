/*
 * Runs the add dialog on scripted answers and checks the line it appends to the book's file, the
 * screens on the way and the state it leaves behind. A script that answers everything lets the
 * dialog close, after which file and screen are compared. A script that stops early makes the next
 * wait throw InputEnded, which freezes the screen at that question. Cases in a loop build a
 * harness of their own, so that no file, key or cursor position carries over, and must place the
 * cursor at row 16 themselves. The last tests make the append fail and check the error that
 * reaches the caller.
 */
#include "core/dialogs/add_reminder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/console/backend.h"
#include "core/reminders/reminder_line.h"
#include "programs/program_descriptions.h"
#include "tests/core_dialogs/dialog_harness.h"
#include "tests/support/file_faults.h"

namespace pel {
namespace {

using testing::blankRows;
using testing::fileOf;
using testing::readFile;
using testing::rowsText;
using testing::writeFile;

// Every dialog here is opened for 5 March 1991, as pelmark's main loop leaves the screen:
// rows 16-25 cleared and the cursor at the start of row 16.
class AddReminderTest : public ::testing::Test {
 protected:
  AddReminderTest() { run.console.place(16, 1); }

  // The date goes in as day, month, year, while the file's key has the month first: 5, 3 becomes
  // 0305.
  void add(const ReminderBook& book) { addReminder(run.console, table, book, 5, 3, 1991); }

  // Runs the dialog on a script that stops at a question, and gives the screen shown there.
  const Screen& screenWaitingAfter(std::string_view typed,
                                   const ReminderBook& book = bookOf(kPelmarkProgram)) {
    run.keys.type(typed);
    // The throw is the expected end. A dialog that finishes without asking for more keys fails
    // here, so a script that is too long for the question under test does not pass unnoticed.
    EXPECT_THROW(add(book), InputEnded);
    return run.console.screen();
  }

  // Both columns are included. Only the foreground is compared, and a mismatch names its cell.
  void expectCellColours(int row, int firstColumn, int lastColumn, int colour) {
    for (int column = firstColumn; column <= lastColumn; ++column) {
      EXPECT_EQ(run.console.screen().at(row, column).foreground, colour)
          << "row " << row << " column " << column;
    }
  }

  // The state every way out must restore: rows 16 to 25 empty, the window back to the whole
  // screen, the cursor at the top left and the normal colour 7.
  void expectClosed() {
    const Screen& screen = run.console.screen();
    EXPECT_EQ(rowsText(screen, 16, 25), blankRows(10));
    EXPECT_EQ(screen.windowTop, 1);
    EXPECT_EQ(screen.windowBottom, 25);
    EXPECT_EQ(screen.cursorRow, 1);
    EXPECT_EQ(screen.cursorColumn, 1);
    EXPECT_EQ(screen.foreground, 7);
  }

  testing::DialogHarness run;
  const MonthTable table = MonthTable::load();
};

struct ComposeCase {
  const char* what;
  // True runs the case on the tavrin book, which writes to things and has no daily kind; false on
  // the pelmark book, which writes to tolva.
  bool tavrin;
  std::string_view typed;
  std::optional<std::string_view> line;  // the appended line, none when nothing is written
};

constexpr std::optional<std::string_view> kNothing = std::nullopt;

// Each script answers all questions up to the dialog's end. A line starts with a four-digit key:
// month and day for one-time and yearly lines, 00 and the day for monthly ones, the weekday
// counted from Sunday as 0 for weekly ones, 0000 for daily ones. Days and months keep their last
// two digits without a sign, so day -3 gives 03, day 123 gives 23 and month 10923 gives 23. With
// three letters to a month, month 10923 starts at 10922 * 3 + 1 = 32767, the largest 16-bit
// integer; 10924 would start beyond it.
const ComposeCase kComposeCases[] = {
    // The first answer, compared whole after upper-casing.
    {"one-time text", false, "Dentist 3pm\r\r", "0305 1991 Dentist 3pm"},
    {"a word beginning with D is a one-time text", false, "Dentist\r\r", "0305 1991 Dentist"},
    {"a one-time text keeps its commas", false, "Lunch, Anna\r\r", "0305 1991 Lunch, Anna"},
    {"an empty first answer is an empty one-time text", false, "\r\r", "0305 1991 "},
    {"NONE cancels, after a question whose answer is dropped", false, "NONE\r\r", kNothing},
    {"none in any case cancels", false, "none\rwhatever\r", kNothing},
    // One-time confirmation: only N alone refuses.
    {"one-time No confirms", false, "Dentist\rNo\r", "0305 1991 Dentist"},
    {"one-time n refuses", false, "Dentist\rn\r", kNothing},
    {"one-time N refuses", false, "Dentist\rN\r", kNothing},
    // Daily, and the periodic confirmation by its first character.
    {"lower-case d is daily, the text whole with commas", false, "d\rStretch, then run\r\r",
     "0000 DALY Stretch, then run"},
    {"daily with an empty text", false, "D\r\r\r", "0000 DALY "},
    {"periodic No cancels", false, "D\rStretch\rNo\r\r", kNothing},
    {"periodic nope cancels", false, "D\rStretch\rnope\r\r", kNothing},
    {"periodic yes confirms", false, "W\rmon\rGym\ryes\r", "0001 WEEK Gym"},
    // Weekly: the position of the first three letters in the weekday string.
    {"thursday", false, "w\rthursday\rGym\r\r", "0004 WEEK Gym"},
    {"Saturday", false, "W\rSaturday\rGym\r\r", "0006 WEEK Gym"},
    {"an empty weekday is Sunday", false, "W\r\rGym\r\r", "0000 WEEK Gym"},
    {"R is found inside THUR and counts as Friday", false, "W\rR\rGym\r\r", "0005 WEEK Gym"},
    {"A is found inside SAT, rounds to no weekday and leaves", false, "W\rA\r", kNothing},
    {"AT rounds to no weekday and leaves", false, "W\rAT\r", kNothing},
    {"at in lower case leaves too", true, "w\rat\r", kNothing},
    {"SAT itself is Saturday", true, "W\rsat\rGym\r\r", "0006 WEEK Gym"},
    {"weekly text keeps its commas", false, "W\rtue\rGym, then swim\r\r", "0002 WEEK Gym, then swim"},
    {"weekday NONE leaves", false, "W\rNONE\r", kNothing},
    {"weekday none leaves", false, "W\rnone\r", kNothing},
    {"weekday Nonsense leaves", false, "W\rNonsense\r", kNothing},
    {"weekday No is found nowhere and leaves", false, "W\rNo\r", kNothing},
    {"weekday found nowhere leaves", false, "W\rXYZ\r", kNothing},
    {"weekly cancelled", false, "W\rmon\rGym\rN\r\r", kNothing},
    // Monthly: the day as typed, in two-digit form.
    {"monthly 15", false, "M\r15\rRent\r\r", "0015 MONT Rent"},
    {"monthly 45", false, "m\r45\rRent\r\r", "0045 MONT Rent"},
    {"monthly 0", false, "M\r0\rRent\r\r", "0000 MONT Rent"},
    {"monthly -3", false, "M\r-3\rRent\r\r", "0003 MONT Rent"},
    {"monthly 123", false, "M\r123\rRent\r\r", "0023 MONT Rent"},
    {"a day that is no number is asked again", false, "M\rfifteen\r15\rRent\r\r", "0015 MONT Rent"},
    {"a monthly text with a comma is asked again", false, "M\r15\rRent, due\rRent due\r\r",
     "0015 MONT Rent due"},
    {"monthly cancelled", false, "M\r15\rRent\rnope\r\r", kNothing},
    // Yearly: a month by name, abbreviation or number.
    {"December", false, "Y\rDecember\r25\rXmas\r\r", "1225 YEAR Xmas"},
    {"dec", false, "y\rdec\r25\rXmas\r\r", "1225 YEAR Xmas"},
    {"12", false, "Y\r12\r25\rXmas\r\r", "1225 YEAR Xmas"},
    {"13 is taken as month 13", false, "Y\r13\r25\rXmas\r\r", "1325 YEAR Xmas"},
    {"an empty month is January", false, "Y\r\r1\rNew Year\r\r", "0101 YEAR New Year"},
    {"2.5 rounds to the even 2", false, "Y\r2.5\r14\rValentine\r\r", "0214 YEAR Valentine"},
    {"3.5 rounds to the even 4", false, "Y\r3.5\r1\rFools\r\r", "0401 YEAR Fools"},
    {"the yearly day as typed", false, "Y\rfeb\r45\rOdd\r\r", "0245 YEAR Odd"},
    {"the largest month number that still has a position", false, "Y\r10923\r1\rFar\r\r", "2301 YEAR Far"},
    {"month NONE leaves", false, "Y\rNONE\r", kNothing},
    {"month none leaves", false, "Y\rnone\r", kNothing},
    {"month NON is looked up, found nowhere, and leaves", false, "Y\rNON\r", kNothing},
    {"month 0 leaves", false, "Y\r0\r", kNothing},
    {"month -3 leaves", false, "Y\r-3\r", kNothing},
    {"month 0.4 rounds to 0 and leaves", false, "Y\r0.4\r", kNothing},
    {"month 10924 has no position and leaves", false, "Y\r10924\r", kNothing},
    {"month 99999999999999999999 leaves", false, "Y\r99999999999999999999\r", kNothing},
    {"a month name found nowhere leaves", false, "Y\rSmarch\r", kNothing},
    {"yearly cancelled", false, "Y\rdec\r25\rXmas\rNo\r\r", kNothing},
    // The agenda has no daily kind.
    {"tavrin: D is a one-time text", true, "D\r\r", "0305 1991 D"},
    {"tavrin: d is a one-time text", true, "d\rN\r", kNothing},
    {"tavrin: weekly", true, "W\rfri\rMarket\r\r", "0005 WEEK Market"},
    {"tavrin: monthly", true, "M\r1\rRent\r\r", "0001 MONT Rent"},
    {"tavrin: yearly", true, "Y\rnov\r5\rBirthday\r\r", "1105 YEAR Birthday"},
    {"tavrin: NONE", true, "NONE\r\r", kNothing},
};

// Checks the whole conversation from both sides: a question too many throws InputEnded out of the
// loop, and a question too few leaves keys over.
TEST_F(AddReminderTest, ComposesOneLineAppendedAtTheEndOrNone) {
  for (const ComposeCase& c : kComposeCases) {
    SCOPED_TRACE(c.what);
    testing::DialogHarness fresh;
    fresh.console.place(16, 1);
    const ReminderBook& book = c.tavrin ? bookOf(kTavrinProgram) : bookOf(kPelmarkProgram);
    // Two lines stand in the file beforehand, so a line that overwrote them or landed between them
    // would show.
    const std::string before = fileOf({reminder::kSeedLine, "0015 MONT Rent"});
    writeFile(book.program.fileName, before);
    fresh.keys.type(c.typed);
    addReminder(fresh.console, table, book, 5, 3, 1991);
    EXPECT_EQ(fresh.keys.keysLeft(), 0u);
    // The whole file is compared, including a trailing blank: an empty one-time text still writes
    // "0305 1991 ", which is different from writing nothing.
    EXPECT_EQ(readFile(book.program.fileName), c.line ? before + fileOf({*c.line}) : before);
    EXPECT_EQ(rowsText(fresh.console.screen(), 16, 25), blankRows(10));
    EXPECT_EQ(fresh.console.screen().windowBottom, 25);
  }
}

// The second check makes sure that the other book's file is not created along the way.
TEST_F(AddReminderTest, AppendCreatesAMissingFile) {
  run.keys.type("Dentist\r\r");
  add(bookOf(kPelmarkProgram));
  EXPECT_EQ(readFile("tolva"), fileOf({"0305 1991 Dentist"}));
  EXPECT_FALSE(std::filesystem::exists("things"));
}

TEST_F(AddReminderTest, OpeningScreenShowsTheDateAndTheLegendInColour) {
  // No Enter follows the text, so the dialog is still reading its first answer and the opening
  // screen is intact.
  const Screen& screen = screenWaitingAfter("Dentist");
  // The line break right after the opening parenthesis is row 16, which stays blank; the text
  // starts on row 17.
  EXPECT_EQ(screen.text(), blankRows(15) + R"(
You have chosen to add something on  5 March 1991
Enter NONE if you don't want an addition on this date or
    Enter D W M or Y plus ENTER For periodic reminders or
What do you want to be reminded of (and what time)?
Dentist




)");
  // "You have chosen to add something on " is 36 characters long, so the yellow date starts at
  // column 37.
  expectCellColours(17, 1, 36, 7);
  expectCellColours(17, 37, 50, 14);  // " 5 March 1991 ", the blanks of the printed numbers included
  expectCellColours(19, 1, 10, 7);
  expectCellColours(19, 11, 16, 15);  // "D W M "
  expectCellColours(19, 17, 19, 7);
  expectCellColours(19, 20, 20, 15);  // "Y"
  expectCellColours(19, 21, 57, 7);
  // The colour is back to normal before the answer is typed; otherwise the echo would take the
  // legend's colour.
  EXPECT_EQ(screen.foreground, 7);
}

// Without "D " the legend is two cells shorter, so the bright Y moves from column 20 to 18.
TEST_F(AddReminderTest, TavrinOpeningOffersNoDailyKind) {
  const Screen& screen = screenWaitingAfter("", bookOf(kTavrinProgram));
  EXPECT_EQ(rowsText(screen, 19, 19), "    Enter W M or Y plus ENTER For periodic reminders or\n");
  expectCellColours(19, 11, 14, 15);  // "W M "
  expectCellColours(19, 15, 17, 7);
  expectCellColours(19, 18, 18, 15);  // "Y"
}

// One Enter answers the first question and the dialog waits at OK. The composed line is shown
// exactly as it would be written, and its 21 characters are the yellow cells.
TEST_F(AddReminderTest, OneTimeShowsTheLineInYellowAndAsksOk) {
  const Screen& screen = screenWaitingAfter("Dentist 3pm\r");
  EXPECT_EQ(rowsText(screen, 21, 25), R"(Dentist 3pm
 I will add the following to the TOLVA file
0305 1991 Dentist 3pm
OK?

)");
  expectCellColours(23, 1, 21, 14);
  expectCellColours(24, 1, 4, 7);
}

// D is no kind in this book, so the letter itself becomes the text of a one-time reminder.
TEST_F(AddReminderTest, TavrinOneTimeNamesItsFile) {
  const Screen& screen = screenWaitingAfter("D\r", bookOf(kTavrinProgram));
  EXPECT_EQ(rowsText(screen, 22, 24), " I will add the following to the THINGS file\n0305 1991 D\nOK?\n");
}

// After Canceled the dialog asks once more and drops the answer. This is why the scripts that
// cancel at the first question carry a second Enter.
TEST_F(AddReminderTest, NoneShowsCanceledAndWaitsForAnAnswer) {
  const Screen& screen = screenWaitingAfter("none\r");
  EXPECT_EQ(rowsText(screen, 21, 23), "none\nCanceled\n?\n");
}

struct PeriodicScreen {
  const char* what;
  bool tavrin;
  std::string_view typed;  // the script up to the question the screen waits at
  std::string_view rows;   // rows 16-25
};

// The wording is compared to the letter, capitals and blanks included. A printed number brings a
// sign place and a trailing blank, so 25 stands between two blanks on each side, while in -3 the
// minus takes the sign place. The weekly summary shows the three letters found at the match, not
// the weekday chosen: r is found at the end of THUR and shows RFR. Month 13 has no letters to
// show, which leaves two blanks before "every". Scripts without a final Enter stop inside an
// answer, so the typed text is on the screen.
const PeriodicScreen kPeriodicScreens[] = {
    {"daily question", false, "D\rStretch", R"(
You have chosen to add a DAILY reminder
You will be reminded of this every day until it is purged
What do you want to say? Stretch






)"},
    {"daily summary", false, "D\rStretch, then run\r", R"(
You have chosen to be reminded Stretch, then run
every day
OK?






)"},
    {"weekly questions", false, "W\rthursday\rGym", R"(
You have chosen to add a WEEKLY reminder
What day of the week do you want to be reminded
SUN MON TUE WED THU FRI SAT or NONE
? thursday
What do you want to say? Gym




)"},
    {"weekly summary", false, "W\rthursday\rGym\r", R"(
You have chosen to be reminded Gym
on every THU
OK?






)"},
    {"weekly summary of a letter found inside THUR", false, "W\rr\rGym\r", R"(
You have chosen to be reminded Gym
on every RFR
OK?






)"},
    {"monthly questions", false, "M\r15\rRent", R"(
You have chosen to add a MONTHLY reminder
What day of the month1 do you want to be reminded
? 15
What do you want to be reminded on the  15 of each month
? Rent




)"},
    {"monthly summary", false, "M\r-3\rRent\r", R"(
You have chosen to be reminded Rent
on the -3 of every month
OK?






)"},
    {"yearly questions", false, "Y\rdec\r25\rXmas", R"(
You have chosen to add a YEARLY reminder
In what MONTH do you want to be reminded
? dec
What day of DEC do you want to be reminded
? 25
What do you want to be reminded on the  25  of every DEC each YEAR
? Xmas


)"},
    {"yearly summary", false, "Y\r12\r25\rXmas\r", R"(
You have chosen to be reminded Xmas
on the  25  of DEC every Year
OK?






)"},
    {"yearly month 13 shows no abbreviation", false, "Y\r13\r1\rOdd\r", R"(
You have chosen to be reminded Odd
on the  1  of  every Year
OK?






)"},
    {"periodic refusal asks CANCELED without a question mark", false, "W\rmon\rGym\rNo\r", R"(
You have chosen to be reminded Gym
on every MON
OK? No
CANCELED





)"},
    {"tavrin monthly question", true, "M\r1", R"(
You have chosen to add a MONTHLY reminder
What day of the MONTH do you want to be reminded
? 1






)"},
    {"tavrin yearly question", true, "Y\rnov\r5", R"(
You have chosen to add a YEARLY reminder
In what MONTH do you want to be reminded
? nov
What DAY of NOV do you want to be reminded
? 5




)"},
};

// The summary takes over the rows of the questions, so a row left uncleared between the two steps
// would show in the comparison.
TEST_F(AddReminderTest, PeriodicKindsAskAndSummariseInRows16To25) {
  for (const PeriodicScreen& c : kPeriodicScreens) {
    SCOPED_TRACE(c.what);
    testing::DialogHarness fresh;
    fresh.console.place(16, 1);
    fresh.keys.type(c.typed);
    EXPECT_THROW(addReminder(fresh.console, table,
                             c.tavrin ? bookOf(kTavrinProgram) : bookOf(kPelmarkProgram), 5, 3, 1991),
                 InputEnded);
    const Screen& screen = fresh.console.screen();
    EXPECT_EQ(screen.text(), blankRows(15) + std::string(c.rows));
    // The dialog was cut off before closing, so its window still starts at row 16. That window is
    // what keeps the 15 rows above out of its scrolling and clearing.
    EXPECT_EQ(screen.windowTop, 16);
  }
}

// The lead-in is 31 characters long, so the 10 characters of "Market day" fill columns 32 to 41.
// Colour 7 must be back for the next row and the question.
TEST_F(AddReminderTest, SummaryShowsTheTextInBrightWhite) {
  screenWaitingAfter("W\rfri\rMarket day\r");
  expectCellColours(17, 1, 31, 7);
  expectCellColours(17, 32, 41, 15);
  expectCellColours(18, 1, 12, 7);
  EXPECT_EQ(run.console.screen().foreground, 7);
}

TEST_F(AddReminderTest, ClosingKeepsTheUpperScreenAndResetsTheWindow) {
  // The fixture put the cursor on row 16. Printing 15 lines from the top brings it back to the
  // start of that row, where the dialog expects it.
  run.console.place(1, 1);
  for (int row = 1; row <= 15; ++row) run.console.printLine("main screen row " + std::to_string(row));
  run.keys.type("Y\rdec\r25\rXmas\r\r");
  add(bookOf(kPelmarkProgram));
  std::string upper;
  for (int row = 1; row <= 15; ++row) upper += "main screen row " + std::to_string(row) + "\n";
  EXPECT_EQ(run.console.screen().text(), upper + blankRows(10));
  expectClosed();
  EXPECT_EQ(readFile("tolva"), fileOf({"1225 YEAR Xmas"}));
}

// Takes one script for each kind of exit without a line: a cancelled first answer, a refused
// one-time line, a weekday of NONE, an unknown month and a refused periodic line.
TEST_F(AddReminderTest, RefusalsAndCancelsCloseTheSameWay) {
  for (std::string_view typed :
       {"NONE\r\r", "Dentist\rn\r", "W\rNONE\r", "Y\rSmarch\r", "M\r1\rRent\rn\r\r"}) {
    SCOPED_TRACE(typed);
    testing::DialogHarness fresh;
    fresh.console.place(16, 1);
    fresh.keys.type(typed);
    addReminder(fresh.console, table, bookOf(kPelmarkProgram), 5, 3, 1991);
    EXPECT_EQ(fresh.console.screen().text(), blankRows(25));
    EXPECT_EQ(fresh.console.screen().windowTop, 1);
    EXPECT_EQ(fresh.console.screen().cursorRow, 1);
    // The file was never there, and leaving without a line must not create an empty one.
    EXPECT_FALSE(std::filesystem::exists("tolva"));
  }
}

// A file size limit below the line refuses its write as a full disk would.
TEST_F(AddReminderTest, FailedAppendClosesTheDialogAndNamesTheLostLine) {
  // One one-time and one periodic script, since the two end in different confirmations.
  for (std::string_view typed : {"Dentist\r\r", "M\r15\rRent\r\r"}) {
    SCOPED_TRACE(typed);
    testing::DialogHarness fresh;
    fresh.console.place(16, 1);
    fresh.keys.type(typed);
    // Four bytes are fewer than either line needs, and the file does not exist yet, so the first
    // append already exceeds the limit.
    const testing::FileSizeLimit full(4);
    const std::string line = typed[0] == 'M' ? "0015 MONT Rent" : "0305 1991 Dentist";
    try {
      addReminder(fresh.console, table, bookOf(kPelmarkProgram), 5, 3, 1991);
      ADD_FAILURE() << "no error for a full disk";
    } catch (const LineNotAdded& error) {
      // A write past the size limit fails with EFBIG, not with the code of a full disk. The error
      // still carries the disk full number and keeps the system's own code beside it.
      EXPECT_EQ(error.number(), error_number::kDiskFull);
      EXPECT_EQ(error.systemError(), EFBIG);
      // The error carries the composed line, so the caller can still show the user what was not
      // saved.
      EXPECT_EQ(error.line(), line);
      EXPECT_THAT(error.what(), ::testing::StartsWith("Disk full: "));
      EXPECT_THAT(error.what(), ::testing::HasSubstr("File too large"));
      EXPECT_THAT(error.what(), ::testing::EndsWith("; not added: " + line));
    }
    // These checks run after the throw: all answers were taken and the dialog cleared its rows and
    // reset its window although the append failed.
    EXPECT_EQ(fresh.keys.keysLeft(), 0u);
    EXPECT_EQ(rowsText(fresh.console.screen(), 16, 25), blankRows(10));
    EXPECT_EQ(fresh.console.screen().windowTop, 1);
    EXPECT_EQ(fresh.console.screen().windowBottom, 25);
  }
}

TEST_F(AddReminderTest, FailedAppendIsCaughtAsARuntimeError) {
  // On Linux, writes to /dev/full fail for lack of space, so the append through this link fails
  // without a size limit.
  std::filesystem::create_symlink("/dev/full", "tolva");
  run.keys.type("Dentist\r\r");
  try {
    add(bookOf(kPelmarkProgram));
    ADD_FAILURE() << "no error for a full disk";
  } catch (const RuntimeError& error) {
    EXPECT_THAT(error.what(), ::testing::HasSubstr("tolva"));
    EXPECT_THAT(error.what(), ::testing::HasSubstr("not added: 0305 1991 Dentist"));
  }
}

}  // namespace
}  // namespace pel
