/*
 * Checks that a MonthTable made from comma-separated text gives back twelve names and day counts,
 * and that bad data or a bad month number raises error 5. A table comes either from load() or from
 * fromDataLines(), which lets a test supply lines of its own. Months count from 1; nameOf pads or
 * cuts a name to nine characters, while trimmedNameOf leaves the padding off.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/calendar/calendar.h"
#include "tests/support/error_checks.h"

namespace pel {
namespace {

using testing::raisesError;

TEST(MonthTable, LoadsNamesAsNineCharacterFieldsAndCommonYearLengths) {
  const MonthTable table = MonthTable::load();
  struct Month {
    int number;
    const char* field;
    const char* trimmed;
    int days;
  };
  const Month months[] = {
      {1, "January  ", "January", 31},  {2, "February ", "February", 28},  {3, "March    ", "March", 31},
      {4, "April    ", "April", 30},    {5, "May      ", "May", 31},       {6, "June     ", "June", 30},
      {7, "July     ", "July", 31},     {8, "August   ", "August", 31},    {9, "September", "September", 30},
      {10, "October  ", "October", 31}, {11, "November ", "November", 30}, {12, "December ", "December", 31},
  };
  for (const Month& month : months) {
    SCOPED_TRACE(month.number);
    EXPECT_EQ(table.nameOf(month.number), month.field);
    EXPECT_EQ(table.trimmedNameOf(month.number), month.trimmed);
    EXPECT_EQ(table.daysOf(month.number), month.days);
  }
}

TEST(MonthTable, ItemsEndAtCommasAndLineEndsAndLoseTheirBlanks) {
  // Line ends split items as commas do; a name longer than the field is cut.
  const std::string_view lines[] = {
      "  Jan  ,31,\tFeb\t",
      " 28 ,Marchmonthlong,31, April",
      "30,May,31,June,30,July,31,August,31",
      "September, 30, October, 31, November, 30, December, 31",
  };
  // The 24 items pair up across the line ends: Feb closes the first line and its 28 opens the
  // second, as April's 30 opens the third. Marchmonthlong keeps its first nine characters.
  const MonthTable table = MonthTable::fromDataLines(lines);
  EXPECT_EQ(table.nameOf(1), "Jan      ");
  EXPECT_EQ(table.daysOf(1), 31);
  EXPECT_EQ(table.nameOf(2), "Feb      ");
  EXPECT_EQ(table.daysOf(2), 28);
  EXPECT_EQ(table.nameOf(3), "Marchmont");
  EXPECT_EQ(table.nameOf(4), "April    ");
  EXPECT_EQ(table.daysOf(4), 30);
  EXPECT_EQ(table.nameOf(12), "December ");
}

TEST(MonthTable, RefusesDataThatDoesNotHoldTwelveMonths) {
  const std::string_view tooFew[] = {"January, 31"};
  const std::string_view tooMany[] = {monthDataLines()[0], monthDataLines()[1], monthDataLines()[2],
                                      "Extra, 1"};
  // A length has to be a number; here the very first pair breaks that, with good data behind it.
  const std::string_view badLength[] = {"January, thirty", monthDataLines()[0], monthDataLines()[1]};
  EXPECT_TRUE(raisesError(5, [&] { MonthTable::fromDataLines(tooFew); }));
  EXPECT_TRUE(raisesError(5, [&] { MonthTable::fromDataLines(tooMany); }));
  EXPECT_TRUE(raisesError(5, [&] { MonthTable::fromDataLines(badLength); }));
}

TEST(MonthTable, MonthsOutsideTheYearAreIllegal) {
  const MonthTable table = MonthTable::load();
  // 0 and 13 lie just outside 1 to 12, and each of the three accessors has to refuse them.
  for (const int month : {0, 13, -1}) {
    SCOPED_TRACE(month);
    EXPECT_TRUE(raisesError(5, [&] { table.daysOf(month); }));
    EXPECT_TRUE(raisesError(5, [&] { table.nameOf(month); }));
    EXPECT_TRUE(raisesError(5, [&] { table.trimmedNameOf(month); }));
  }
}

}  // namespace
}  // namespace pel
