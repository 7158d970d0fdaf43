/*
 * Checks the facts about a month that calendars are laid out from: its length, the weekday of its
 * first day and a running count. mondayMonthFacts counts days from January 1753 and numbers
 * weekdays from Monday; sundayMonthFacts keeps a smaller accumulator from 1899 and numbers them
 * from Sunday. Both are compared with std::chrono inside the range, and with plain year-by-year
 * loops where years lie before the origin or far ahead. Errors 5 and 6 mark an impossible month
 * and a count too large.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "core/calendar/calendar.h"
#include "tests/support/error_checks.h"

namespace pel {
namespace {

namespace chr = std::chrono;
using testing::raisesError;

// The first day of the month as a day count, so that subtracting two of them gives whole days.
chr::sys_days firstOf(int year, int month) {
  return chr::sys_days{chr::year{year} / chr::month{static_cast<unsigned>(month)} / 1};
}

int lengthOf(int year, int month) {
  const chr::year_month_day_last last{chr::year{year} / chr::month{static_cast<unsigned>(month)} / chr::last};
  return static_cast<int>(static_cast<unsigned>(last.day()));
}

// The accumulator as the year-by-year loop builds it, kept literal so that the closed form
// in the library is checked against the rule and not against itself.
std::int64_t loopedAccumulator(const MonthTable& table, int year, int month) {
  // A year adds 1 or 2 because 365 and 366 leave those remainders when divided by 7, which is
  // enough to find a weekday. Months add their full days. A year up to 1899 adds nothing for
  // years, since the loop does not run.
  std::int64_t accumulator = 0;
  for (int y = 1899; y < year; ++y) accumulator += isLeapYear(y) ? 2 : 1;
  for (int i = 1; i < month; ++i) accumulator += table.daysOf(i);
  if (isLeapYear(year) && month > 2) accumulator += 1;
  return accumulator;
}

// The same rule with whole years of 365 or 366 days, so the result is a true day count from 1753
// on. It is summed in 64 bits so that the expected value cannot overflow itself.
std::int64_t loopedDayCount(const MonthTable& table, int year, int month) {
  std::int64_t count = 0;
  for (int y = 1753; y < year; ++y) count += isLeapYear(y) ? 366 : 365;
  for (int i = 1; i < month; ++i) count += table.daysOf(i);
  if (isLeapYear(year) && month > 2) count += 1;
  return count;
}

TEST(LeapYear, FollowsTheGregorianRuleForEveryYear) {
  struct Case {
    int year;
    bool leap;
  };
  // Zero and negative years follow the same divisions: -4 is a leap year, while -100 divides by
  // 100 but not by 400.
  const Case cases[] = {{1996, true},  {2000, true},  {1600, true},  {1752, true},  {4, true},
                        {0, true},     {-4, true},    {1900, false}, {1990, false}, {1800, false},
                        {2100, false}, {1753, false}, {-100, false}, {1, false}};
  for (const Case& c : cases) EXPECT_EQ(isLeapYear(c.year), c.leap) << c.year;
}

TEST(MonthFacts, KnownMonths) {
  const MonthTable table = MonthTable::load();
  // The two weekday columns number the same day differently, with 0 for Monday in one and for
  // Sunday in the other, so they normally differ by one.
  struct Case {
    int year;
    int month;
    int mondayWeekday;
    int sundayWeekday;
    int days;
  };
  const Case cases[] = {
      {1753, 1, 0, 0, 31},   // a Monday; tavrin counts no years before 1899 and sees a Sunday
      {1990, 11, 3, 4, 30},  // a Thursday
      {2000, 3, 2, 3, 31},   // a Wednesday, after the leap day of 2000
      {1996, 2, 3, 4, 29},  {2000, 2, 1, 2, 29}, {1900, 2, 3, 4, 28}, {1990, 2, 3, 4, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.month << "/" << c.year);
    const MondayMonthFacts monday = mondayMonthFacts(table, c.year, c.month);
    const SundayMonthFacts sunday = sundayMonthFacts(table, c.year, c.month);
    EXPECT_EQ(monday.weekdayOfFirst, c.mondayWeekday);
    EXPECT_EQ(monday.days, c.days);
    EXPECT_EQ(sunday.weekdayOfFirst, c.sundayWeekday);
    EXPECT_EQ(sunday.days, c.days);
  }
  EXPECT_EQ(mondayMonthFacts(table, 1753, 1).dayCount, 0);
  EXPECT_EQ(sundayMonthFacts(table, 1899, 1).accumulator, 0);
}

// The 91 years from 1899 to 1989 add 91, their 22 leap years add 22 more, which gives 113 for
// January 1990. The 304 days up to the end of October bring November to 417. Subtracting January
// removes the years' share and leaves the days of this year.
TEST(MonthFacts, AccumulatorGivesTheDayOfTheYear) {
  const MonthTable table = MonthTable::load();
  const std::int16_t november = sundayMonthFacts(table, 1990, 11).accumulator;
  const std::int16_t january = sundayMonthFacts(table, 1990, 1).accumulator;
  EXPECT_EQ(november, 417);
  EXPECT_EQ(january, 113);
  EXPECT_EQ(november + 24 - january, 328);  // 24 November 1990
}

TEST(MonthFacts, AgreeWithTheStandardCalendarForEveryMonthOfTheRange) {
  const MonthTable table = MonthTable::load();
  const chr::sys_days mondayOrigin = firstOf(1753, 1);
  const chr::sys_days sundayOrigin = firstOf(1899, 1);
  for (int year = 1753; year <= 2078; ++year) {
    for (int month = 1; month <= 12; ++month) {
      SCOPED_TRACE(::testing::Message() << month << "/" << year);
      const chr::sys_days first = firstOf(year, month);
      const chr::weekday weekday{first};
      const MondayMonthFacts monday = mondayMonthFacts(table, year, month);
      EXPECT_EQ(monday.dayCount, (first - mondayOrigin).count());
      // The ISO encoding runs from 1 for Monday to 7 for Sunday; taking one off gives the 0 to 6
      // used here.
      EXPECT_EQ(monday.weekdayOfFirst, static_cast<int>(weekday.iso_encoding()) - 1);
      EXPECT_EQ(monday.days, lengthOf(year, month));

      const SundayMonthFacts sunday = sundayMonthFacts(table, year, month);
      EXPECT_EQ(sunday.days, lengthOf(year, month));
      EXPECT_EQ(sunday.accumulator, loopedAccumulator(table, year, month));
      // Before 1899 no years are counted, so the weekday need not be the real one and is not
      // compared.
      if (year >= 1899) {
        EXPECT_EQ(sunday.weekdayOfFirst, static_cast<int>(weekday.c_encoding()));
        const auto daysFromOrigin = (first - sundayOrigin).count();
        // A year counted as 1 or 2 falls short of its real length by 364 days, which is 52 weeks,
        // so the two counts must differ by a multiple of 7.
        EXPECT_EQ((sunday.accumulator - daysFromOrigin) % 7, 0);
      }
      // Within one year the accumulator grows by real days, which holds before 1899 too because
      // the years' share cancels out.
      EXPECT_EQ(sunday.accumulator - sundayMonthFacts(table, year, 1).accumulator,
                (first - firstOf(year, 1)).count());
    }
  }
}

TEST(MonthFacts, YearsBeforeTheOriginTakeTheOriginYearsWeekdayAndTheirOwnLeapDay) {
  const MonthTable table = MonthTable::load();
  for (const int year : {1752, 1700, 1600, 1, 0, -5}) {
    for (int month = 1; month <= 12; ++month) {
      SCOPED_TRACE(::testing::Message() << month << "/" << year);
      const MondayMonthFacts monday = mondayMonthFacts(table, year, month);
      EXPECT_EQ(monday.dayCount, loopedDayCount(table, year, month));
      const int leapDay = isLeapYear(year) && month > 2 ? 1 : 0;
      // March 1753 begins 59 days into its year, and 59 % 7 = 3. In a leap year such as 1752 the
      // extra day makes it 4. January and February come before the leap day and keep the weekday
      // of 1753.
      EXPECT_EQ(monday.weekdayOfFirst, (mondayMonthFacts(table, 1753, month).weekdayOfFirst + leapDay) % 7);
    }
  }
  // 1752 is a leap year: its March starts one weekday after March 1753, February has 29 days.
  EXPECT_EQ(mondayMonthFacts(table, 1752, 3).weekdayOfFirst, 4);
  EXPECT_EQ(mondayMonthFacts(table, 1752, 2).days, 29);
  EXPECT_EQ(mondayMonthFacts(table, 1752, 1).weekdayOfFirst, 0);
  // 1896 is a leap year before tavrin's origin: March 1899 began on a Wednesday.
  EXPECT_EQ(sundayMonthFacts(table, 1896, 3).accumulator, 60);
  // 60 % 7 = 4 with the leap day of 1896; 1850 has none, so its March gives 59 % 7 = 3.
  EXPECT_EQ(sundayMonthFacts(table, 1896, 3).weekdayOfFirst, 4);
  EXPECT_EQ(sundayMonthFacts(table, 1850, 3).weekdayOfFirst, 3);
}

TEST(MonthFacts, FarYearsMatchTheYearByYearRule) {
  const MonthTable table = MonthTable::load();
  // These years lie past 2078, the last one with day serials; the month facts do not stop there.
  for (const int year : {2079, 2400, 5000, 9999, 20000}) {
    for (const int month : {1, 2, 3, 12}) {
      SCOPED_TRACE(::testing::Message() << month << "/" << year);
      EXPECT_EQ(mondayMonthFacts(table, year, month).dayCount, loopedDayCount(table, year, month));
      EXPECT_EQ(sundayMonthFacts(table, year, month).accumulator, loopedAccumulator(table, year, month));
    }
  }
}

TEST(MonthFacts, CountsTooLargeForTheirWidthOverflowInsteadOfWrapping) {
  const MonthTable table = MonthTable::load();
  // The 30868 years before 32767 and their leap years add up to more than 32767, the most a signed
  // 16-bit accumulator holds. The day count of the same month is only about eleven million and
  // must still succeed.
  EXPECT_TRUE(raisesError(6, [&] { sundayMonthFacts(table, 32767, 12); }));
  EXPECT_EQ(mondayMonthFacts(table, 32767, 12).dayCount, loopedDayCount(table, 32767, 12));
  // Nearly six million years make about 2.19 billion days, beyond the 2147483647 of a signed
  // 32-bit count.
  EXPECT_TRUE(raisesError(6, [&] { mondayMonthFacts(table, 6000000, 1); }));
}

TEST(MonthFacts, MonthsOutsideTheYearAreIllegal) {
  const MonthTable table = MonthTable::load();
  // The nearest values on either side of 1 to 12. They must raise error 5 before the month is used
  // to look up a length in the table.
  for (const int month : {0, 13}) {
    EXPECT_TRUE(raisesError(5, [&] { mondayMonthFacts(table, 1990, month); }));
    EXPECT_TRUE(raisesError(5, [&] { sundayMonthFacts(table, 1990, month); }));
  }
}

}  // namespace
}  // namespace pel
