/*
 * Checks how a date typed on the command line is read, with a fixed Sunday as today so that
 * relative answers do not depend on the clock. One table pairs texts with their dates, another
 * lists texts that must give no date. The remaining tests cover the limits of a date range and the
 * month-first text of the system date.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/calendar/calendar.h"

namespace pel {
namespace {

// Sunday, 3 January 2027.
constexpr CivilDate kToday{2027, 1, 3};

TEST(CommandLineDate, ReadsTheFormsPeopleTypeAgainstToday) {
  struct Case {
    std::string text;
    CivilDate date;
  };
  // "-3" steps back over New Year, and "+365" lands on the same day a year on because no leap day
  // lies between. "12/25" takes its year from today. "0099-12-31" stays in year 99, as four digits
  // are written out.
  const Case cases[] = {
      {"today", {2027, 1, 3}},
      {"TOMORROW", {2027, 1, 4}},
      {" yesterday ", {2027, 1, 2}},
      {"+1", {2027, 1, 4}},
      {"+0", {2027, 1, 3}},
      {"-3", {2026, 12, 31}},
      {"+365", {2028, 1, 3}},
      // A weekday is the next such day, today included.
      {"sunday", {2027, 1, 3}},
      {"Sun", {2027, 1, 3}},
      {"monday", {2027, 1, 4}},
      {"fri", {2027, 1, 8}},
      {"Thurs", {2027, 1, 7}},
      {"SATURDAY", {2027, 1, 9}},
      {"2027-01-20", {2027, 1, 20}},
      {"1800-01-01", {1800, 1, 1}},
      {"2028-02-29", {2028, 2, 29}},
      // Three numbers are month, day, year; a year of two digits is one of the 1900s.
      {"1/20/2027", {2027, 1, 20}},
      {"11/5/90", {1990, 11, 5}},
      {"12/25", {2027, 12, 25}},
      {"08-05-1990", {1990, 8, 5}},
      {"march 15, 1991", {1991, 3, 15}},
      {"15 mar 1991", {1991, 3, 15}},
      {"0099-12-31", {99, 12, 31}},
  };
  for (const Case& c : cases) {
    const std::optional<CivilDate> date = commandLineDate(c.text, kToday);
    ASSERT_TRUE(date.has_value()) << c.text;
    EXPECT_EQ(*date, c.date) << c.text;
  }
}

TEST(CommandLineDate, FindsNoDateInOtherTexts) {
  // "march 15" fails for want of a year although "12/25" does without one, and "frid" fails
  // although "fri" and "Thurs" pass.
  for (const std::string text : {"", "   ", "2027-01-05x", "2027-02-30", "2027-1-5", "+", "-", "+1234567", "1+",
                                 "frid", "tomorrow x", "next friday", "13/1/2027", "2/30/2027", "march 15",
                                 "T", "0090-01-01x"}) {
    EXPECT_FALSE(commandLineDate(text, kToday).has_value()) << text;
  }
}

TEST(CommandLineDate, RangesHoldTheirEndsAndNothingBeyond) {
  const DateRange pelmark{{1753, 1, 1}, {2078, 12, 31}};
  EXPECT_TRUE(pelmark.holds({1753, 1, 1}));
  EXPECT_TRUE(pelmark.holds({2078, 12, 31}));
  EXPECT_FALSE(pelmark.holds({1752, 12, 31}));
  EXPECT_FALSE(pelmark.holds({2079, 1, 1}));
  // Years must compare as numbers; as text, 99 would sort after 1753.
  EXPECT_FALSE(pelmark.holds({99, 12, 31}));
  EXPECT_EQ(pelmark.text(), "1753-01-01 to 2078-12-31");
}

TEST(CommandLineDate, TheSystemDateTextIsMonthDayYear) {
  EXPECT_EQ(SystemDate("01-03-2027").date(), (CivilDate{2027, 1, 3}));
  EXPECT_EQ(SystemDate("12-31-1999").date(), (CivilDate{1999, 12, 31}));
  EXPECT_EQ(SystemDate("12-31-1999").calendarDate(), (CalendarDate{1999, 12, 31}));
  EXPECT_EQ(SystemDate("12-31-1999").text(), "12-31-1999");
}

}  // namespace
}  // namespace pel
