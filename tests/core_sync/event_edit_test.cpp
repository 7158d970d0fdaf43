/*
 * Feeds small iCalendar texts to the functions that take occurrences out of a series, give one
 * occurrence an event of its own, or retype an event's title and time. Where a change is expected,
 * most tests compare the whole resulting text, so a byte altered elsewhere fails them too; the
 * folding test looks for the folded title alone. An empty optional as the result means the edit
 * was not made, and tables mark such rows with an empty expected value. The last test covers
 * reading a date from a reminder line.
 */
#include "core/sync/event_edit.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Changes to another calendar's event change the lines they must and leave every other byte.
namespace pel::event_edit {
namespace {

// Wraps an event's lines in a complete calendar. The event text must end with a line feed, because
// END:VEVENT is appended straight after it. Rows are written with plain line feeds, and the loop
// turns every one, the wrapper's included, into the wanted line end, so input and expected text go
// through the same conversion.
std::string calendar(const std::string& event, const std::string& end = "\r\n") {
  std::string text = "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\n" + event + "END:VEVENT\nEND:VCALENDAR\n";
  std::string out;
  for (const char c : text) out += c == '\n' ? end : std::string(1, c);
  return out;
}

struct ExceptionCase {
  const char* name;
  std::string event;
  std::vector<LineDate> dates;
  std::optional<std::string> expected;  // the event's lines after the change
  // Kept last and defaulted, so that a row names it only when its calendar does not use carriage
  // return and line feed.
  std::string lineEnd = "\r\n";
};

// gtest names a failing case by its parameter: its name, not a dump of its bytes.
void PrintTo(const ExceptionCase& change, std::ostream* out) { *out << change.name; }

// The instantiation registers this suite as Cases/Exceptions, which lets the plain
// TEST(Exceptions, ...) tests further down share the name without a clash of fixture classes.
class Exceptions : public ::testing::TestWithParam<ExceptionCase> {};

TEST_P(Exceptions, TakeTheOccurrencesOutInTheFormOfTheStart) {
  const ExceptionCase& change = GetParam();
  const std::optional<std::string> edited =
      withExceptions(calendar(change.event, change.lineEnd), change.dates);
  if (!change.expected) {
    // The streamed message is evaluated only when the check fails, which is when edited holds a
    // value, so dereferencing it here is sound.
    EXPECT_FALSE(edited) << *edited;
    return;
  }
  ASSERT_TRUE(edited);
  EXPECT_EQ(*edited, calendar(*change.expected, change.lineEnd));
}

// The dates carry no time, so a timed series lends its own: a start at 20260512T150000 and the
// date 19 May give 20260519T150000, with the start's TZID or its Z. The EXDATE line is expected
// right after DTSTART, even where RRULE comes first, and several dates share one line, separated
// by commas. An event lacking either a rule or a start yields no edit.
INSTANTIATE_TEST_SUITE_P(
    Cases, Exceptions,
    ::testing::Values(
        ExceptionCase{
            "AllDay",
            "UID:a\nDTSTART;VALUE=DATE:20260302\nRRULE:FREQ=WEEKLY;INTERVAL=2\nSUMMARY:Bins\n",
            {{2026, 3, 30}},
            "UID:a\nDTSTART;VALUE=DATE:20260302\nEXDATE;VALUE=DATE:20260330\nRRULE:FREQ=WEEKLY;INTERVAL=2\n"
            "SUMMARY:Bins\n"},
        ExceptionCase{"DateWithoutValueParameter",
                      "DTSTART:20260302\nRRULE:FREQ=DAILY\n",
                      {{2026, 3, 4}, {2026, 3, 5}},
                      "DTSTART:20260302\nEXDATE;VALUE=DATE:20260304,20260305\nRRULE:FREQ=DAILY\n"},
        ExceptionCase{
            "TimedInItsZone",
            "DTSTART;TZID=Europe/Berlin:20260512T150000\nRRULE:FREQ=WEEKLY\n",
            {{2026, 5, 19}},
            "DTSTART;TZID=Europe/Berlin:20260512T150000\nEXDATE;TZID=Europe/Berlin:20260519T150000\n"
            "RRULE:FREQ=WEEKLY\n"},
        ExceptionCase{"TimedInUniversalTime",
                      "RRULE:FREQ=WEEKLY\nDTSTART:20260512T130000Z\n",
                      {{2026, 5, 26}},
                      "RRULE:FREQ=WEEKLY\nDTSTART:20260512T130000Z\nEXDATE:20260526T130000Z\n"},
        ExceptionCase{"FileWithLineFeedsOnly",
                      "DTSTART;VALUE=DATE:20260302\nRRULE:FREQ=WEEKLY\n",
                      {{2026, 3, 9}},
                      "DTSTART;VALUE=DATE:20260302\nEXDATE;VALUE=DATE:20260309\nRRULE:FREQ=WEEKLY\n",
                      "\n"},
        // The start's folded line is one line: the exception goes after all of it.
        ExceptionCase{"AfterAFoldedStart",
                      "DTSTART;TZID=America/Argentina/Buenos_Aires:20\n 260512T150000\nRRULE:FREQ=DAILY\n",
                      {{2026, 5, 13}},
                      "DTSTART;TZID=America/Argentina/Buenos_Aires:20\n 260512T150000\n"
                      "EXDATE;TZID=America/Argentina/Buenos_Aires:20260513T150000\nRRULE:FREQ=DAILY\n"},
        ExceptionCase{
            "NoRuleNoException", "DTSTART;VALUE=DATE:20260302\nSUMMARY:Once\n", {{2026, 3, 2}}, std::nullopt},
        ExceptionCase{"NoStart", "RRULE:FREQ=DAILY\nSUMMARY:Odd\n", {{2026, 3, 2}}, std::nullopt}),
    [](const ::testing::TestParamInfo<ExceptionCase>& info) { return std::string(info.param.name); });

// An occurrence named as the event names it goes out as named, in the start's form: an evening
// in New York stays that evening's date, whatever date it is here.
TEST(Exceptions, NamedByTheirOwnStartKeepTheirOwnDateAndZone) {
  // Here occurrences are given as start texts, not as dates. 20:00 on 17 March in New York is
  // already 00:00 on the 18th in universal time, so converting before writing would except the
  // wrong day.
  struct Named {
    std::string start;
    std::vector<std::string> starts;
    std::optional<std::string> exception;
  };
  const std::vector<Named> cases = {
      {"DTSTART;TZID=America/New_York:20260303T200000",
       {"20260317T200000", "20260324T200000"},
       "EXDATE;TZID=America/New_York:20260317T200000,20260324T200000"},
      {"DTSTART:20260303T233000Z", {"20260317T233000Z"}, "EXDATE:20260317T233000Z"},
      {"DTSTART;VALUE=DATE:20260303", {"20260317"}, "EXDATE;VALUE=DATE:20260317"},
      // Another form than the start's names no occurrence of it.
      {"DTSTART:20260303T233000Z", {"20260317T233000"}, std::nullopt},
      {"DTSTART;VALUE=DATE:20260303", {"20260317T000000"}, std::nullopt},
  };
  for (const Named& named : cases) {
    SCOPED_TRACE(named.start);
    const std::optional<std::string> edited =
        withExceptionsAt(calendar(named.start + "\nRRULE:FREQ=WEEKLY\n"), named.starts);
    if (!named.exception) {
      EXPECT_FALSE(edited);
      continue;
    }
    ASSERT_TRUE(edited);
    EXPECT_EQ(*edited, calendar(named.start + "\n" + *named.exception + "\nRRULE:FREQ=WEEKLY\n"));
  }
}

TEST(Exceptions, GoToTheSeriesNotToAMovedOccurrenceNorToAnAlarm) {
  const std::string text =
      "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:s\r\nRECURRENCE-ID;VALUE=DATE:20260309\r\nDTSTART;VALUE=DATE:"
      "20260310\r\n"
      "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:s\r\nBEGIN:VALARM\r\nDTSTART:20260101T000000\r\nEND:VALARM\r\n"
      "DTSTART;VALUE=DATE:20260302\r\nRRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  // The text holds three DTSTART lines, and only the last is the series' own. The first belongs to
  // an event with a RECURRENCE-ID, the second to an alarm nested in the series, so stopping at the
  // first match would put the exception in the wrong component.
  const std::optional<std::string> edited = withExceptions(text, {{2026, 3, 16}});
  ASSERT_TRUE(edited);
  std::string expected = text;
  // RRULE occurs once and directly follows the series' DTSTART, so inserting in front of it places
  // the line right after the start.
  expected.insert(expected.find("RRULE"), "EXDATE;VALUE=DATE:20260316\r\n");
  EXPECT_EQ(*edited, expected);
}

// One occurrence retyped: an event of its own after the series, named by its RECURRENCE-ID,
// holding what the series holds but its rule and exceptions.
TEST(MovedOccurrence, KeepsAllTheSeriesHoldsButItsRule) {
  // The texts before and after are reminder texts, with an optional time and place; occurrence is
  // the start the series would give it, in the start's form.
  struct Moved {
    const char* name;
    std::string series;  // the VEVENT's lines
    std::string occurrence;
    std::string before;
    std::string after;
    std::optional<std::string> own;  // the occurrence's VEVENT lines
  };
  // The trigger is relative to the start, so the copied alarm needs no change to ring one hour
  // before the moved occurrence.
  const std::string alarm = "BEGIN:VALARM\nTRIGGER:-PT1H\nEND:VALARM\n";
  // Start and end shift together. From 2 to 16 March is 14 days, so an end on the 3rd becomes the
  // 17th. Retyping 19:00 as 19:30 adds 30 minutes more: 18:00Z to 19:00Z becomes 18:30Z to 19:30Z,
  // while RECURRENCE-ID keeps 18:00Z, the time by which the series knows the occurrence. An event
  // with no rule, or an occurrence whose time differs from the start's, is refused.
  const std::vector<Moved> cases = {
      {"a day's event retitled",
       "UID:b\nDTSTART;VALUE=DATE:20260302\nDTEND;VALUE=DATE:20260303\n"
       "RRULE:FREQ=WEEKLY;INTERVAL=2\nEXDATE;VALUE=DATE:20260330\nSUMMARY:Bins\n" +
           alarm,
       "20260316", "Bins", "Bins and paper",
       "RECURRENCE-ID;VALUE=DATE:20260316\nUID:b\nDTSTART;VALUE=DATE:20260316\nDTEND;VALUE=DATE:20260317\n"
       "SUMMARY:Bins and paper\n" +
           alarm},
      {"a timed one moved and its place kept",
       "UID:c\nDTSTART:20260303T180000Z\nDTEND:20260303T190000Z\nRRULE:FREQ=WEEKLY\nSUMMARY:Choir\n"
       "LOCATION:Hall\n",
       "20260317T180000Z", "19:00 Choir @ Hall", "19:30 Choir @ Hall",
       "RECURRENCE-ID:20260317T180000Z\nUID:c\nDTSTART:20260317T183000Z\nDTEND:20260317T193000Z\nSUMMARY:"
       "Choir\n"
       "LOCATION:Hall\n"},
      {"no rule", "UID:d\nDTSTART;VALUE=DATE:20260302\nSUMMARY:Once\n", "20260302", "Once", "Twice",
       std::nullopt},
      {"an occurrence at another time of day than the start",
       "UID:e\nDTSTART:20260303T180000Z\nRRULE:FREQ=WEEKLY\nSUMMARY:Choir\n", "20260317T190000Z",
       "19:00 Choir", "19:00 Choirs", std::nullopt},
  };
  for (const Moved& moved : cases) {
    SCOPED_TRACE(moved.name);
    const std::optional<std::string> edited =
        withMovedOccurrence(calendar(moved.series), moved.occurrence, moved.before, moved.after);
    if (!moved.own) {
      EXPECT_FALSE(edited);
      continue;
    }
    ASSERT_TRUE(edited);
    std::string expected = calendar(moved.series);
    std::string own;
    for (const char c : "BEGIN:VEVENT\n" + *moved.own + "END:VEVENT\n")
      own += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The new event goes behind the last END:VEVENT. The series before it stays as it was, rule
    // and exceptions included.
    expected.insert(expected.find("END:VCALENDAR"), own);
    EXPECT_EQ(*edited, expected);
  }
}

struct RetypeCase {
  const char* name;
  std::string event;
  std::string before;
  std::string after;
  std::optional<std::string> expected;
};

// gtest finds this overload through the argument's namespace, so it has to stay in the same one as
// RetypeCase.
void PrintTo(const RetypeCase& change, std::ostream* out) { *out << change.name; }

class Retyped : public ::testing::TestWithParam<RetypeCase> {};

TEST_P(Retyped, ChangesTheTitleAndTheTimeAlone) {
  const RetypeCase& change = GetParam();
  const std::optional<std::string> edited = retyped(calendar(change.event), change.before, change.after);
  if (!change.expected) {
    EXPECT_FALSE(edited) << *edited;
    return;
  }
  ASSERT_TRUE(edited);
  EXPECT_EQ(*edited, calendar(*change.expected));
}

// A 45-minute event with traps for a careless edit: a parameter on SUMMARY, an escaped comma in
// LOCATION, and an alarm whose DESCRIPTION equals the title but must stay when the title changes.
const std::string kTimed =
    "UID:h\nDTSTART;TZID=Europe/Berlin:20260512T150000\nDTEND;TZID=Europe/Berlin:20260512T154500\n"
    "SUMMARY;LANGUAGE=de:Haircut\nLOCATION:Salon\\, Hauptstr. 5\nBEGIN:VALARM\nTRIGGER:-PT30M\n"
    "DESCRIPTION:Haircut\nEND:VALARM\n";

// Retyping 14:00 as 14:30 adds 30 minutes, so 15:00 to 15:45 in Berlin becomes 15:30 to 16:15.
// Going from 15:00 to 23:50 would push the end to 00:35 the next day, and that is refused. So is
// moving a series with exceptions, whose EXDATE still names the old 15:00. New commas and
// semicolons in a title come out escaped, and an event without SUMMARY gains one after its start.
INSTANTIATE_TEST_SUITE_P(
    Cases, Retyped,
    ::testing::Values(
        RetypeCase{
            "TitleOnly", kTimed, "15:00 Haircut", "15:00 Haircut, beard; done",
            "UID:h\nDTSTART;TZID=Europe/Berlin:20260512T150000\nDTEND;TZID=Europe/Berlin:20260512T154500\n"
            "SUMMARY;LANGUAGE=de:Haircut\\, beard\\; done\nLOCATION:Salon\\, Hauptstr. 5\nBEGIN:VALARM\n"
            "TRIGGER:-PT30M\nDESCRIPTION:Haircut\nEND:VALARM\n"},
        // The typed time is this machine's: the start moves by the difference, in its own zone.
        RetypeCase{
            "TimeOnly", kTimed, "14:00 Haircut", "14:30 Haircut",
            "UID:h\nDTSTART;TZID=Europe/Berlin:20260512T153000\nDTEND;TZID=Europe/Berlin:20260512T161500\n"
            "SUMMARY;LANGUAGE=de:Haircut\nLOCATION:Salon\\, Hauptstr. 5\nBEGIN:VALARM\nTRIGGER:-PT30M\n"
            "DESCRIPTION:Haircut\nEND:VALARM\n"},
        RetypeCase{"TimeMovedPastMidnight", kTimed, "15:00 Haircut", "23:50 Haircut", std::nullopt},
        RetypeCase{"TimeTypedAway", kTimed, "15:00 Haircut", "Haircut", std::nullopt},
        RetypeCase{"AllDayWithoutSummary", "DTSTART;VALUE=DATE:20260302\nDESCRIPTION:Notes\n", "Notes",
                   "Bins out", "DTSTART;VALUE=DATE:20260302\nSUMMARY:Bins out\nDESCRIPTION:Notes\n"},
        RetypeCase{"MovedSeriesWithExceptions",
                   "DTSTART:20260512T150000\nRRULE:FREQ=WEEKLY\nEXDATE:20260519T150000\nSUMMARY:Gym\n",
                   "15:00 Gym", "16:00 Gym", std::nullopt},
        RetypeCase{"NothingRetyped", kTimed, "15:00 Haircut", "15:00 Haircut", std::nullopt}),
    [](const ::testing::TestParamInfo<RetypeCase>& info) { return std::string(info.param.name); });

TEST(Retyped, ALongTitleIsFolded) {
  const std::string title(100, 'x');
  const std::optional<std::string> edited =
      retyped(calendar("DTSTART;VALUE=DATE:20260302\nSUMMARY:Short\n"), "Short", title);
  ASSERT_TRUE(edited);
  // iCalendar limits a line to 75 octets without its break: SUMMARY: takes 8, leaving 67 for the
  // title. The other 33 follow on a line opened by one blank, which marks a continuation.
  EXPECT_NE(edited->find("SUMMARY:" + title.substr(0, 67) + "\r\n " + title.substr(67) + "\r\n"),
            std::string::npos)
      << *edited;
}

TEST(OneTimeDate, IsTheDateOfAOneTimeLineOnly) {
  const auto date = oneTimeDate("0330 2026 Bins out");
  ASSERT_TRUE(date);
  EXPECT_EQ(date->year, 2026);
  EXPECT_EQ(date->month, 3);
  EXPECT_EQ(date->day, 30);
  // Rejected are the kind codes, a month of 13, a year of two digits, and a line set aside by two
  // leading characters, which shift its fields.
  for (const char* line : {"0002 WEEK Choir", "0015 MONT Rent", "1224 YEAR Eve", "1330 2026 No month",
                           "0330 26 x", "xx0330 2026 Aside"}) {
    EXPECT_FALSE(oneTimeDate(line)) << line;
  }
}

}  // namespace
}  // namespace pel::event_edit
