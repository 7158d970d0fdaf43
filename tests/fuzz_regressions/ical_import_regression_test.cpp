// Calendars the import's fuzzer found faults with, kept so that the faults stay mended.
#include <gtest/gtest.h>

#include <string>

#include "core/ical/ical_exchange.h"
#include "programs/program_descriptions.h"

namespace pel::ical {
namespace {

constexpr CalendarDate kToday{2026, 3, 15};

// libical keeps a date as written: day 0 of January (or an RDATE on 30 February) came through
// as a one-time line for a date that does not exist, due on no day.
TEST(IcalImportRegression, DatesThatDoNotExistGiveNoLines) {
  if (!icalendarSupported()) GTEST_SKIP() << "built without libical";
  const std::string found =
      "BEGIN:VCALENDAR\r\nVERSION:2:-//Seed//EN\r\nBEGIN:VEVENT\r\nUID:c@x\r\nDTSTART;VALUE=DATE:20240100\r\n"
      "RRULE:FREQ=WEEKLY{COUNT=5\r\nEXDATE;VALUE=DATE:20240115\r\nRDATE;VALUE=DATE:20240220\r\nSUMMARY:Course\r\n"
      "ENDNT\rVENT\r\nEND:VCALENDAR\r\n";
  const ImportResult result = importCalendar(found, kPelmarkProgram, kToday);
  ASSERT_EQ(result.events.size(), 1u);
  EXPECT_EQ(result.events[0].outcome, EventOutcome::notImported);
  EXPECT_EQ(result.events[0].reason, "its start (DTSTART) is no real date or time");
  EXPECT_TRUE(result.lines.empty());

  const ImportResult rdate = importCalendar(
      "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:r\r\nDTSTART;VALUE=DATE:20240201\r\nRDATE;VALUE=DATE:20240230\r\n"
      "SUMMARY:R\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
      kPelmarkProgram, kToday);
  EXPECT_EQ(rdate.lines, std::vector<std::string>{"0201 2024 R"});
}

// A daily rule from the year 24 until 2024 was walked day by day from its start, seventeen
// centuries of steps before the calendar's first day, long enough to stall the import.
TEST(IcalImportRegression, ARuleFromCenturiesBeforeTheCalendarStartsAtItsFirstDay) {
  if (!icalendarSupported()) GTEST_SKIP() << "built without libical";
  const std::string found =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Seed//EN\r\nBEGIN:VEVENT\r\nUID:o@x\r\n"
      "DTSTART:00240105T180000\r\nRRULE:FREQ=DAILY;UNTIL=20240120T180000\r\nSUMMARY:\r\n"
      "END:VEVENT\x14\n:VEVENT\r\nEND:VCALENDAR\r\n";
  const ImportResult result = importCalendar(found, kPelmarkProgram, kToday);
  ASSERT_EQ(result.events.size(), 1u);
  // Every day from 1753 to 2024 is far more than one event may give.
  EXPECT_EQ(result.events[0].outcome, EventOutcome::notImported);
  EXPECT_TRUE(result.lines.empty());

  // The same rule ending soon after the calendar's first day gives exactly those days.
  const ImportResult shortRule = importCalendar(
      "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:s\r\nDTSTART;VALUE=DATE:00240105\r\n"
      "RRULE:FREQ=DAILY;UNTIL=17530103\r\nSUMMARY:S\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
      kPelmarkProgram, kToday);
  EXPECT_EQ(shortRule.lines, (std::vector<std::string>{"0101 1753 S", "0102 1753 S", "0103 1753 S"}));
}

}  // namespace
}  // namespace pel::ical
