/*
 * Checks agendaDays and isAgendaDate against literal calendar dates, with expected weekdays
 * written out and not computed. Runs of days are turned into text by listed, so one string
 * comparison covers dates, weekdays and length.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/agenda/agenda.h"

namespace pel::agenda {
namespace {

// The weekday is used directly as an index, so it must be 0 for Sunday to 6 for Saturday.
std::string listed(const std::vector<Day>& days) {
  static const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::string text;
  for (const Day& day : days) text += isoDate(day.date) + " " + kWeekdays[day.weekday] + "\n";
  return text;
}

// The count is an upper limit: 5 days from 9999-12-30 give only two.
TEST(AgendaDays, StepThroughMonthEndsLeapDaysAndYearEnds) {
  struct Case {
    CalendarDate first;
    int count;
    std::string expected;
  };
  const Case cases[] = {
      {{2026, 12, 23}, 1, "2026-12-23 Wed\n"},
      {{2026, 12, 30}, 3, "2026-12-30 Wed\n2026-12-31 Thu\n2027-01-01 Fri\n"},
      {{2024, 2, 28}, 3, "2024-02-28 Wed\n2024-02-29 Thu\n2024-03-01 Fri\n"},
      {{2023, 2, 28}, 2, "2023-02-28 Tue\n2023-03-01 Wed\n"},
      // 1900 is no leap year, 2000 is.
      {{1900, 2, 28}, 2, "1900-02-28 Wed\n1900-03-01 Thu\n"},
      {{2000, 2, 28}, 2, "2000-02-28 Mon\n2000-02-29 Tue\n"},
      {{1991, 4, 30}, 2, "1991-04-30 Tue\n1991-05-01 Wed\n"},
      {{1753, 1, 1}, 1, "1753-01-01 Mon\n"},
      // Four-digit years end the agenda.
      {{9999, 12, 30}, 5, "9999-12-30 Thu\n9999-12-31 Fri\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(listed(agendaDays(c.first, c.count)), c.expected) << c.expected;
}

TEST(AgendaDays, AYearAheadCoversEveryDayOnce) {
  const std::vector<Day> days = agendaDays({2024, 1, 1}, 3660);
  ASSERT_EQ(days.size(), 3660u);
  EXPECT_EQ(isoDate(days[365].date), "2024-12-31");  // 2024 has 366 days
  // The ten years from 2024 hold 3653 days, three of them leap days, so 2034-01-01 has index 3653
  // and the last index, 3659, is six days later.
  EXPECT_EQ(isoDate(days.back().date), "2034-01-07");
  EXPECT_EQ(days.back().weekday, 6);  // a Saturday
  for (std::size_t i = 1; i < days.size(); ++i) {
    ASSERT_EQ(days[i].weekday, (days[i - 1].weekday + 1) % 7) << isoDate(days[i].date);
  }
}

// Impossible dates are refused and not carried over: 2026-02-30 does not become a day in March.
TEST(AgendaDate, IsADayWithinItsMonthFrom1753) {
  struct Case {
    CalendarDate date;
    bool accepted;
  };
  const Case cases[] = {
      {{2024, 2, 29}, true},  {{2023, 2, 29}, false}, {{2026, 2, 30}, false}, {{2026, 4, 31}, false},
      {{2026, 12, 31}, true}, {{2026, 6, 0}, false},  {{2026, 13, 1}, false}, {{2026, 0, 1}, false},
      {{1752, 12, 31}, false}, {{1753, 1, 1}, true},  {{9999, 12, 31}, true}, {{1991, 3, 99}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isAgendaDate(c.date), c.accepted) << isoDate(c.date);
}

}  // namespace
}  // namespace pel::agenda
