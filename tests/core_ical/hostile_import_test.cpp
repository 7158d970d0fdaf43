// Calendars made to hurt the import (rules that walk forever, deep nesting, endless input, odd
// sources), and what it owes its user for the ordinary ones: the lines say when and where, the
// report says what they leave out and which zone their times are in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <istream>
#include <map>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "core/ical/calendar_prepare.h"
#include "core/ical/calendar_source.h"
#include "core/ical/ical_exchange.h"
#include "programs/program_descriptions.h"
#include "tests/support/built_program.h"
#include "tests/support/temp_dir.h"

namespace pel::ical {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

constexpr CalendarDate kToday{2026, 3, 15};

std::string calendarOf(const std::string& events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//EN\r\n" + events + "END:VCALENDAR\r\n";
}

// One timed event "Tick" with the given lines (each ended by CR LF) besides its start.
std::string tickWith(const std::string& uid, const std::string& lines) {
  return calendarOf("BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTART:20260320T100000Z\r\n" + lines +
                    "SUMMARY:Tick\r\nEND:VEVENT\r\n");
}

std::string rules(const std::string& rule, int copies, const std::string& vary) {
  std::string text;
  for (int i = 1; i <= copies; ++i) text += "RRULE:" + rule + ";" + vary + "=" + std::to_string(i) + "\r\n";
  return text;
}

// "0,1,...,n-1", a BY list of every value below n.
std::string everyOf(int n) {
  std::string list = "0";
  for (int i = 1; i < n; ++i) list += "," + std::to_string(i);
  return list;
}

struct Hostile {
  const char* name;
  std::string calendar;  // written to hostile.ics, the source, unless `source` names another
  int status;            // the import's exit status
  const char* said;      // a part of what the import prints
  const char* source = "hostile.ics";
};

std::vector<Hostile> hostileCalendars() {
  const char* const stepping = "not imported: UID walk@x \"Tick\": its recurrence rule (RRULE) steps every ";
  const char* const unread = "not imported: UID bad@x \"Tick\": libical cannot read its recurrence (RRULE:";
  std::string nested = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
  for (int i = 0; i < 400'000; ++i) nested += "BEGIN:VEVENT\r\n";
  nested += "END:VCALENDAR\r\n";
  return {
      {"minutely, never matching", tickWith("walk@x", "RRULE:FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30\r\n"),
       exit_status::kFailed, stepping},
      {"minutely, never matching, COUNT=1",
       tickWith("walk@x", "RRULE:FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30;COUNT=1\r\n"), exit_status::kFailed,
       stepping},
      {"secondly, never matching", tickWith("walk@x", "RRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\r\n"),
       exit_status::kFailed, stepping},
      {"secondly, never matching, COUNT=1",
       tickWith("walk@x", "RRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30;COUNT=1\r\n"), exit_status::kFailed,
       stepping},
      {"secondly over a year", tickWith("walk@x", "RRULE:FREQ=SECONDLY;UNTIL=20270320T100000Z\r\n"),
       exit_status::kFailed, stepping},
      // Hourly steps within the window are few enough to walk: nothing matches, so nothing
      // falls within it.
      {"hourly, never matching", tickWith("walk@x", "RRULE:FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30\r\n"),
       exit_status::kSucceeded, "1 occurrence within the 366 days from 2026-03-15"},
      // Each day tries every hour, minute and second the lists name.
      {"daily by every second, never matching, COUNT=1",
       tickWith("walk@x", "RRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30;BYHOUR=" + everyOf(24) +
                              ";BYMINUTE=" + everyOf(60) + ";BYSECOND=" + everyOf(60) + ";COUNT=1\r\n"),
       exit_status::kFailed, stepping},
      {"20 rules in one event",
       tickWith("walk@x", rules("FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30", 20, "COUNT")), exit_status::kFailed,
       stepping},
      {"40 rules in one event", tickWith("walk@x", rules("FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=31", 40, "COUNT")),
       exit_status::kFailed, stepping},
      {"400,000 nested events", nested, exit_status::kNotRun,
       "hostile.ics is not an iCalendar file (its components nest more than 16 deep)"},
      {"a part libical does not know", tickWith("bad@x", "RRULE:FREQ=DAILY;X-FOO=1\r\n"),
       exit_status::kFailed, unread},
      {"a trailing comma", tickWith("bad@x", "RRULE:FREQ=WEEKLY;BYDAY=MO,\r\n"), exit_status::kFailed,
       unread},
      {"INTERVAL=0", tickWith("bad@x", "RRULE:FREQ=DAILY;INTERVAL=0\r\n"), exit_status::kFailed, unread},
      {"an unreadable date to leave out", tickWith("bad@x", "RRULE:FREQ=DAILY\r\nEXDATE:2026032\r\n"),
       exit_status::kFailed, "not imported: UID bad@x \"Tick\": libical cannot read its recurrence (EXDATE:"},
      {"/dev/zero", "", exit_status::kNotRun, "/dev/zero is a character device, not a regular file",
       "/dev/zero"},
      {"a folder", "", exit_status::kNotRun, "a-folder: Is a directory", "a-folder"},
  };
}

// Each is refused or named, promptly, without a crash, and gives no line of what it left out.
// The deadline only catches a walk that does not end: a healthy import takes well under a
// second.
TEST(HostileCalendars, AreRefusedOrNamedPromptlyAndNeverCountedExact) {
  if (!icalendarSupported()) GTEST_SKIP() << "built without libical";
  for (const Hostile& hostile : hostileCalendars()) {
    SCOPED_TRACE(hostile.name);
    TempDir dir;
    writeFile("tolva", "");  // an import adds to a file that is there; it makes none
    std::filesystem::create_directory("a-folder");
    if (!hostile.calendar.empty()) writeFile("hostile.ics", hostile.calendar);
    testing::PipedProgram run;
    run.program = testing::programPath("pelmark");
    run.arguments = {"--import-ics", hostile.source};
    run.patience = std::chrono::seconds(20);
    const testing::PipedRun imported = testing::runPipedProgram(run);
    EXPECT_FALSE(imported.hung);
    if (imported.hung) continue;
    EXPECT_EQ(imported.status, hostile.status) << imported.output << imported.errors;
    EXPECT_TRUE(testing::holds(imported.output + imported.errors, hostile.said))
        << imported.output << imported.errors;
    EXPECT_FALSE(testing::holds(imported.output, "1 imported exactly")) << imported.output;
    if (hostile.status != exit_status::kSucceeded) {
      EXPECT_EQ(readFile("tolva"), "");
    }
  }
}

// Standard input that never ends: zeros, blank lines, or a calendar that goes on and on.
class EndlessInput : public std::streambuf {
 public:
  EndlessInput(std::string head, char filler) : head_(std::move(head)), block_(4096, filler) {}
  std::size_t delivered() const { return delivered_; }

 protected:
  int_type underflow() override {
    std::string& next = headGiven_ || head_.empty() ? block_ : head_;
    headGiven_ = true;
    setg(next.data(), next.data(), next.data() + next.size());
    delivered_ += next.size();
    return traits_type::to_int_type(next.front());
  }

 private:
  std::string head_;
  std::string block_;
  bool headGiven_ = false;
  std::size_t delivered_ = 0;
};

TEST(HostileCalendars, EndlessStandardInputIsReadInBoundedMemory) {
  if (!icalendarSupported()) GTEST_SKIP() << "built without libical";
  struct Endless {
    const char* name;
    std::string head;
    char filler;
    const char* said;
    std::size_t readAtMost;
  };
  const std::string tooLarge = "pelmark: standard input is larger than " +
                               std::to_string(detail::kMaxCalendarBytes >> 20) +
                               " MiB, more than an import reads\n";
  const std::vector<Endless> inputs = {
      {"zeros", "", '\0',
       "pelmark: standard input is not an iCalendar file (it does not begin with BEGIN:VCALENDAR); nothing "
       "was "
       "imported\n",
       std::size_t{1} << 20},
      {"blank lines", "", '\n', tooLarge.c_str(), detail::kMaxCalendarBytes + (std::size_t{1} << 20)},
      {"a calendar without end", "BEGIN:VCALENDAR\r\n", 'X', tooLarge.c_str(),
       detail::kMaxCalendarBytes + (std::size_t{1} << 20)},
  };
  for (const Endless& endless : inputs) {
    SCOPED_TRACE(endless.name);
    TempDir dir;
    EndlessInput source(endless.head, endless.filler);
    std::istream in(&source);
    std::ostringstream out, err;
    EXPECT_EQ(importIcsCommand(kPelmarkProgram, "-", kToday, in, out, err), exit_status::kNotRun);
    EXPECT_EQ(err.str(), endless.said);
    EXPECT_LE(source.delivered(), endless.readAtMost);
    EXPECT_FALSE(std::filesystem::exists("tolva"));
  }
}

// A reader stops at the first bytes that no calendar starts with, and only there: what the
// preparation forgives (a byte order mark, blank lines first, a folded first line, any case)
// is read on.
TEST(HostileCalendars, TheFirstBytesTellANonCalendarOnlyWhenTheyMust) {
  using detail::CalendarStart;
  struct Start {
    std::string text;
    CalendarStart start;
  };
  for (const Start& test : std::vector<Start>{
           {"BEGIN:VCALENDAR\r\n", CalendarStart::calendar},
           {"\xEF\xBB\xBF\r\n\r\n  begin:vcalendar", CalendarStart::calendar},
           {"BEGIN:VCAL\r\n ENDAR\r\n", CalendarStart::calendar},
           {"BEGIN:VCAL\n\tENDAR", CalendarStart::calendar},
           {"", CalendarStart::undecided},
           {"\xEF\xBB", CalendarStart::undecided},
           {"\n\n\n   ", CalendarStart::undecided},
           {"BEGIN:VCAL", CalendarStart::undecided},
           {"BEGIN:VCAL\r\n", CalendarStart::undecided},
           {"BEGIN:VCARD", CalendarStart::notCalendar},
           {"BEGIN:VCAL\r\nENDAR", CalendarStart::notCalendar},
           {std::string(3, '\0'), CalendarStart::notCalendar},
           {"\x89PNG", CalendarStart::notCalendar},
       }) {
    EXPECT_EQ(detail::calendarStartOf(test.text), test.start) << ::testing::PrintToString(test.text);
  }
}

// Per calendar too: events that each spend all their steps cannot together hold the import up.
TEST(HostileCalendars, TheStepsOfOneCalendarAreBoundedAcrossItsEvents) {
  if (!icalendarSupported()) GTEST_SKIP() << "built without libical";
  std::string events;
  for (int i = 0; i < 40; ++i) {
    events += "BEGIN:VEVENT\r\nUID:walk-" + std::to_string(i) +
              "\r\nDTSTART:20260320T100000Z\r\nRRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30;COUNT=1\r\n"
              "SUMMARY:Tick\r\nEND:VEVENT\r\n";
  }
  events += "BEGIN:VEVENT\r\nUID:fine\r\nDTSTART;VALUE=DATE:20260401\r\nSUMMARY:Fine\r\nEND:VEVENT\r\n";
  const ImportResult result = importCalendar(calendarOf(events), kPelmarkProgram, kToday);
  ASSERT_EQ(result.events.size(), 41u);
  EXPECT_EQ(result.count(EventOutcome::notImported), 40u);
  EXPECT_EQ(result.lines, std::vector<std::string>{"0401 2026 Fine"});
  EXPECT_TRUE(result.events[39].reason.starts_with("the rules of the events before it took all the"))
      << result.events[39].reason;
}

// A reminder of 100 MB, one property line of the program's own export, comes back whole from
// an import into an empty file. The patience only catches an import that takes minutes where
// a healthy one takes a second or two: a reader that looks again for the end of the line at
// every few bytes takes the square of the line's length.
TEST(HostileCalendars, AHundredMegabyteLineIsImportedWhole) {
  if (!icalendarSupported()) GTEST_SKIP() << "built without libical";
  TempDir dir;
  std::string text;
  text.reserve(100'000'000);
  for (std::size_t i = 0; text.size() < 100'000'000; ++i) text += "word" + std::to_string(i % 997) + ' ';
  const std::string reminders = "0315 2026 " + text + "\r\n";
  writeFile("tolva", reminders);
  testing::PipedProgram run;
  run.program = testing::programPath("pelmark");
  run.arguments = {"--export-ics", "long.ics"};
  const testing::PipedRun exported = testing::runPipedProgram(run);
  ASSERT_EQ(exported.status, exit_status::kSucceeded) << exported.errors;
  ASSERT_LT(std::filesystem::file_size("long.ics"), detail::kMaxCalendarBytes);
  writeFile("tolva", "");
  run.arguments = {"--import-ics", "long.ics"};
  run.patience = std::chrono::seconds(60);
  const testing::PipedRun imported = testing::runPipedProgram(run);
  ASSERT_FALSE(imported.hung);
  EXPECT_EQ(imported.status, exit_status::kSucceeded) << imported.errors;
  EXPECT_TRUE(testing::holds(imported.output, "1 line added")) << imported.output;
  EXPECT_TRUE(readFile("tolva") == reminders) << "the line came back changed";
}

class ImportedTimes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!icalendarSupported()) GTEST_SKIP() << "built without libical";
    const char* const zone = std::getenv("TZ");
    saved_ = zone != nullptr ? std::optional<std::string>(zone) : std::nullopt;
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  static void useZone(const char* zone) {
    if (zone != nullptr) {
      ::setenv("TZ", zone, 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// A meeting at 10:00 in Berlin, in the user's own zone, and the report says which zone that is.
TEST_F(ImportedTimes, AreInTheUsersZoneAndTheReportNamesIt) {
  const std::string meeting = calendarOf(
      "BEGIN:VEVENT\r\nUID:m@x\r\nDTSTART;TZID=Europe/"
      "Berlin:20260602T100000\r\nSUMMARY:Meeting\r\nEND:VEVENT\r\n");
  struct Zone {
    const char* tz;
    const char* line;
  };
  for (const Zone& zone :
       {Zone{"Europe/Berlin", "0602 2026 10:00 Meeting"}, Zone{"UTC", "0602 2026 08:00 Meeting"},
        Zone{"America/New_York", "0602 2026 04:00 Meeting"}, Zone{"Asia/Tokyo", "0602 2026 17:00 Meeting"}}) {
    SCOPED_TRACE(zone.tz);
    useZone(zone.tz);
    const ImportResult result = importCalendar(meeting, kPelmarkProgram, kToday);
    EXPECT_EQ(result.lines, std::vector<std::string>{zone.line});
    EXPECT_NE(importReport(result, 1).find("times are in the local time zone " + std::string(zone.tz) + "\n"),
              std::string::npos)
        << importReport(result, 1);
  }
  // Without TZ the system's zone is the user's: the report still names one.
  useZone(nullptr);
  EXPECT_FALSE(importCalendar(meeting, kPelmarkProgram, kToday).localZone.empty());
  // Days have no time, so no zone to speak of.
  EXPECT_EQ(
      importCalendar(calendarOf("BEGIN:VEVENT\r\nUID:d\r\nDTSTART;VALUE=DATE:20260602\r\nSUMMARY:Day\r\n"
                                "END:VEVENT\r\n"),
                     kPelmarkProgram, kToday)
          .localZone,
      "");
}

// The walk's own end is put on the rule only where it comes before the rule's end: an UNTIL
// in UTC for a start in a zone east of it still takes the last occurrence.
TEST_F(ImportedTimes, ARulesOwnEndInUtcKeepsItsLastOccurrence) {
  useZone("Europe/Berlin");
  const ImportResult result = importCalendar(
      calendarOf("BEGIN:VEVENT\r\nUID:choir@x\r\nDTSTART;TZID=Europe/Berlin:20240416T183000\r\n"
                 "RRULE:FREQ=WEEKLY;UNTIL=20240430T163000Z\r\nSUMMARY:Choir\r\nEND:VEVENT\r\n"),
      kPelmarkProgram, kToday);
  EXPECT_EQ(result.lines, (std::vector<std::string>{"0416 2024 18:30 Choir", "0423 2024 18:30 Choir",
                                                    "0430 2024 18:30 Choir"}));
}

// The line says when and where; the report names, by count of events, all the rest.
TEST_F(ImportedTimes, TheLineShowsThePlaceAndTheReportWhatTheLinesLeaveOut) {
  useZone("Europe/Berlin");
  const ImportResult result = importCalendar(
      calendarOf(
          "BEGIN:VEVENT\r\nUID:hair@x\r\nDTSTART:20260602T130000Z\r\nDTEND:20260602T140000Z\r\n"
          "SUMMARY:Haircut\r\nLOCATION:Salon\r\nDESCRIPTION:Ask for Kim\r\n"
          "ATTENDEE:mailto:kim@example.com\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\n"
          "DESCRIPTION:Soon\r\nEND:VALARM\r\nEND:VEVENT\r\n"
          "BEGIN:VEVENT\r\nUID:call@x\r\nDTSTART:20260603T080000Z\r\nDURATION:PT30M\r\n"
          "SUMMARY:Call\r\nEND:VEVENT\r\n"
          "BEGIN:VEVENT\r\nUID:party@x\r\nDTSTART;VALUE=DATE:20260604\r\nLOCATION:Joe's\\, upstairs\r\n"
          "DESCRIPTION:Bring cake\r\nEND:VEVENT\r\n"),
      kPelmarkProgram, kToday);
  EXPECT_EQ(result.lines, (std::vector<std::string>{"0602 2026 15:00 Haircut @ Salon", "0603 2026 10:00 Call",
                                                    "0604 2026 Bring cake @ Joe's, upstairs"}));
  EXPECT_EQ(result.notCarried,
            (std::map<std::string, std::size_t>{
                {"ATTENDEE", 1}, {"DESCRIPTION", 1}, {"DTEND", 1}, {"DURATION", 1}, {"VALARM", 1}}));
  const std::string report = importReport(result, 3);
  EXPECT_NE(
      report.find("not carried by the lines: ATTENDEE (1 event), DESCRIPTION (1 event), DTEND (1 event), "
                  "DURATION (1 event), VALARM (1 event)\n"
                  "times are in the local time zone Europe/Berlin\n"),
      std::string::npos)
      << report;
}

}  // namespace
}  // namespace pel::ical
