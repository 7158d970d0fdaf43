#include "pelmark/month_step.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pel {
namespace {

struct StepCase {
  CalendarDate from;
  int by;
  CalendarDate to;
  bool moved;
};

// How a case is named in test listings and failures.
void PrintTo(const StepCase& c, std::ostream* os) {
  *os << c.from.month << '/' << c.from.day << '/' << c.from.year << (c.by < 0 ? " " : " +") << c.by;
}

class MonthStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(MonthStepTest, StepsClampsOrRefuses) {
  const StepCase& c = GetParam();
  const MonthTable table = MonthTable::load();
  CalendarDate date = c.from;
  EXPECT_EQ(stepMonth(date, c.by, table), c.moved);
  EXPECT_EQ(date, c.to);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MonthStepTest,
    ::testing::Values(
        // Year ends both ways; the day stays.
        StepCase{{1991, 1, 15}, -1, {1990, 12, 15}, true}, StepCase{{1990, 12, 15}, +1, {1991, 1, 15}, true},
        StepCase{{1990, 11, 5}, +1, {1990, 12, 5}, true},
        // Into shorter months the day becomes the month's last day.
        StepCase{{1991, 1, 31}, +1, {1991, 2, 28}, true}, StepCase{{1992, 1, 31}, +1, {1992, 2, 29}, true},
        StepCase{{1992, 3, 30}, -1, {1992, 2, 29}, true}, StepCase{{1990, 10, 31}, +1, {1990, 11, 30}, true},
        StepCase{{2000, 3, 29}, -1, {2000, 2, 29}, true}, StepCase{{1900, 3, 29}, -1, {1900, 2, 28}, true},
        // The ends of the calendar: the last months still step inside, never out.
        StepCase{{1753, 2, 10}, -1, {1753, 1, 10}, true}, StepCase{{1753, 1, 10}, -1, {1753, 1, 10}, false},
        StepCase{{2078, 11, 30}, +1, {2078, 12, 30}, true},
        StepCase{{2078, 12, 31}, +1, {2078, 12, 31}, false}));

}  // namespace
}  // namespace pel
