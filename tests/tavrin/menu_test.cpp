/*
 * Drives the agenda's menu by scripted keys and checks what each command leaves on the screen and
 * in the reminder file. Each menu test builds an AgendaRun in its own directory, runs it with a
 * system date and a key script, and then reads the summary lines or the files back. A run normally
 * ends when the script is used up, so the screen is seen as the agenda left it while waiting for
 * the next key. The step to the next day, which Scan relies on, is also tested alone with a table
 * of dates.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/console/keys.h"
#include "tavrin/next_day.h"
#include "tests/tavrin/agenda_run.h"

namespace pel {
namespace {

using testing::AgendaRun;
using testing::readFile;

constexpr const char* kMenu = "Scan or End or Type things or Add or Date or Purge";

struct NextDayCase {
  CalendarDate from;
  CalendarDate to;
};

// How a case is named in test listings and failures.
void PrintTo(const NextDayCase& c, std::ostream* os) {
  *os << c.from.month << '/' << c.from.day << '/' << c.from.year;
}

class NextDayStep : public ::testing::TestWithParam<NextDayCase> {};

TEST_P(NextDayStep, RollsOverMonthsAndYears) {
  EXPECT_EQ(nextDay(MonthTable::load(), GetParam().from), GetParam().to);
}

// A day past the end of its month goes to the first of the next month, not further on: 30 February
// and 99 June 1991 give 1 March and 1 July, and 45 December gives 1 January 1992. The years 1900
// and 2000 cover the century rule, by which only the second has a 29 February.
INSTANTIATE_TEST_SUITE_P(
    Dates, NextDayStep,
    ::testing::Values(NextDayCase{{1991, 3, 15}, {1991, 3, 16}}, NextDayCase{{1992, 2, 28}, {1992, 2, 29}},
                      NextDayCase{{1991, 2, 28}, {1991, 3, 1}}, NextDayCase{{1900, 2, 28}, {1900, 3, 1}},
                      NextDayCase{{2000, 2, 29}, {2000, 3, 1}}, NextDayCase{{1991, 4, 30}, {1991, 5, 1}},
                      NextDayCase{{1991, 12, 31}, {1992, 1, 1}}, NextDayCase{{1991, 2, 30}, {1991, 3, 1}},
                      NextDayCase{{1991, 6, 99}, {1991, 7, 1}}, NextDayCase{{1991, 12, 45}, {1992, 1, 1}}));

// 1 January is day 1, an odd number, so the aspirin line appears as well.
TEST(Menu, ScanStepsOverTheYearEnd) {
  AgendaRun agenda{std::vector<std::string>{"0101 1992 Party"}};
  agenda.run("12-31-1991", "", "s");
  EXPECT_EQ(agenda.screen().rowText(1), "          January, 1992");
  EXPECT_EQ(agenda.summaryLines(), (std::vector<std::string>{"This is day # 1", "Today is WEDNESDAY",
                                                             "Take Aspirin", " Party", kMenu}));
}

// The Date command accepts 30 February as typed, and Scan then has to leave it. 1 March 1990 is
// day 31 + 28 + 1 = 60, an even number, so no aspirin line is expected.
TEST(Menu, ScanFromADayBeyondItsMonthGoesToTheFirstOfTheNext) {
  AgendaRun agenda{std::vector<std::string>{}};
  agenda.run("06-10-1990", "", "DFebruary 30\rS");
  EXPECT_EQ(agenda.screen().rowText(1), "           March, 1990");
  EXPECT_EQ(agenda.summaryLines(),
            (std::vector<std::string>{"This is day # 60", "Today is THURSDAY", kMenu}));
}

TEST(Menu, DateAnsweredWithEnterRedrawsTheSameDay) {
  AgendaRun first{std::vector<std::string>{"0315 1991 Dentist"}};
  first.run("03-15-1991", "");
  AgendaRun again{std::vector<std::string>{"0315 1991 Dentist"}};
  again.run("03-15-1991", "", "D\r");
  EXPECT_EQ(again.text(), first.text());
}

// The extra "S" after the ending key must still be unread afterwards; a menu that went on would
// have consumed it.
TEST(Menu, EndAndQuitReturnAndLeaveTheMenuLineLast) {
  for (const char* key : {"E", "e", "Q", "q"}) {
    AgendaRun agenda{std::vector<std::string>{"0315 1991 Dentist"}};
    EXPECT_TRUE(agenda.run("03-15-1991", "", std::string{key} + "S")) << key;
    EXPECT_EQ(agenda.backend().keysLeft(), 1u) << key;
    const std::vector<std::string> lines = agenda.summaryLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), kMenu) << key;
  }
}

// An unused key must be read and dropped without redrawing or echoing anything. The cursor is
// compared too, since the screen text alone would not show that it had moved.
TEST(Menu, IgnoresEveryOtherKeyWithoutASign) {
  AgendaRun plain{std::vector<std::string>{"0315 1991 Dentist"}};
  plain.run("03-15-1991", "");
  AgendaRun pressed{std::vector<std::string>{"0315 1991 Dentist"}};
  for (int scan : {keys::kScanLeft, keys::kScanRight, keys::kScanUp, keys::kScanF1}) {
    pressed.backend().press(keys::special(scan));
  }
  pressed.run("03-15-1991", "", "xZ1 \r\bé,");
  EXPECT_EQ(pressed.backend().keysLeft(), 0u);
  EXPECT_EQ(pressed.text(), plain.text());
  EXPECT_EQ(pressed.screen().cursorRow, plain.screen().cursorRow);
  EXPECT_EQ(pressed.screen().cursorColumn, plain.screen().cursorColumn);
}

// The listing is the raw file: the text after a comma, the daily line and the set-aside line all
// appear, though the summary shows none of them. Three lines, the menu and 21 blank rows fill the
// 25 rows of the screen.
TEST(Menu, TypeListsTheFileAndShowsTheMenuAgain) {
  AgendaRun agenda{
      std::vector<std::string>{"0315 1991 Dentist, bring card", "0000 DALY Vitamins", "xx0101 1991 Old"}};
  agenda.run("03-15-1991", "", "t");
  EXPECT_EQ(agenda.text(),
            "0315 1991 Dentist, bring card\n"
            "0000 DALY Vitamins\n"
            "xx0101 1991 Old\n" +
                std::string{kMenu} + "\n" + std::string(21, '\n'));
  // The listing leaves the summary away until a command brings a new pass.
  AgendaRun scanned{std::vector<std::string>{"0316 1991 Rent"}};
  scanned.run("03-15-1991", "", "TS");
  EXPECT_EQ(scanned.summaryLines(), (std::vector<std::string>{"This is day # 75", "Today is SATURDAY",
                                                              "Take Aspirin", " Rent", kMenu}));
}

// The new line takes its key and year from the selected day, and it shows at once in the summary
// that follows.
TEST(Menu, AddWritesToThingsForTheSelectedDay) {
  AgendaRun agenda{std::vector<std::string>{}};
  agenda.run("03-15-1991", "", "Adentist at 3\r\r");
  EXPECT_EQ(readFile(agenda.dir() / "things"), "0315 1991 dentist at 3\r\n");
  EXPECT_EQ(agenda.summaryLines(),
            (std::vector<std::string>{"This is day # 74", "Today is FRIDAY", " dentist at 3", kMenu}));
}

// The backup holds the file as it was before the edit, including the deleted line.
TEST(Menu, PurgeEditsThingsAndKeepsABackup) {
  AgendaRun agenda{std::vector<std::string>{"0315 1991 Dentist", "0315 YEAR Birthday"}};
  agenda.run("03-15-1991", "", "PE\rD\r\r");
  EXPECT_EQ(readFile(agenda.dir() / "things"), "0315 YEAR Birthday\r\n");
  EXPECT_EQ(readFile(agenda.dir() / "things.bak"), "0315 1991 Dentist\r\n0315 YEAR Birthday\r\n");
  EXPECT_EQ(agenda.summaryLines(),
            (std::vector<std::string>{"This is day # 74", "Today is FRIDAY", " Birthday", kMenu}));
}

// Leaving without an edit must not rewrite the file, so even the line marked with zz stays and no
// backup appears.
TEST(Menu, PurgeWithoutEditLeavesThingsAlone) {
  const std::string content = "0315 1991 Dentist\r\nzz0315 YEAR Marked\r\n";
  AgendaRun agenda{&content};
  agenda.run("03-15-1991", "", "P\r");
  EXPECT_EQ(readFile(agenda.dir() / "things"), content);
  EXPECT_FALSE(std::filesystem::exists(agenda.dir() / "things.bak"));
  EXPECT_EQ(agenda.summaryLines().back(), kMenu);
}

}  // namespace
}  // namespace pel
