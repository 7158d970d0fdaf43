#include "pelmark/start_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace pel {
namespace {

struct ClockCase {
  const char* systemDate;
  bool accepted;
};

// gtest names a failing case by its parameter: the clock's date, not a dump of its bytes.
void PrintTo(const ClockCase& clock, std::ostream* out) {
  *out << clock.systemDate << (clock.accepted ? " accepted" : " refused");
}

class SystemDateTest : public ::testing::TestWithParam<ClockCase> {};

// Today's serial is needed on every run, so a clock outside the calendar's years is refused
// up front, with or without a command-line date.
TEST_P(SystemDateTest, OnlyDatesTheCalendarCoversAreAccepted) {
  const ClockCase& c = GetParam();
  for (const char* commandLine : {"", "3/15/1991"}) {
    EXPECT_EQ(systemDateAccepted(Environment{c.systemDate, commandLine}), c.accepted) << commandLine;
  }
}

INSTANTIATE_TEST_SUITE_P(Clocks, SystemDateTest,
                         ::testing::Values(ClockCase{"01-01-1753", true}, ClockCase{"12-31-2078", true},
                                           ClockCase{"03-15-2026", true}, ClockCase{"01-01-2079", false},
                                           ClockCase{"06-30-2100", false}, ClockCase{"12-31-1752", false}),
                         [](const auto& info) {
                           std::string name = std::string("on_") + info.param.systemDate;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

TEST(SystemDate, TheRefusalNamesTheDateAndTheYearsCovered) {
  EXPECT_EQ(refusedSystemDateMessage("01-01-2080"),
            "pelmark: the system date 01-01-2080 lies outside the years the calendar covers, 1/1/1753 to "
            "12/31/2078");
}

TEST(StartText, ACommandLineDateIsJudgedOnItsOwn) {
  EXPECT_TRUE(startTextAccepted(Environment{"03-15-2026", ""}));
  EXPECT_TRUE(startTextAccepted(Environment{"03-15-2026", "NOV 5, 1990"}));
  EXPECT_FALSE(startTextAccepted(Environment{"03-15-2026", "2/30/1991"}));
  EXPECT_FALSE(startTextAccepted(Environment{"03-15-2026", "1/1/2079"}));
}

}  // namespace
}  // namespace pel
