// Calendars in the shapes common calendar programs write, and what the import makes of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/ical/ical_exchange.h"
#include "programs/program_descriptions.h"

namespace pel::ical {
namespace {

// Passed as today to the imports in these tests, so the window for rules without an end stays
// fixed: 366 days counted from 2026-03-15 itself, the last being 2027-03-15. The occurrence counts
// expected below (27, 12) and the first and last lines of the biweekly rule hold for this date and
// have to be worked out again if it changes.
constexpr CalendarDate kToday{2026, 3, 15};

// Timed events are shown in local time; these tests live in Berlin.
class CalendarImport : public ::testing::Test {
 protected:
  // The skip returns from SetUp and keeps the test body from running. Otherwise TZ is set for the
  // whole process, and tzset() makes the C library take up the new value. The expected clock times
  // rest on it: 08:30 UTC in January is 09:30 here.
  void SetUp() override {
    if (!icalendarSupported()) GTEST_SKIP() << "built without libical";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
  }
};

// The text with every LF made CR LF, as calendars are written.
std::string crlf(std::string_view text) {
  std::string result;
  for (const char c : text) {
    // A CR goes in before each LF without a look at what precedes it, so the text must have bare
    // LF line ends: a CR LF passed in would come out as CR CR LF.
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

// Wraps component text into a complete calendar. `events` must use bare LF and end with one, or
// END:VCALENDAR would run on from its last line. VERSION, the closing line and the CR LF ends are
// all supplied, so a test that expects no leniency notes can use it, while the tests of faults
// write their calendars out in full.
std::string calendarOf(std::string_view events) {
  return crlf("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Example Corp.//Calendar 1.0//EN\n") + crlf(events) +
         crlf("END:VCALENDAR\n");
}

// New York is five hours behind UTC in winter and four in summer, changing on the second Sunday of
// March and the first of November: 8 March and 1 November in 2026. Berlin changes on 29 March and
// 25 October, so for some weeks the two are five hours apart instead of six. The text begins right
// after the opening delimiter and ends with a line break, so that an event can follow it directly.
constexpr std::string_view kNewYorkZone = R"(BEGIN:VTIMEZONE
TZID:America/New_York
BEGIN:DAYLIGHT
TZOFFSETFROM:-0500
TZOFFSETTO:-0400
TZNAME:EDT
DTSTART:20070311T020000
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU
END:DAYLIGHT
BEGIN:STANDARD
TZOFFSETFROM:-0400
TZOFFSETTO:-0500
TZNAME:EST
DTSTART:20071104T020000
RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU
END:STANDARD
END:VTIMEZONE
)";

// One calendar holding a single event, and what its import should give. The members are filled by
// position in the table, so a new one belongs at the end with a default, or the rows below it need
// changing.
struct ImportCase {
  const char* name;
  std::string calendar;
  // Left empty for an expanded event, this means the lines are not compared; left empty for one
  // not imported, it means there must be none.
  std::vector<std::string> lines;
  EventOutcome outcome;  // of the one event
  // The default matches whatever the reason says, because an empty string is found at position 0
  // of any string.
  const char* reasonPart = "";  // what the event's reason says, in part
  const ReminderProgram* program = &kPelmarkProgram;
};

// The order of the rows matters: EndlessRulesAreExpandedOverTheWindowFromTodayOnly takes the
// biweekly rule by its index, 17. Add new rows at the end, or adjust that index.
std::vector<ImportCase> importCases() {
  // A std::string rather than the string_view, since the rows join it to literals with +.
  const std::string zone(kNewYorkZone);
  // Some expected lines follow from iCalendar's own counting. COUNT includes dates that EXDATE
  // removes: five Mondays from 1 January less the 15th leave four. A monthly rule on the 31st
  // skips February and April, so 31 January, 31 March and the RDATE of 15 February remain. An
  // all-day DTEND is the day after the last one, so 28 February to 2 March 2024 is three days, the
  // leap day among them. Across zones, 20:00 in New York on 31 December is 01:00 UTC and 02:00
  // here on 1 January.
  return {
      {"all-day birthday with a yearly rule",
       calendarOf("BEGIN:VEVENT\nDTSTART;VALUE=DATE:19900412\nDTEND;VALUE=DATE:19900413\nRRULE:FREQ=YEARLY\n"
                  "UID:bday-anna@example.com\nSUMMARY:Anna's birthday\nEND:VEVENT\n"),
       {"0412 YEAR Anna's birthday"}, EventOutcome::exact},
      {"weekday rule in New York: its hour here moves when only one zone changes its clocks",
       calendarOf(zone + "BEGIN:VEVENT\nDTSTART;TZID=America/New_York:20240304T093000\n"
                         "DTEND;TZID=America/New_York:20240304T100000\nRRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR\n"
                         "UID:standup@example.com\nSUMMARY:Standup\nEND:VEVENT\n"),
       {}, EventOutcome::expanded, "occurrences within the 366 days from 2026-03-15 (the rule has no end)"},
      {"timed event with TZID and VTIMEZONE, in local time",
       calendarOf(zone + "BEGIN:VEVENT\nDTSTART;TZID=America/New_York:20240705T150000\nUID:dentist@example.com\n"
                         "SUMMARY:Dentist\nEND:VEVENT\n"),
       {"0705 2024 21:00 Dentist"}, EventOutcome::exact},
      {"an evening in New York is the next morning here",
       calendarOf(zone + "BEGIN:VEVENT\nDTSTART;TZID=America/New_York:20241231T200000\nUID:late@example.com\n"
                         "SUMMARY:Party\nEND:VEVENT\n"),
       {"0101 2025 02:00 Party"}, EventOutcome::exact},
      {"UTC time", calendarOf("BEGIN:VEVENT\nDTSTART:20240110T083000Z\nUID:utc@x\nSUMMARY:Call\nEND:VEVENT\n"),
       {"0110 2024 09:30 Call"}, EventOutcome::exact},
      {"floating time stays as written",
       calendarOf("BEGIN:VEVENT\nDTSTART:20240110T083000\nUID:f@x\nSUMMARY:Gym\nEND:VEVENT\n"),
       {"0110 2024 08:30 Gym"}, EventOutcome::exact},
      {"COUNT with EXDATE: the occurrences left",
       calendarOf("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240101\nRRULE:FREQ=WEEKLY;COUNT=5\n"
                  "EXDATE;VALUE=DATE:20240115\nUID:course@x\nSUMMARY:Course\nEND:VEVENT\n"),
       {"0101 2024 Course", "0108 2024 Course", "0122 2024 Course", "0129 2024 Course"}, EventOutcome::expanded,
       "4 occurrences within the years 1753-2078"},
      {"UNTIL and RDATE",
       calendarOf("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240131\nRRULE:FREQ=MONTHLY;UNTIL=20240430\n"
                  "RDATE;VALUE=DATE:20240215\nUID:m@x\nSUMMARY:Report\nEND:VEVENT\n"),
       {"0131 2024 Report", "0215 2024 Report", "0331 2024 Report"}, EventOutcome::expanded},
      {"empty DESCRIPTION is fine",
       calendarOf("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240301\nUID:e@x\nSUMMARY:Lunch\nDESCRIPTION:\nEND:VEVENT\n"),
       {"0301 2024 Lunch"}, EventOutcome::exact},
      {"folded long lines, escaped commas and semicolons",
       calendarOf("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240301\nUID:folded@x\nSUMMARY:Dentist\\, Dr. Smith\\; ro\n"
                  " om 4\\, bring the card and the letter from the insurance that came l\n\tast week\nEND:VEVENT\n"),
       {"0301 2024 Dentist, Dr. Smith; room 4, bring the card and the letter from the insurance that came last week"},
       EventOutcome::exact},
      {"SUMMARY with a line break and a backslash",
       calendarOf("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240301\nUID:nl@x\nSUMMARY:Two\\nlines C:\\\\temp\nEND:VEVENT\n"),
       {"0301 2024 Two lines C:\\temp"}, EventOutcome::exact},
      {"empty SUMMARY takes the DESCRIPTION's first line",
       calendarOf("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240301\nUID:d@x\nSUMMARY:\n"
                  "DESCRIPTION:Party at Joe's\\nbring cake\nEND:VEVENT\n"),
       {"0301 2024 Party at Joe's"}, EventOutcome::exact},
      {"neither SUMMARY nor DESCRIPTION",
       calendarOf("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240301\nUID:n@x\nEND:VEVENT\n"), {"0301 2024 (no title)"},
       EventOutcome::exact},
      {"monthly on two days", calendarOf("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240101\n"
                                         "RRULE:FREQ=MONTHLY;BYMONTHDAY=1,15\nUID:p@x\nSUMMARY:Pay\nEND:VEVENT\n"),
       {"0001 MONT Pay", "0015 MONT Pay"}, EventOutcome::exact},
      {"yearly by month and day",
       calendarOf("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240315\nRRULE:FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=15\n"
                  "UID:y@x\nSUMMARY:Ides\nEND:VEVENT\n"),
       {"0315 YEAR Ides"}, EventOutcome::exact},
      {"daily in pelmark",
       calendarOf("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240101\nRRULE:FREQ=DAILY\nUID:v@x\nSUMMARY:Pills\nEND:VEVENT\n"),
       {"0000 DALY Pills"}, EventOutcome::exact},
      {"daily in tavrin: seven weekly lines",
       calendarOf("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240101\nRRULE:FREQ=DAILY\nUID:v@x\nSUMMARY:Pills\nEND:VEVENT\n"),
       {"0000 WEEK Pills", "0001 WEEK Pills", "0002 WEEK Pills", "0003 WEEK Pills", "0004 WEEK Pills",
        "0005 WEEK Pills", "0006 WEEK Pills"},
       EventOutcome::exact, "", &kTavrinProgram},
      {"every other week, endless: the window from today",
       calendarOf("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20260302\nRRULE:FREQ=WEEKLY;INTERVAL=2\nUID:b@x\n"
                  "SUMMARY:Bins\nEND:VEVENT\n"),
       {}, EventOutcome::expanded, "27 occurrences within the 366 days from 2026-03-15 (the rule has no end)"},
      {"last Sunday of the month, endless",
       calendarOf("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20260125\nRRULE:FREQ=MONTHLY;BYDAY=-1SU\nUID:s@x\n"
                  "SUMMARY:Walk\nEND:VEVENT\n"),
       {}, EventOutcome::expanded, "12 occurrences within the 366 days from 2026-03-15"},
      {"a yearly rule whose start is not one of its days is expanded",
       calendarOf("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240101\nRRULE:FREQ=YEARLY;BYMONTH=6;COUNT=2\nUID:j@x\n"
                  "SUMMARY:June\nEND:VEVENT\n"),
       {"0101 2024 June", "0601 2024 June", "0601 2025 June"}, EventOutcome::expanded},
      {"all-day over three days", calendarOf("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240228\nDTEND;VALUE=DATE:20240302\n"
                                             "UID:t@x\nSUMMARY:Trip\nEND:VEVENT\n"),
       {"0228 2024 Trip", "0229 2024 Trip", "0301 2024 Trip"}, EventOutcome::expanded},
      {"before 1753", calendarOf("BEGIN:VEVENT\nDTSTART;VALUE=DATE:16000101\nUID:old@x\nSUMMARY:Old\nEND:VEVENT\n"),
       {}, EventOutcome::notImported, "outside the years 1753-2078"},
      {"after 2078", calendarOf("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20790101\nUID:new@x\nSUMMARY:New\nEND:VEVENT\n"),
       {}, EventOutcome::notImported, "outside the years 1753-2078"},
      {"cancelled", calendarOf("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240101\nSTATUS:CANCELLED\nUID:c@x\n"
                               "SUMMARY:Off\nEND:VEVENT\n"),
       {}, EventOutcome::notImported, "cancelled"},
      {"no start", calendarOf("BEGIN:VEVENT\nUID:nostart@x\nSUMMARY:When\nEND:VEVENT\n"), {},
       EventOutcome::notImported, "no start date"},
      {"a rule giving too many occurrences",
       calendarOf("BEGIN:VEVENT\nDTSTART:20240101T000000Z\nRRULE:FREQ=MINUTELY;COUNT=100000\nUID:many@x\n"
                  "SUMMARY:Tick\nEND:VEVENT\n"),
       {}, EventOutcome::notImported, "more than 5000 occurrences"},
  };
}

// Imports each row's calendar by itself and checks the outcome, the reason, the lines and the
// absence of notes. The EXPECT checks let the remaining rows run after a mismatch, whereas a
// failed ASSERT ends the test with the rows after it untried.
TEST_F(CalendarImport, MapsEachShapeOfEventOntoItsLines) {
  for (const ImportCase& test : importCases()) {
    SCOPED_TRACE(test.name);
    const ImportResult result = importCalendar(test.calendar, *test.program, kToday);
    ASSERT_TRUE(result.isCalendar) << result.problem;
    // This has to stop the test, because front() on an empty vector is undefined.
    ASSERT_EQ(result.events.size(), 1u);
    const EventReport& event = result.events.front();
    EXPECT_EQ(event.outcome, test.outcome) << event.reason;
    EXPECT_NE(event.reason.find(test.reasonPart), std::string::npos) << event.reason;
    // An endless rule's lines depend on the window: their count is in the reason.
    if (!test.lines.empty() || test.outcome == EventOutcome::notImported) {
      EXPECT_EQ(result.lines, test.lines);
    }
    // These calendars are well formed, so a note here would mean the import reported leniency it
    // had no need for.
    EXPECT_EQ(result.leniencyNotes, std::vector<std::string>{});
  }
}

// Checks the lines that the table leaves open for an endless rule, whose reason there gives only
// their number.
TEST_F(CalendarImport, EndlessRulesAreExpandedOverTheWindowFromTodayOnly) {
  // Row 17 is the rule for every other week starting on 2 March 2026. Its start lies before today,
  // so that date must not appear among the lines.
  const ImportResult result = importCalendar(importCases()[17].calendar, kPelmarkProgram, kToday);
  // From 16 March 2026 to 15 March 2027 is 364 days, or 26 steps of 14, which makes 27 dates with
  // both ends counted. An ASSERT, because front() and back() need a line to be there.
  ASSERT_EQ(result.lines.size(), 27u);
  EXPECT_EQ(result.lines.front(), "0316 2026 Bins");  // 2 March + 14 days: the first on or after today
  EXPECT_EQ(result.lines.back(), "0315 2027 Bins");   // the window's 366th and last day
}

// The same zone as the TZ set by the fixture, so its clock changes coincide with the local ones.
// On 29 March 2026 the clocks jump from 02:00 to 03:00 and 02:30 does not exist; the weekly 02:30
// event is expected at 03:30 on that day alone.
constexpr std::string_view kBerlinZone = R"(BEGIN:VTIMEZONE
TZID:Europe/Berlin
BEGIN:DAYLIGHT
TZOFFSETFROM:+0100
TZOFFSETTO:+0200
TZNAME:CEST
DTSTART:19700329T020000
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU
END:DAYLIGHT
BEGIN:STANDARD
TZOFFSETFROM:+0200
TZOFFSETTO:+0100
TZNAME:CET
DTSTART:19701025T030000
RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU
END:STANDARD
END:VTIMEZONE
)";

// A periodic line says one weekday (or day) and one time for every occurrence: a timed rule
// becomes one only when every occurrence lands here on its own day at the first one's time.
TEST_F(CalendarImport, ATimedRuleBecomesPeriodicLinesOnlyWhereItsLocalDayAndTimeNeverChange) {
  // An event and how its rule should come in: as periodic lines when the local day and time hold
  // for every occurrence, otherwise as dated lines.
  struct ZoneCase {
    const char* name;
    std::string event;  // one VEVENT's lines, between BEGIN and END
    EventOutcome outcome;
    std::vector<std::string> someLines;  // of the lines given (all of them for an exact one)
  };
  // The offsets explain the expected lines. 22:30 UTC on Tuesday 17 March is 23:30 here the same
  // day, but 22:30 UTC on 31 March is 00:30 on Wednesday 1 April. 09:30 in New York is 14:30 here
  // on 23 March and 15:30 on 30 March, once Berlin has changed too. 28 March at 12:00 UTC is 13:00
  // in 2026, a day before the change, but 14:00 in 2027, when the change falls on that very date;
  // the window holds just the 2026 one.
  const std::vector<ZoneCase> cases = {
      {"22:30 UTC on Tuesdays is Wednesday here all summer",
       "DTSTART:20260106T223000Z\nRRULE:FREQ=WEEKLY;BYDAY=TU\nSUMMARY:Call\n",
       EventOutcome::expanded,
       {"0317 2026 23:30 Call", "0401 2026 00:30 Call", "1021 2026 00:30 Call", "1027 2026 23:30 Call",
        "1103 2026 23:30 Call"}},
      {"New York's clocks change weeks before and after these",
       std::string(kNewYorkZone) +
           "DTSTART;TZID=America/New_York:20240304T093000\nRRULE:FREQ=WEEKLY;BYDAY=MO\nSUMMARY:Standup\n",
       EventOutcome::expanded,
       {"0316 2026 14:30 Standup", "0323 2026 14:30 Standup", "0330 2026 15:30 Standup",
        "1026 2026 14:30 Standup", "1102 2026 15:30 Standup"}},
      {"a monthly day in New York",
       std::string(kNewYorkZone) +
           "DTSTART;TZID=America/New_York:20260128T090000\nRRULE:FREQ=MONTHLY\nSUMMARY:Rent\n",
       EventOutcome::expanded,
       {"0328 2026 14:00 Rent", "0428 2026 15:00 Rent", "1028 2026 14:00 Rent"}},
      {"a yearly day whose offset differs from year to year",
       "DTSTART:20260328T120000Z\nRRULE:FREQ=YEARLY\nSUMMARY:Spring\n",
       EventOutcome::expanded,
       {"0328 2026 13:00 Spring"}},
      {"the gap when the clocks go forward",
       std::string(kBerlinZone) +
           "DTSTART;TZID=Europe/Berlin:20260104T023000\nRRULE:FREQ=WEEKLY\nSUMMARY:Early\n",
       EventOutcome::expanded,
       {"0322 2026 02:30 Early", "0329 2026 03:30 Early", "0405 2026 02:30 Early", "0412 2026 02:30 Early"}},
      {"in this very zone, away from the gap",
       std::string(kBerlinZone) +
           "DTSTART;TZID=Europe/Berlin:20260106T180000\nRRULE:FREQ=WEEKLY;BYDAY=TU,TH\nSUMMARY:Choir\n",
       EventOutcome::exact,
       {"0002 WEEK 18:00 Choir", "0004 WEEK 18:00 Choir"}},
      {"a yearly day always in summer time",
       "DTSTART:20260601T120000Z\nRRULE:FREQ=YEARLY\nSUMMARY:Midsummer\n",
       EventOutcome::exact,
       {"0601 YEAR 14:00 Midsummer"}},
      {"a floating time is the same time everywhere",
       "DTSTART:20260106T223000\nRRULE:FREQ=WEEKLY\nSUMMARY:Late\n",
       EventOutcome::exact,
       {"0002 WEEK 22:30 Late"}},
  };
  for (const ZoneCase& test : cases) {
    SCOPED_TRACE(test.name);
    const ImportResult result = importCalendar(
        calendarOf("BEGIN:VEVENT\nUID:zone@x\n" + test.event + "END:VEVENT\n"), kPelmarkProgram, kToday);
    ASSERT_EQ(result.events.size(), 1u);
    EXPECT_EQ(result.events.front().outcome, test.outcome) << result.events.front().reason;
    if (test.outcome == EventOutcome::exact) {
      // Periodic lines do not depend on the window, so the whole list can be compared: a rule for
      // Tuesday and Thursday gives exactly 0002 and 0004.
      EXPECT_EQ(result.lines, test.someLines);
      continue;
    }
    // For an expanded rule the listed lines are samples from either side of the clock changes.
    // Each must be present, and other lines may stand between them; a failure prints the full
    // list.
    for (const std::string& line : test.someLines) {
      EXPECT_NE(std::find(result.lines.begin(), result.lines.end(), line), result.lines.end())
          << line << " in " << ::testing::PrintToString(result.lines);
    }
    for (const std::string& line : result.lines) EXPECT_TRUE(line[4] == ' ' && line[5] != '0') << line;
  }
}

// Looking at where a rule's occurrences land costs an event a few years of its rule, not the
// calendar's bound on following rules: a calendar of many old meetings in another zone comes
// in whole.
TEST_F(CalendarImport, ManyLongRunningTimedRulesOfAnotherZoneAllComeIn) {
  // The zone definition stands once, ahead of the events, and all 150 refer to it by TZID.
  std::string events(kNewYorkZone);
  for (int n = 0; n < 150; ++n) {
    // Each event gets its own UID, so none can pass for a repeat of another. The start, Friday 5
    // January 2001, lies some 25 years before today: at five days a week that is about 6,500
    // occurrences per event ahead of the window, and close to a million for all of them.
    events += "BEGIN:VEVENT\nUID:standup-" + std::to_string(n) +
              "\nDTSTART;TZID=America/New_York:20010105T093000\nRRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR\n"
              "SUMMARY:Standup " +
              std::to_string(n) + "\nEND:VEVENT\n";
  }
  const ImportResult result = importCalendar(calendarOf(events), kPelmarkProgram, kToday);
  EXPECT_EQ(result.count(EventOutcome::notImported), 0u);
  // With 150 events in the calendar, this count leaves no room for one taken as exact: the hour
  // here shifts in the weeks when only one of the two zones has changed its clocks.
  EXPECT_EQ(result.count(EventOutcome::expanded), 150u);
}

// What names an occurrence (an exception, a moved one) is its own date and time in its own
// zone, not the line's date here.
TEST_F(CalendarImport, EachExpandedLineNamesItsOccurrenceAsTheEventWritesIt) {
  const ImportResult result = importCalendar(
      calendarOf(
          std::string(kNewYorkZone) +
          "BEGIN:VEVENT\nUID:late@x\nDTSTART;TZID=America/New_York:20260303T200000\n"
          "RRULE:FREQ=WEEKLY;BYDAY=TU\nSUMMARY:Late\nEND:VEVENT\n"
          "BEGIN:VEVENT\nUID:utc@x\nDTSTART:20260303T233000Z\nRRULE:FREQ=WEEKLY;COUNT=3\nSUMMARY:Call\n"
          "END:VEVENT\nBEGIN:VEVENT\nUID:day@x\nDTSTART;VALUE=DATE:20260302\nRRULE:FREQ=WEEKLY;INTERVAL=2\n"
          "SUMMARY:Bins\nEND:VEVENT\n"),
      kPelmarkProgram, kToday);
  // The checks below index the events in the order the calendar gives them, so all three must be
  // there first.
  ASSERT_EQ(result.events.size(), 3u);
  // The line is looked up by its local text, while the value is the start as the event writes it:
  // 20:00 in New York on 17 March is midnight UTC and 01:00 here on the 18th. The three events
  // cover the three forms: a time in a zone has no suffix, a UTC time keeps its Z, and an all-day
  // date has no time part.
  EXPECT_EQ(result.events[0].occurrenceOf.at("0318 2026 01:00 Late"), "20260317T200000");
  EXPECT_EQ(result.events[1].occurrenceOf.at("0318 2026 00:30 Call"), "20260317T233000Z");
  EXPECT_EQ(result.events[2].occurrenceOf.at("0330 2026 Bins"), "20260330");
  // Equal sizes mean that no line of this event lacks its occurrence. This works because its lines
  // all carry different dates.
  EXPECT_EQ(result.events[2].occurrenceOf.size(), result.events[2].lines.size());
}

// The second event has the same UID as the series, and its RECURRENCE-ID names the 15 January
// occurrence. That date leaves the series of 8, 15 and 22 January, and the event's own start on
// the 16th at 19:00 comes in instead.
TEST_F(CalendarImport, AMovedOccurrenceReplacesItsDateInTheRule) {
  const ImportResult result = importCalendar(
      calendarOf("BEGIN:VEVENT\nDTSTART:20240108T180000\nRRULE:FREQ=WEEKLY;COUNT=3\nUID:choir@x\nSUMMARY:Choir\n"
                 "END:VEVENT\nBEGIN:VEVENT\nRECURRENCE-ID:20240115T180000\nDTSTART:20240116T190000\nUID:choir@x\n"
                 "SUMMARY:Choir (moved)\nEND:VEVENT\n"),
      kPelmarkProgram, kToday);
  // Lines follow the order of the events, not of the dates: the moved one, on the 16th, comes
  // after the 22nd of the series.
  EXPECT_EQ(result.lines, (std::vector<std::string>{"0108 2024 18:00 Choir", "0122 2024 18:00 Choir",
                                                    "0116 2024 19:00 Choir (moved)"}));
  EXPECT_EQ(result.count(EventOutcome::notImported), 0u);
}

// The occurrence a RECURRENCE-ID names is at its time in its TZID's zone, which is another
// time here: the series leaves out that occurrence, not one at that time of day here.
TEST_F(CalendarImport, AMovedOccurrenceInAZoneLeavesOutTheOccurrenceItNames) {
  const ImportResult result = importCalendar(
      calendarOf(
          std::string(kNewYorkZone) +
          "BEGIN:VEVENT\nUID:ny@x\nDTSTART;TZID=America/New_York:20260105T090000\nRRULE:FREQ=WEEKLY;COUNT=3\n"
          "SUMMARY:Sync\nEND:VEVENT\nBEGIN:VEVENT\nUID:ny@x\n"
          "RECURRENCE-ID;TZID=America/New_York:20260112T090000\n"
          "DTSTART;TZID=America/New_York:20260113T100000\nSUMMARY:Sync\nEND:VEVENT\n"),
      kPelmarkProgram, kToday);
  // 09:00 in New York is 15:00 here in January. If the RECURRENCE-ID were read as 09:00 local time
  // it would match no occurrence, and a line for 12 January at 15:00 would remain beside the moved
  // one on the 13th at 16:00.
  EXPECT_EQ(result.lines, (std::vector<std::string>{"0105 2026 15:00 Sync", "0119 2026 15:00 Sync",
                                                    "0113 2026 16:00 Sync"}));
}

TEST_F(CalendarImport, ForgivesKnownFaultsAndSaysSo) {
  // A calendar with one fault, the notes it should cause and the single line that must still come
  // out of it.
  struct Fault {
    std::string calendar;
    std::vector<std::string> notes;
    std::string line;
  };
  // The calendars are spelled out here because calendarOf would supply the very parts some of them
  // lack. The first one also skips crlf(), since its bare LF ends are the fault under test; the
  // others pass through it so that their own fault is the only one noted.
  const std::vector<Fault> faults = {
      {"BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:a\nDTSTART;VALUE=DATE:20240301\nSUMMARY:LF\nEND:VEVENT\n"
       "END:VCALENDAR\n",
       {"lines ended by LF alone (CR LF expected) were read"}, "0301 2024 LF"},
      {crlf("BEGIN:VCALENDAR\nPRODID:x\nBEGIN:VEVENT\nUID:a\nDTSTART;VALUE=DATE:20240301\nSUMMARY:No version\n"
            "END:VEVENT\nEND:VCALENDAR\n"),
       {"the calendar had no VERSION (read as 2.0)"}, "0301 2024 No version"},
      {crlf("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:a\nDTSTART;VALUE=DATE:20240301T000000\n"
            "SUMMARY:Date with time\nEND:VEVENT\nEND:VCALENDAR\n"),
       {"1 date marked VALUE=DATE carried a time, which was dropped"}, "0301 2024 Date with time"},
      {crlf("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:a\nDTSTART;VALUE=DATE:20240301\nSUMMARY:Cut off\n"
            "END:VEVENT\n"),
       {"the calendar had no END:VCALENDAR"}, "0301 2024 Cut off"},
      {crlf("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:a\nDTSTART;TZID=Mars/Olympus:20240301T090000\n"
            "SUMMARY:Mars\nEND:VEVENT\nEND:VCALENDAR\n"),
       {"UID a: the time zone Mars/Olympus is not known; its times were taken as local times"}, "0301 2024 09:00 Mars"},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.line);
    const ImportResult result = importCalendar(fault.calendar, kPelmarkProgram, kToday);
    ASSERT_TRUE(result.isCalendar);
    // The whole list is compared, so a second note about the same calendar fails as surely as a
    // missing one.
    EXPECT_EQ(result.leniencyNotes, fault.notes);
    EXPECT_EQ(result.lines, std::vector<std::string>{fault.line});
  }
}

// Tries empty input, plain text, another format built from BEGIN and END lines, and binary bytes.
// The refusal is told through isCalendar, with no lines given.
TEST_F(CalendarImport, RefusesWhatIsNoCalendar) {
  for (const char* text : {"", "hello world\n", "BEGIN:VCARD\r\nFN:Joe\r\nEND:VCARD\r\n", "\x89PNG\r\n\x1a\n"}) {
    const ImportResult result = importCalendar(text, kPelmarkProgram, kToday);
    EXPECT_FALSE(result.isCalendar) << text;
    EXPECT_TRUE(result.lines.empty());
  }
}

// Two events are two reminders, even when their lines read alike.
TEST_F(CalendarImport, TwoEventsGivingOneLineGiveItTwice) {
  // The UIDs differ although date and title agree, so dropping lines that read alike would lose a
  // reminder. The to-do entry is there to show that it adds neither a line nor an imported event,
  // only a note.
  const ImportResult result = importCalendar(
      calendarOf("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240301\nUID:a\nSUMMARY:Same\nEND:VEVENT\n"
                 "BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240301\nUID:b\nSUMMARY:Same\nEND:VEVENT\n"
                 "BEGIN:VTODO\nUID:t\nSUMMARY:Buy milk\nEND:VTODO\n"),
      kPelmarkProgram, kToday);
  EXPECT_EQ(result.lines, (std::vector<std::string>{"0301 2024 Same", "0301 2024 Same"}));
  EXPECT_EQ(result.count(EventOutcome::exact), 2u);
  EXPECT_EQ(result.leniencyNotes,
            std::vector<std::string>{"1 to-do or journal entry left out: only events become reminders"});
}

TEST_F(CalendarImport, TheReportNamesEveryEventNotImported) {
  const ImportResult result = importCalendar(
      calendarOf("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240301\nUID:ok@x\nSUMMARY:Fine\nEND:VEVENT\n"
                 "BEGIN:VEVENT\nDTSTART;VALUE=DATE:16000101\nUID:old@x\nSUMMARY:Old\\, very\nEND:VEVENT\n"
                 "BEGIN:VEVENT\nSUMMARY:Nowhen\nEND:VEVENT\n"),
      kPelmarkProgram, kToday);
  // The report is compared as a whole: the totals, then one line per failed event in calendar
  // order, then the lines added. Titles appear unescaped, so the \, of the calendar reads as a
  // plain comma. The 1 passed in agrees with the single line that the event ok@x gives.
  EXPECT_EQ(importReport(result, 1),
            "3 events: 1 imported exactly, 0 expanded into one-time reminders, 2 not imported\n"
            "not imported: UID old@x \"Old, very\": its date lies outside the years 1753-2078\n"
            "not imported: UID (no UID) \"Nowhen\": it has no start date (DTSTART)\n"
            "1 line added\n");
}

}  // namespace
}  // namespace pel::ical
