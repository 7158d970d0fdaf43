/*
 * Checks the day serial, a count of days from 1 January 1753 held as a floating-point number,
 * against the standard library's calendar. Dates go to serials through daySerialOfDate and come
 * back through dateOfSerial, yearOf, monthOf and dayOf. The tests also fix the edges: both ends of
 * the range, fractions, values that are not finite, and dates that do not exist.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "core/calendar/calendar.h"
#include "tests/support/error_checks.h"

namespace pel {
namespace {

namespace chr = std::chrono;
using testing::raisesError;

// Both directions are checked on the same day, so a mistake that cancels out in a round trip is
// still caught by the comparison with std::chrono.
TEST(DaySerial, EveryDayOfTheRangeAgreesWithTheStandardCalendar) {
  const chr::sys_days origin{chr::year{1753} / chr::January / 1};
  const chr::sys_days last{chr::year{2078} / chr::December / 31};
  const MonthTable table = MonthTable::load();
  for (chr::sys_days day = origin; day <= last; day += chr::days{1}) {
    const chr::year_month_day date{day};
    const int year = static_cast<int>(date.year());
    const int month = static_cast<int>(static_cast<unsigned>(date.month()));
    const int dayOfMonth = static_cast<int>(static_cast<unsigned>(date.day()));
    const DaySerial serial = daySerialOfDate(year, month, dayOfMonth);
    ASSERT_EQ(serial, (day - origin).count()) << month << "/" << dayOfMonth << "/" << year;
    ASSERT_EQ(dateOfSerial(serial),
              (CalendarDate{static_cast<std::int16_t>(year), static_cast<std::int16_t>(month),
                            static_cast<std::int16_t>(dayOfMonth)}));
    // pelmark's serials and its month facts count from the same Monday.
    ASSERT_EQ(serial, mondayMonthFacts(table, year, month).dayCount + dayOfMonth - 1);
  }
  // The limits are compared with computed serials, so changing the range means changing the
  // constants along with it.
  EXPECT_EQ(daySerialOfDate(1753, 1, 1), kFirstDaySerial);
  EXPECT_EQ(daySerialOfDate(2078, 12, 31), kLastDaySerial);
}

TEST(DaySerial, DifferencesCountTheDaysBetween) {
  EXPECT_EQ(daySerialOfText("1/1/1991", 1990) - daySerialOfText("1/1/1990", 1990), 365);
  EXPECT_EQ(daySerialOfText("3/1/1992", 1990) - daySerialOfText("2/28/1992", 1990), 2);
  EXPECT_EQ(daySerialOfText("3/1/1990", 1990) - daySerialOfText("2/28/1990", 1990), 1);
  // The 326 years from 1753 to 2078 hold 326 * 365 = 118990 days and 79 leap days, 119069 in all;
  // the distance from first to last is one less.
  EXPECT_EQ(daySerialOfDate(2078, 12, 31) - daySerialOfDate(1753, 1, 1), 119068);
}

TEST(DaySerial, SplittingPastEitherEndOfTheRangeFails) {
  const DaySerial pastTheEnd = daySerialOfDate(2078, 12, 31) + 1;
  const DaySerial beforeTheStart = daySerialOfDate(1753, 1, 1) - 1;
  // The first serial is 0, so -0.25 tells rounding down from cutting off the fraction: rounding
  // down gives -1, which is refused, while cutting off would give 0 and pass as 1 January 1753.
  // NaN compares false with both limits, so a check written as "below first or above last" would
  // let it through.
  for (const DaySerial serial :
       {pastTheEnd, beforeTheStart, kFirstDaySerial - 0.25, kLastDaySerial + 1.5,
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(serial);
    EXPECT_TRUE(raisesError(5, [&] { yearOf(serial); }));
    EXPECT_TRUE(raisesError(5, [&] { monthOf(serial); }));
    EXPECT_TRUE(raisesError(5, [&] { dayOf(serial); }));
    EXPECT_TRUE(raisesError(5, [&] { dateOfSerial(serial); }));
  }
}

TEST(DaySerial, AFractionSplitsIntoTheDayOfItsWholePart) {
  const DaySerial fifthNovember = daySerialOfDate(1990, 11, 5);
  const CalendarDate expected{1990, 11, 5};
  for (const double fraction : {0.0, 0.25, 0.5, 0.999})
    EXPECT_EQ(dateOfSerial(fifthNovember + fraction), expected);
  // Half a day before 5 November lies within the 4th, so the split rounds down and not to the
  // nearest day.
  EXPECT_EQ(dateOfSerial(fifthNovember - 0.5), (CalendarDate{1990, 11, 4}));
  // The last day reaches up to, but does not include, kLastDaySerial + 1, so a fraction on it is
  // still in the range.
  EXPECT_EQ(dateOfSerial(kLastDaySerial + 0.999), (CalendarDate{2078, 12, 31}));
  EXPECT_EQ(dateOfSerial(kFirstDaySerial + 0.5), (CalendarDate{1753, 1, 1}));
  EXPECT_EQ(yearOf(fifthNovember + 0.75), 1990);
  EXPECT_EQ(monthOf(fifthNovember + 0.75), 11);
  EXPECT_EQ(dayOf(fifthNovember + 0.75), 5);
}

TEST(DaySerial, OnlyRealDatesOfTheRangeHaveSerials) {
  struct Case {
    int year;
    int month;
    int day;
  };
  // Impossible days must fail and not roll over: 31 November does not become 1 December.
  const Case refused[] = {{1990, 2, 29}, {1900, 2, 29}, {1990, 11, 31}, {1990, 0, 1}, {1990, 13, 1},
                          {1990, 1, 0},  {1990, 1, 32}, {1752, 12, 31}, {2079, 1, 1}, {1990, -1, 5}};
  for (const Case& c : refused) {
    EXPECT_TRUE(raisesError(5, [&] { daySerialOfDate(c.year, c.month, c.day); }))
        << c.month << "/" << c.day << "/" << c.year;
  }
  // In a leap year 29 February has a serial of its own, directly before that of 1 March. 2000 is
  // included because it is divisible by 400, unlike the refused 1900.
  EXPECT_EQ(daySerialOfDate(1992, 2, 29) + 1, daySerialOfDate(1992, 3, 1));
  EXPECT_EQ(daySerialOfDate(2000, 2, 29) + 1, daySerialOfDate(2000, 3, 1));
}

TEST(SlashDateText, JoinsPlainNumbersInMonthDayYearOrder) {
  EXPECT_EQ(slashDateText(1991, 1, 5), "1/5/1991");
  EXPECT_EQ(slashDateText(1990, 11, 24), "11/24/1990");
  // Nothing is validated or padded here: months 13 and 0 are joined as given, and it is
  // daySerialOfText that refuses the resulting text.
  EXPECT_EQ(slashDateText(1990, 13, 5), "13/5/1990");
  EXPECT_EQ(slashDateText(1990, 0, 31), "0/31/1990");
}

}  // namespace
}  // namespace pel
