/*
 * Checks how daySerialOfText turns typed dates into day serials. Tables of accepted and refused
 * texts pin down the grammar, and a walk over the whole range from 1753 to 2078 proves that texts
 * built from a date read back as that date. The second argument is the year used when the text
 * names none. A refused text raises error 5, whether its form is wrong or its date does not exist.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/calendar/calendar.h"
#include "tests/support/error_checks.h"

namespace pel {
namespace {

namespace chr = std::chrono;
using testing::raisesError;

// Differs from the years written out in the accepted texts, so 11/5 giving 1991 shows that the
// missing year came from the argument.
constexpr int kCurrentYear = 1991;

// A text and the date it must give. A year of one or two digits counts from 1900, so 90 gives 1990
// and 0 gives 1900, whatever the current year is.
struct Accepted {
  const char* text;
  int year;
  int month;
  int day;
};

TEST(DateText, AcceptedFormsNameTheirDate) {
  const Accepted cases[] = {
      // numbers, month first, one separator throughout
      {"11/5/1990", 1990, 11, 5},
      {"11-24-1990", 1990, 11, 24},
      {"08-05-1990", 1990, 8, 5},
      {"12-25-90", 1990, 12, 25},
      {"11/5/90", 1990, 11, 5},
      {"1/1/0", 1900, 1, 1},
      {"01/01/00", 1900, 1, 1},
      {"2/29/1992", 1992, 2, 29},
      {"2/29/2000", 2000, 2, 29},
      {"1/1/1753", 1753, 1, 1},
      {"12/31/2078", 2078, 12, 31},
      // without a year: the current one
      {"11/5", kCurrentYear, 11, 5},
      {"02-28", kCurrentYear, 2, 28},
      // month names, in full or cut to three letters or more, any case
      {"NOV 5, 1990", 1990, 11, 5},
      {"nov 5, 1990", 1990, 11, 5},
      {"November 5, 1990", 1990, 11, 5},
      {"NOVEM 5, 1990", 1990, 11, 5},
      {"SEPT 30, 90", 1990, 9, 30},
      {"MAY 31, 2000", 2000, 5, 31},
      {"JUN 1, 1990", 1990, 6, 1},
      {"JUL 1, 1990", 1990, 7, 1},
      {"5 NOV 1990", 1990, 11, 5},
      {"5 november 1990", 1990, 11, 5},
      {"29 FEB 1992", 1992, 2, 29},
      {"05 Dec 78", 1978, 12, 5},
      // blanks around the text and extra blanks inside the name forms
      {"  11/5/1990  ", 1990, 11, 5},
      {" NOV 5, 1990", 1990, 11, 5},
      {"NOV  5 ,  1990", 1990, 11, 5},
      {"NOV 5,1990", 1990, 11, 5},
      {"5   NOV   1990", 1990, 11, 5},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.text);
    const DaySerial serial = daySerialOfText(c.text, kCurrentYear);
    // The serial is split back into a date, so a failure shows year, month and day. The casts are
    // needed because braces refuse to narrow an int to the 16-bit fields.
    EXPECT_EQ(dateOfSerial(serial),
              (CalendarDate{static_cast<std::int16_t>(c.year), static_cast<std::int16_t>(c.month),
                            static_cast<std::int16_t>(c.day)}));
  }
}

// Many of these lie one step from an accepted text. For example, 11/5/90 means 1990, but 11/5/090
// is refused for its digits, and 11/5/100 has well-formed digits but a year before 1753.
TEST(DateText, RefusedTexts) {
  const char* const refused[] = {
      // not a real date of the range
      "2/29/1990",
      "2/29/1900",
      "1/1/2079",
      "12/31/1752",
      "11/31/1990",
      "0/5/1990",
      "13/5/1990",
      "11/0/1990",
      "11/5/100",
      "FEB 29, 1990",
      "31 APR 1990",
      // empty, or numbers with only blanks between them
      "",
      "   ",
      "11 5 1990",
      "11 5",
      // separators
      "11/5-1990",
      "11-5/1990",
      "11/5/",
      "/11/5",
      "11//5/1990",
      "11/5/1990/1",
      "11.5.1990",
      "11",
      "1990",
      // digits: at most four, and three or four of them make at least 100
      "11/5/0090",
      "0012/0031/1990",
      "11/5/090",
      "11/5/019",
      "11/5/19900",
      "011/5/1990",
      "11/005/1990",
      "00011/5/1990",
      // signs, fractions and anything after the date
      "-5",
      "+5",
      "+11/5/1990",
      "11/5.5/1990",
      "11/5/1990 10:00",
      "11/5/1990x",
      // month names: at least three letters of one month, the listed punctuation only
      "NO 5, 1990",
      "NOVX 5, 1990",
      "NOVEMBERS 5, 1990",
      "NOV 5 1990",
      "NOV 5, ",
      "NOV 5",
      "5 NOV",
      "5 NOV, 1990",
      "5NOV 1990",
      "NOV5, 1990",
      "5 NOV1990",
      "NOV. 5, 1990",
      "MON 11/5/1990",
      "11/5/1990 MON",
      "NOV 5, 1990,",
      "NOV, 5 1990",
      "5 11 NOV",
  };
  for (const char* text : refused) {
    EXPECT_TRUE(raisesError(5, [&] { daySerialOfText(text, kCurrentYear); })) << '"' << text << '"';
  }
}

TEST(DateText, TheCurrentYearMustItselfBeInTheRange) {
  // The year filled in gets the same checks as a typed one: 2079 is past the end of the range, and
  // 1990 has no 29 February, while 1992 has.
  EXPECT_TRUE(raisesError(5, [] { daySerialOfText("11/5", 2079); }));
  EXPECT_TRUE(raisesError(5, [] { daySerialOfText("2/29", 1990); }));
  EXPECT_EQ(dateOfSerial(daySerialOfText("2/29", 1992)), (CalendarDate{1992, 2, 29}));
}

TEST(DateText, EveryDayReadsBackFromTheTextsTheProgramsBuild) {
  const MonthTable table = MonthTable::load();
  const chr::sys_days first{chr::year{1753} / chr::January / 1};
  const chr::sys_days last{chr::year{2078} / chr::December / 31};
  // Covers 119069 days, so the loop uses ASSERT to stop at the first bad day instead of reporting
  // thousands.
  for (chr::sys_days day = first; day <= last; day += chr::days{1}) {
    const chr::year_month_day date{day};
    const int year = static_cast<int>(date.year());
    const int month = static_cast<int>(static_cast<unsigned>(date.month()));
    const int dayOfMonth = static_cast<int>(static_cast<unsigned>(date.day()));
    // Day zero is 1 January 1753, so the expected serial is the plain distance from the first day
    // of the loop.
    const DaySerial serial = (day - first).count();
    // The selected date's own text, and the system clock's "mm-dd-yyyy".
    ASSERT_EQ(daySerialOfText(slashDateText(year, month, dayOfMonth), kCurrentYear), serial);
    // Ten characters and the closing zero fit with room to spare.
    char systemDate[16];
    std::snprintf(systemDate, sizeof systemDate, "%02d-%02d-%04d", month, dayOfMonth, year);
    ASSERT_EQ(daySerialOfText(systemDate, kCurrentYear), serial) << systemDate;
    const std::string name = table.trimmedNameOf(month);
    // These texts carry their own year, so passing 1990 here in place of kCurrentYear must make no
    // difference.
    ASSERT_EQ(daySerialOfText(name + " " + std::to_string(dayOfMonth) + ", " + std::to_string(year), 1990),
              serial);
    // Three letters is the shortest cut of a month name that is accepted, so this also shows that
    // three are enough to tell the twelve months apart.
    ASSERT_EQ(daySerialOfText(
                  std::to_string(dayOfMonth) + " " + name.substr(0, 3) + " " + std::to_string(year), 1990),
              serial);
  }
}

TEST(DateText, ARefusalSaysWhatIsAccepted) {
  try {
    daySerialOfText("11 5 1990", kCurrentYear);
    // Reached when nothing is thrown; without it an accepted text would let the test pass
    // unnoticed.
    FAIL() << "accepted";
  } catch (const RuntimeError& error) {
    // The short message stays the general one for the error number; the refused text and the
    // accepted forms appear in what() alone.
    EXPECT_EQ(error.message(), "Illegal function call");
    EXPECT_STREQ(
        error.what(),
        "Illegal function call: \"11 5 1990\" is not a date: use m/d/y, m-d-y, m/d, NOV 5, 1990 or 5 NOV "
        "1990");
  }
}

}  // namespace
}  // namespace pel
