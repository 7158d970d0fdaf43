#include <gtest/gtest.h>

#include "core/calendar/calendar.h"

namespace pel {
namespace {

TEST(CivilDays, KnownDatesHaveTheirDayCountsAndWeekdays) {
  struct Case {
    CivilDate date;
    long long days;
    int weekday;  // 0 = Sunday
  };
  const Case cases[] = {
      {{1970, 1, 1}, 0, 4},       {{1969, 12, 31}, -1, 3},    {{2000, 2, 29}, 11016, 2},
      {{2000, 3, 1}, 11017, 3},   {{1900, 3, 1}, -25508, 4},  {{1753, 1, 1}, -79257, 1},
      {{2078, 12, 31}, 39811, 6}, {{2026, 12, 25}, 20812, 5}, {{2028, 2, 29}, 21243, 2},
      {{1, 1, 1}, -719162, 1},    {{0, 3, 1}, -719468, 3},    {{-1, 12, 31}, -719529, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.date.year) + "-" + std::to_string(c.date.month) + "-" +
                 std::to_string(c.date.day));
    EXPECT_EQ(daysFromCivil(c.date), c.days);
    EXPECT_EQ(civilFromDays(c.days), c.date);
    EXPECT_EQ(weekdayOf(c.date), c.weekday);
  }
}

// Walking day by day over four centuries on both sides of 1970: each count gives the next
// calendar day, months as long as the calendar's month lengths, and the weekday turns by one.
TEST(CivilDays, ConsecutiveCountsAreConsecutiveDates) {
  CivilDate expected{1600, 1, 1};
  int weekday = weekdayOf(expected);
  for (long long days = daysFromCivil(expected); days <= daysFromCivil({2401, 1, 1}); ++days) {
    const CivilDate date = civilFromDays(days);
    ASSERT_EQ(date, expected) << days;
    ASSERT_EQ(weekdayOf(date), weekday) << days;
    weekday = (weekday + 1) % 7;
    if (++expected.day > gregorianMonthLength(expected.year, expected.month)) {
      expected.day = 1;
      if (++expected.month > 12) {
        expected.month = 1;
        ++expected.year;
      }
    }
  }
}

TEST(LeapYears, FollowTheGregorianRule) {
  EXPECT_TRUE(isLeapYear(2000));
  EXPECT_TRUE(isLeapYear(2028));
  EXPECT_FALSE(isLeapYear(1900));
  EXPECT_FALSE(isLeapYear(2026));
  EXPECT_EQ(leapYearsThrough(2000) - leapYearsThrough(1752), 60);  // 1756 .. 2000, 1800 and 1900 not
}

}  // namespace
}  // namespace pel
