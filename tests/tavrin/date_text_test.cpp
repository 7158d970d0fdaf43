/*
 * Checks how a typed date text changes a selected date, first as plain parsing and then through
 * the console prompt. The table feeds texts to readDateText and compares both the resulting date
 * and the month text that was searched for. The fixture then runs dateTextPrompt on a scripted
 * console, with the text coming either from the command line or from typed keys, and looks at the
 * date, the remaining command text and the screen rows.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "core/console/console.h"
#include "core/console/scripted_backend.h"
#include "tavrin/date_text_prompt.h"

namespace pel {
namespace {

constexpr CalendarDate kToday{1991, 1, 2};
// Differs from kToday in year, month and day, so a result shows which of the two dates each part
// came from.
constexpr CalendarDate kSelected{1990, 6, 10};

struct DateTextCase {
  const char* text;
  CalendarDate expected;
  std::optional<std::string> monthText;  // what the prompt shows when it searches the months
};

// How a case is named in test listings and failures.
void PrintTo(const DateTextCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(std::string(c.text));
}

class DateTextTable : public ::testing::TestWithParam<DateTextCase> {};

TEST_P(DateTextTable, ChangesOnlyWhatTheTextNames) {
  const DateTextCase& c = GetParam();
  const DateTextReading reading = readDateText(c.text, kToday, kSelected);
  EXPECT_EQ(reading.selected, c.expected) << "text \"" << c.text << "\" gave " << reading.selected.day << "/"
                                          << reading.selected.month << "/" << reading.selected.year;
  // An absent month text means that no month was searched for, which is not the same as a search
  // that failed: "March 5th" leaves the date alone but still reports "MARCH 5TH".
  EXPECT_EQ(reading.monthText, c.monthText) << "text \"" << c.text << "\"";
}

// Parts that the text does not name stay at 10 June 1990, so "1991" gives 10 June 1991. "T" alone
// means today, but in "T 1991" it is searched for among the months and lands on August, the first
// name with a T in it; "A" lands on January the same way. Of several day numbers the first counts:
// "12 25 1991" gives day 12. Days are not checked against the month, so "February 30" and "99
// july" keep 30 and 99.
INSTANTIATE_TEST_SUITE_P(FromTenJune1990, DateTextTable,
                         ::testing::Values(DateTextCase{"", {1990, 6, 10}, std::nullopt},            //
                                           DateTextCase{" , ,", {1990, 6, 10}, std::nullopt},        //
                                           DateTextCase{"T", {1991, 1, 2}, std::nullopt},            //
                                           DateTextCase{" t, ", {1991, 1, 2}, std::nullopt},         //
                                           DateTextCase{"March 15, 1991", {1991, 3, 15}, "MARCH"},   //
                                           DateTextCase{"15 March 1991", {1991, 3, 15}, "MARCH"},    //
                                           DateTextCase{"Mar 15", {1990, 3, 15}, "MAR"},             //
                                           DateTextCase{"1991", {1991, 6, 10}, std::nullopt},        //
                                           DateTextCase{"15", {1990, 6, 15}, std::nullopt},          //
                                           DateTextCase{"7", {1990, 6, 7}, std::nullopt},            //
                                           DateTextCase{"3 15", {1990, 6, 3}, std::nullopt},         //
                                           DateTextCase{"December", {1990, 12, 10}, "DECEMBER"},     //
                                           DateTextCase{"JU", {1990, 6, 10}, "JU"},                  //
                                           DateTextCase{"A", {1990, 1, 10}, "A"},                    //
                                           DateTextCase{"T 1991", {1991, 8, 10}, "T"},               //
                                           DateTextCase{"12 25 1991", {1991, 6, 12}, std::nullopt},  //
                                           DateTextCase{"1850", {1990, 6, 18}, std::nullopt},        //
                                           DateTextCase{"3/15/1991", {1991, 6, 3}, "1"},             //
                                           DateTextCase{"March 5th", {1990, 6, 10}, "MARCH 5TH"},    //
                                           DateTextCase{"February 30", {1990, 2, 30}, "FEBRUARY"},   //
                                           DateTextCase{"99 july", {1990, 7, 99}, "JULY"},           //
                                           DateTextCase{".4", {1990, 6, 10}, ".4"},                  //
                                           DateTextCase{"june 2.5", {1990, 6, 10}, "JUNE 2.5"},      //
                                           DateTextCase{"sept, 1999,", {1999, 9, 10}, "SEPT"}));

// The prompt run on keys typed ahead, from the selected date of the table above.
class DateTextPrompt : public ::testing::Test {
 protected:
  // The keys are queued before the prompt runs, because the scripted console has nobody to wait
  // for. The command text is copied into a member so that a test can see what the prompt left of
  // it.
  void prompt(std::string_view typed, std::string commandLine = "") {
    backend.type(typed);
    commandText = std::move(commandLine);
    dateTextPrompt(console, kToday, selected, commandText);
  }
  const Screen& screen() const { return console.screen(); }

  // Has to be declared before `console`, which is constructed from it; members are initialised in
  // the order of their declaration.
  ScriptedBackend backend;
  Console console{backend};
  CalendarDate selected = kSelected;
  std::string commandText;
};

// No key is waited for and no question is printed, which is why the month text lands on row 1 here
// and on row 3 when the prompt has to ask.
TEST_F(DateTextPrompt, TakesTheCommandTextOnceAndEmptiesIt) {
  prompt("", "MARCH 15, 1991");
  EXPECT_EQ(selected, (CalendarDate{1991, 3, 15}));
  EXPECT_EQ(commandText, "");
  EXPECT_EQ(backend.waits(), 0);
  EXPECT_EQ(screen().rowText(1), "MARCH");
}

TEST_F(DateTextPrompt, AsksWhenThereIsNoCommandText) {
  prompt("Dec 24\r");
  EXPECT_EQ(selected, (CalendarDate{1990, 12, 24}));
  EXPECT_EQ(screen().rowText(1), "");
  EXPECT_EQ(screen().rowText(2), "What date do you want ? Dec 24");
  EXPECT_EQ(screen().rowText(3), "DEC");
}

// An empty answer searches no month, so the row below the question stays blank.
TEST_F(DateTextPrompt, EnterAloneKeepsTheDate) {
  prompt("\r");
  EXPECT_EQ(selected, kSelected);
  EXPECT_EQ(screen().rowText(2), "What date do you want ?");
  EXPECT_EQ(screen().rowText(3), "");
}

}  // namespace
}  // namespace pel
