/*
 * Checks the summary screen: the month's calendar, the day number and weekday, the reminders in
 * their colours and the menu. Each test gives an AgendaRun the lines of a reminder file, runs it
 * with a system date, a command line and sometimes keys, and reads the resulting screen. Keys
 * matter because the list stops after eight dated lines until ENTER is hit; a run without keys
 * therefore shows the first page. Most expectations rest on 15 March 1991, a Friday and day 74, an
 * even number, so no aspirin line gets in between.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/errors/runtime_error.h"
#include "tests/support/error_checks.h"
#include "tests/tavrin/agenda_run.h"

namespace pel {
namespace {

using testing::AgendaRun;
using testing::raisesError;

// One record of each kind, plus the two following days. The DALY record is there to show that it
// stays off the summary.
const std::vector<std::string> kExampleFile = {
    "0315 1991 Dentist at 3", "0316 1991 Pay rent", "0317 1991 Lunch",    "0015 MONT Water plants",
    "0315 YEAR Birthday",     "0005 WEEK Choir",    "0000 DALY Vitamins",
};

TEST(Summary, ShowsTheDayWithItsRemindersInTheirColours) {
  AgendaRun agenda{kExampleFile};
  EXPECT_FALSE(agenda.run("03-15-1991", ""));
  EXPECT_EQ(agenda.text(),
            "           March, 1991\n"
            "\n"
            "Su    M   Tu    W   Th    F   Sa\n"
            "\n"
            "                          1    2\n"
            " 3    4    5    6    7    8    9\n"
            "10   11   12   13   14   15   16\n"
            "17   18   19   20   21   22   23\n"
            "24   25   26   27   28   29   30\n"
            "31\n"
            "\n"
            "This is day # 74\n"
            "Today is FRIDAY\n"
            " Dentist at 3\n"
            "Tomorrow  Pay rent\n"
            "Coming up 0317 Lunch\n"
            " Water plants\n"
            " Birthday\n"
            " Choir\n"
            "Scan or End or Type things or Add or Date or Purge\n"
            "\n"
            "\n"
            "\n"
            "\n"
            "\n");
  const Screen& screen = agenda.screen();
  // The selected day in reverse colours, its neighbours plain.
  for (int column : {26, 27}) {
    EXPECT_EQ(screen.at(7, column).foreground, 0);
    EXPECT_EQ(screen.at(7, column).background, 7);
  }
  // Calendar columns are five apart: row 7 has the 14th at columns 21 and 22 and the 15th at 26
  // and 27. Column 28 is the gap after the 15th, which must not be reversed with it.
  EXPECT_EQ(screen.at(7, 21).foreground, 7);
  EXPECT_EQ(screen.at(7, 28).background, 0);
  struct RowColour {
    int row;
    int foreground;
  };
  // Column 2 is read because the day's own reminders begin with a space. Rows 14 to 16 are today,
  // tomorrow and coming up, each in its own colour; the monthly, yearly and weekly lines below
  // them are plain.
  for (const RowColour rc :
       {RowColour{12, 7}, RowColour{13, 6}, RowColour{14, 4}, RowColour{15, 14}, RowColour{16, 13},
        RowColour{17, 7}, RowColour{18, 7}, RowColour{19, 7}, RowColour{20, 7}}) {
    EXPECT_EQ(screen.at(rc.row, 2).foreground, rc.foreground) << "row " << rc.row;
    EXPECT_EQ(screen.at(rc.row, 2).background, 0) << "row " << rc.row;
  }
  EXPECT_EQ(screen.foreground, 7);
}

struct AspirinCase {
  const char* systemDate;
  const char* dayLine;
  const char* weekdayLine;
  bool aspirin;
};

// How a case is named in test listings and failures.
void PrintTo(const AspirinCase& c, std::ostream* os) { *os << c.systemDate; }

class AspirinDays : public ::testing::TestWithParam<AspirinCase> {};

// The aspirin line depends on the day number within the year, not on alternate days. 31 December
// 1991 is day 365 and 1 January 1992 is day 1, so both have it.
TEST_P(AspirinDays, AreTheOddDayNumbers) {
  const AspirinCase& c = GetParam();
  AgendaRun agenda{std::vector<std::string>{}};
  agenda.run(c.systemDate, "");
  std::vector<std::string> expected = {c.dayLine, c.weekdayLine};
  if (c.aspirin) expected.push_back("Take Aspirin");
  expected.push_back("Scan or End or Type things or Add or Date or Purge");
  EXPECT_EQ(agenda.summaryLines(), expected);
  if (c.aspirin) {
    const int row = agenda.rowOf("Take Aspirin");
    // "Take Aspirin" is twelve characters long, so these two cells are its first and last letters.
    EXPECT_EQ(agenda.screen().at(row, 1).foreground, 4);
    EXPECT_EQ(agenda.screen().at(row, 12).foreground, 4);
  }
}

// Both century rules are covered: 1900 is a common year and ends on day 365, 2000 is a leap year
// and ends on day 366. 15 March is day 74 in 1991 but 75 in 1992, after a 29 February.
INSTANTIATE_TEST_SUITE_P(
    YearEnds, AspirinDays,
    ::testing::Values(AspirinCase{"03-15-1991", "This is day # 74", "Today is FRIDAY", false},
                      AspirinCase{"03-16-1991", "This is day # 75", "Today is SATURDAY", true},
                      AspirinCase{"03-15-1992", "This is day # 75", "Today is SUNDAY", true},
                      AspirinCase{"12-31-1991", "This is day # 365", "Today is TUESDAY", true},
                      AspirinCase{"01-01-1992", "This is day # 1", "Today is WEDNESDAY", true},
                      AspirinCase{"12-31-1992", "This is day # 366", "Today is THURSDAY", false},
                      AspirinCase{"01-01-1993", "This is day # 1", "Today is FRIDAY", true},
                      AspirinCase{"12-31-2000", "This is day # 366", "Today is SUNDAY", false},
                      AspirinCase{"12-31-1900", "This is day # 365", "Today is MONDAY", true}));

struct NextDaysCase {
  const char* name;
  const char* commandLine;
  // Records in file order, which is also the order of the expected lines, whichever day they fall
  // on.
  std::vector<std::string> file;
  std::vector<std::string> lines;  // below the weekday (and aspirin) line
};

// How a case is named in test listings and failures.
void PrintTo(const NextDaysCase& c, std::ostream* os) { *os << c.name; }

class NextDays : public ::testing::TestWithParam<NextDaysCase> {};

TEST_P(NextDays, AreTheTwoFollowingCalendarDates) {
  const NextDaysCase& c = GetParam();
  AgendaRun agenda{c.file};
  // The system date is the same for all cases and lies in another year, so the day shown has to
  // come from the command line.
  agenda.run("06-10-1990", c.commandLine);
  std::vector<std::string> lines = agenda.summaryLines();
  // Day line, weekday and menu are the least a summary holds. The check must stop the test here,
  // as lines[2] is read next.
  ASSERT_GE(lines.size(), 3u);
  // JANUARY 31 is day 31 and has an aspirin line, so three lines go; DECEMBER 30, 1991 is day 364
  // and has none, so two go.
  lines.erase(lines.begin(), lines.begin() + (lines[2] == "Take Aspirin" ? 3 : 2));
  lines.pop_back();  // the menu line
  EXPECT_EQ(lines, c.lines);
}

// Looking ahead takes the year into account: on 31 December 1991 tomorrow is 0101 1992, not 0101
// 1991. YEAR records are not looked ahead for, so "Not tomorrow" stays off. In the last case 29
// February 1991 is followed by 1 and 2 March, while a record dated 0229 1991 still counts as the
// day itself.
INSTANTIATE_TEST_SUITE_P(
    AcrossMonthAndYearEnds, NextDays,
    ::testing::Values(
        NextDaysCase{"EndOfJanuary",
                     "JANUARY 31, 1991",
                     {"0201 1992 Next year", "0201 1991 Rent", "0202 1991 Dinner", "0131 1991 Today"},
                     {"Tomorrow  Rent", "Coming up 0202 Dinner", " Today"}},
        NextDaysCase{"NewYearsEve",
                     "DECEMBER 31, 1991",
                     {"0101 1991 Last year", "0101 1992 Party", "0102 1992 Rest", "0101 YEAR Not tomorrow"},
                     {"Tomorrow  Party", "Coming up 0102 Rest"}},
        NextDaysCase{"DayBeforeNewYearsEve",
                     "DECEMBER 30, 1991",
                     {"0101 1992 Party", "1231 1991 Eve"},
                     {"Coming up 0101 Party", "Tomorrow  Eve"}},
        NextDaysCase{"FebruaryInALeapYear",
                     "FEBRUARY 28, 1992",
                     {"0229 1992 Leap day", "0301 1992 March"},
                     {"Tomorrow  Leap day", "Coming up 0301 March"}},
        NextDaysCase{"FebruaryInACommonYear",
                     "FEBRUARY 28, 1991",
                     {"0229 1991 No such day", "0301 1991 March", "0302 1991 Second"},
                     {"Tomorrow  March", "Coming up 0302 Second"}},
        NextDaysCase{"DayBeyondItsMonth",
                     "FEBRUARY 29, 1991",
                     {"0301 1991 March", "0302 1991 Second", "0229 1991 The day itself"},
                     {"Tomorrow  March", "Coming up 0302 Second", " The day itself"}}),
    [](const ::testing::TestParamInfo<NextDaysCase>& info) { return std::string{info.param.name}; });

TEST(Summary, DayBeyondItsMonthCarriesOnCounting) {
  AgendaRun agenda{std::vector<std::string>{}};
  agenda.run("06-10-1990", "FEBRUARY 29, 1991");
  const std::vector<std::string> lines = agenda.summaryLines();
  ASSERT_GE(lines.size(), 2u);
  // 28 February is day 59, so the day that does not exist is counted as day 60 and takes the
  // weekday after Thursday.
  EXPECT_EQ(lines[0], "This is day # 60");
  EXPECT_EQ(lines[1], "Today is FRIDAY");  // 28 February 1991 was a Thursday
}

TEST(Summary, ShowsARecordOnlyUpToItsComma) {
  // What follows a comma is judged as a record of its own: "0315 1991 x" fits the day and is
  // shown, " bring card" fits no rule and is dropped.
  AgendaRun agenda{std::vector<std::string>{"0315 1991 Dentist, bring card", "0315 YEAR Party,0315 1991 x"}};
  agenda.run("03-15-1991", "");
  EXPECT_EQ(agenda.summaryLines(),
            (std::vector<std::string>{"This is day # 74", "Today is FRIDAY", " Dentist", " Party", " x",
                                      "Scan or End or Type things or Add or Date or Purge"}));
}

std::vector<std::string> datedLinesForToday(int count) {
  std::vector<std::string> lines;
  // Each record carries the full date of 15 March 1991, the kind that counts towards the pause. A
  // count of 0 gives an empty list.
  for (int i = 1; i <= count; ++i) lines.push_back("0315 1991 Item " + std::to_string(i));
  return lines;
}

TEST(Summary, PausesAfterEightDatedLines) {
  std::vector<std::string> file = datedLinesForToday(10);
  // Placed after Item 3 to show that an undated line takes up a row but is not counted.
  file.insert(file.begin() + 3, "0015 MONT Undated");
  AgendaRun agenda{file};
  agenda.run("03-15-1991", "");
  // Waiting at the pause: the eighth dated line is the last one printed.
  const std::vector<std::string> waiting = agenda.summaryLines();
  // Two header lines, eight dated lines, the undated one and the prompt make twelve, which puts
  // Item 8 at index 10.
  ASSERT_EQ(waiting.size(), 12u);
  EXPECT_EQ(waiting[10], " Item 8");
  EXPECT_EQ(waiting[11], "more - Hit ENTER");
  EXPECT_EQ(agenda.screen().cursorRow, agenda.rowOf("more - Hit ENTER"));

  // A second run from the start on the same records, this time with one ENTER waiting for the
  // pause.
  AgendaRun resumed{file};
  resumed.run("03-15-1991", "", "\r");
  const std::string top =
      " Item 9\n"
      " Item 10\n"
      "Scan or End or Type things or Add or Date or Purge\n"
      "\n";
  // The text starts with Item 9, so the screen was cleared and neither the calendar nor the header
  // came back. The final line end stands for a blank row below the menu.
  EXPECT_EQ(resumed.text().substr(0, top.size()), top);
  EXPECT_EQ(resumed.screen().at(1, 2).foreground, 4);
}

// Friday 15 March 1991: six rounds of records of every rule the summary knows, among records
// no rule fits, over three pages.
std::vector<std::string> threePagesOfThings() {
  std::vector<std::string> lines;
  for (int i = 1; i <= 6; ++i) {
    const std::string n = std::to_string(i);
    // Of these eleven records six are shown. Three of the six, today, tomorrow and coming, are
    // dated and count towards the pause, so six rounds give 36 shown lines with 18 dated ones.
    for (const std::string& line :
         {"0315 1991 Today " + n, "0015 MONT Monthly " + n, "0316 YEAR Not yet " + n,
          "0316 1991 Tomorrow " + n, "0000 DALY Daily " + n, "0005 WEEK Weekly " + n,
          "0318 1991 Too far " + n, "0317 1991 Coming " + n, "0315 1990 Last year " + n,
          "0315 YEAR Yearly " + n, "xx0315 1991 Set aside " + n}) {
      lines.push_back(line);
    }
  }
  return lines;
}

// The lines of those six rounds as the summary shows them, in the file's order.
std::vector<std::string> threePagesShown() {
  std::vector<std::string> shown;
  for (int i = 1; i <= 6; ++i) {
    const std::string n = std::to_string(i);
    // Must keep the order of the records in threePagesOfThings, since the pages are compared as
    // slices of this list.
    for (const std::string& line : {" Today " + n, " Monthly " + n, "Tomorrow  Tomorrow " + n, " Weekly " + n,
                                    "Coming up 0317 Coming " + n, " Yearly " + n}) {
      shown.push_back(line);
    }
  }
  return shown;
}

// The `count` rows above the first row holding `text`.
std::vector<std::string> rowsAbove(const AgendaRun& agenda, std::string_view text, int count) {
  // rowOf gives 0 when the text is not on the screen. Rows above the top are filled in as empty
  // strings, so the result has count entries in either case and a missing text shows up as a
  // mismatch.
  const int row = agenda.rowOf(text);
  std::vector<std::string> rows;
  for (int above = row - count; above < row; ++above)
    rows.push_back(above >= 1 ? agenda.screen().rowText(above) : "");
  return rows;
}

TEST(Summary, PagesThroughTheDayAtEveryEighthDatedLineInTheFileOrder) {
  const std::vector<std::string> shown = threePagesShown();
  // Takes from up to but not including to; both must stay within the 36 lines.
  const auto slice = [&](std::size_t from, std::size_t to) {
    return std::vector<std::string>(shown.begin() + static_cast<std::ptrdiff_t>(from),
                                    shown.begin() + static_cast<std::ptrdiff_t>(to));
  };
  // Eight dated lines end the first page with the third round's "Tomorrow", the second with
  // the sixth round's "Today"; the rest goes on at the top of the cleared screen each time.
  AgendaRun first{threePagesOfThings()};
  first.run("03-15-1991", "");
  // Two rounds hold six dated lines; the third round's Today and Tomorrow are the seventh and
  // eighth. That is index 14, hence 15 lines on this page.
  EXPECT_EQ(rowsAbove(first, "more - Hit ENTER", 15), slice(0, 15));
  EXPECT_EQ(first.screen().rowText(1).find("This is day #"), std::string::npos);  // scrolled away

  AgendaRun second{threePagesOfThings()};
  second.run("03-15-1991", "", "\r");
  EXPECT_EQ(second.rowOf("more - Hit ENTER"), 17);
  EXPECT_EQ(rowsAbove(second, "more - Hit ENTER", 16), slice(15, 31));

  AgendaRun third{threePagesOfThings()};
  third.run("03-15-1991", "", "\r\r");
  const std::string menu = "Scan or End or Type things or Add or Date or Purge";
  EXPECT_EQ(third.rowOf(menu), 6);
  // Five lines are left, with two dated ones among them, so the menu follows without another
  // pause.
  EXPECT_EQ(rowsAbove(third, menu, 5), slice(31, 36));
  // Each rule keeps its colour on a later page: tomorrow yellow, coming up magenta, today red.
  EXPECT_EQ(third.screen().at(2, 1).foreground, 14);
  EXPECT_EQ(third.screen().at(4, 1).foreground, 13);
  EXPECT_EQ(second.screen().at(16, 2).foreground, 4);
}

TEST(Summary, UndatedLinesNeverPause) {
  // Seven dated lines are one short of the pause, so a prompt here could come only from counting
  // the undated ones.
  std::vector<std::string> file = datedLinesForToday(7);
  for (int i = 0; i < 12; ++i) file.push_back("0015 MONT Water " + std::to_string(i));
  AgendaRun agenda{file};
  agenda.run("03-15-1991", "");
  // Row 0 means that the text is nowhere on the screen.
  EXPECT_EQ(agenda.rowOf("more - Hit ENTER"), 0);
  const std::vector<std::string> lines = agenda.summaryLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], " Water 11");
  EXPECT_EQ(lines.back(), "Scan or End or Type things or Add or Date or Purge");
}

TEST(Summary, AnEmptyFileShowsTheHeaderAndTheMenu) {
  AgendaRun agenda{std::vector<std::string>{}};
  // The 16th is day 75, an odd number, so the aspirin line belongs to the header even without
  // records.
  agenda.run("03-16-1991", "");
  EXPECT_EQ(agenda.summaryLines(),
            (std::vector<std::string>{"This is day # 75", "Today is SATURDAY", "Take Aspirin",
                                      "Scan or End or Type things or Add or Date or Purge"}));
}

TEST(Summary, AMissingFileEndsTheAgendaAfterTheHeader) {
  // Built without any lines, unlike the empty list above, which gives an empty file.
  AgendaRun agenda;
  EXPECT_TRUE(raisesError(error_number::kFileNotFound, "File not found: things",
                          [&] { agenda.run("03-15-1991", ""); }));
  // The header is on the screen before the file is found missing, and the menu is not reached.
  EXPECT_EQ(agenda.summaryLines(), (std::vector<std::string>{"This is day # 74", "Today is FRIDAY"}));
  EXPECT_FALSE(std::filesystem::exists(agenda.dir() / "things"));
}

}  // namespace
}  // namespace pel
