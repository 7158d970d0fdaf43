// Timed reminders in the exchange: a line whose text begins with a time leaves the export as a
// timed event in the local time zone, with that zone's rules, and the import gives the very
// line back; read in another zone, it is the same moment there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "core/ical/ical_exchange.h"
#include "core/ical/libical_api.h"
#include "programs/program_descriptions.h"
#include "tests/support/temp_dir.h"

namespace pel::ical {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

constexpr CalendarDate kToday{2027, 1, 3};
constexpr StampTime kStamp{std::chrono::sys_days{std::chrono::year{2027} / 1 / 3} + std::chrono::hours{5}};

// TZ for the length of a scope, and as it was afterwards.
class ZoneForTest {
 public:
  explicit ZoneForTest(const char* zone) {
    if (const char* const now = std::getenv("TZ")) saved_ = now;
    use(zone);
  }
  ~ZoneForTest() { use(saved_ ? saved_->c_str() : nullptr); }
  ZoneForTest(const ZoneForTest&) = delete;
  ZoneForTest& operator=(const ZoneForTest&) = delete;
  static void use(const char* zone) {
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

std::string fileOf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

struct Said {
  int status = -1;
  std::string out;
  std::string err;
};

Said exported(const ReminderProgram& program, const std::string& target = "round.ics") {
  std::ostringstream out, err;
  const int status = exportIcsCommand(program, target, out, err);
  return {status, out.str(), err.str()};
}

Said imported(const ReminderProgram& program) {
  std::istringstream in;
  std::ostringstream out, err;
  const int status = importIcsCommand(program, "round.ics", kToday, in, out, err);
  return {status, out.str(), err.str()};
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class TimedEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!icalendarSupported()) GTEST_SKIP() << "built without libical";
  }
};

// The event's content lines of the one event of `line`, exported in `zone`, without UID,
// DTSTAMP and the zone's rules.
std::vector<std::string> eventLinesOf(const std::string& line, const char* zone) {
  const ZoneForTest inZone(zone);
  const std::optional<ExportedEvent> event = exportLine(line, kPelmarkProgram, kStamp);
  if (!event) return {};
  std::vector<std::string> lines;
  std::istringstream text(event->calendarText);
  bool inEvent = false;
  for (std::string content; std::getline(text, content);) {
    if (!content.empty() && content.back() == '\r') content.pop_back();
    if (content == "BEGIN:VEVENT") inEvent = true;
    if (content == "END:VEVENT") break;
    if (!inEvent || content.starts_with("UID:") || content.starts_with("DTSTAMP:") ||
        content.starts_with("BEGIN:") || content.starts_with("END:") ||
        content.starts_with("X-PELMARK-PROGRAM:")) {
      continue;
    }
    lines.push_back(content);
  }
  return lines;
}

TEST_F(TimedEvents, ALineThatBeginsWithATimeIsATimedEventInTheLocalZone) {
  struct Case {
    const char* line;
    std::vector<std::string> event;
  };
  const std::vector<Case> cases = {
      {"0105 2027 15:00 Haircut",
       {"DTSTART;TZID=Europe/Berlin:20270105T150000", "DTEND;TZID=Europe/Berlin:20270105T160000",
        "SUMMARY:Haircut"}},
      {"0105 2027 15:00-16:30 Haircut @ Salon",
       {"DTSTART;TZID=Europe/Berlin:20270105T150000", "DTEND;TZID=Europe/Berlin:20270105T163000",
        "SUMMARY:Haircut", "LOCATION:Salon"}},
      // An end before the start is on the next day, also at the year's end.
      {"1231 2027 23:00-01:15 Party @ Anna's @ home",
       {"DTSTART;TZID=Europe/Berlin:20271231T230000", "DTEND;TZID=Europe/Berlin:20280101T011500",
        "SUMMARY:Party @ Anna's", "LOCATION:home"}},
      {"0105 2027 23:59 Last call",
       {"DTSTART;TZID=Europe/Berlin:20270105T235900", "DTEND;TZID=Europe/Berlin:20270106T005900",
        "SUMMARY:Last call"}},
      {"0105 2027 00:00-00:00 Midnight", {"DTSTART;TZID=Europe/Berlin:20270105T000000", "SUMMARY:Midnight"}},
      {"0002 WEEK 19:00 Choir, bring music",
       {"DTSTART;TZID=Europe/Berlin:17530102T190000", "DTEND;TZID=Europe/Berlin:17530102T200000",
        "RRULE:FREQ=WEEKLY;BYDAY=TU", "SUMMARY:Choir\\, bring music"}},
      {"0015 MONT 08:30 Rent",
       {"DTSTART;TZID=Europe/Berlin:17530115T083000", "DTEND;TZID=Europe/Berlin:17530115T093000",
        "RRULE:FREQ=MONTHLY;BYMONTHDAY=15", "SUMMARY:Rent"}},
      {"0229 YEAR 12:00 Leap lunch",
       {"DTSTART;TZID=Europe/Berlin:17560229T120000", "DTEND;TZID=Europe/Berlin:17560229T130000",
        "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", "SUMMARY:Leap lunch"}},
      {"0000 DALY 07:00 Vitamins",
       {"DTSTART;TZID=Europe/Berlin:17530101T070000", "DTEND;TZID=Europe/Berlin:17530101T080000",
        "RRULE:FREQ=DAILY", "SUMMARY:Vitamins"}},
      // A place with a blank at an end would lose it: the "@" stays in the title.
      {"0105 2027 10:00 Meet @  Door",
       {"DTSTART;TZID=Europe/Berlin:20270105T100000", "DTEND;TZID=Europe/Berlin:20270105T110000",
        "SUMMARY:Meet @  Door"}},
      // No time at the text's start: all day, as always.
      {"0105 2027 9:30 Dentist",
       {"DTSTART;VALUE=DATE:20270105", "SUMMARY:9:30 Dentist", "TRANSP:TRANSPARENT"}},
      {"0105 2027 15:00h Tea", {"DTSTART;VALUE=DATE:20270105", "SUMMARY:15:00h Tea", "TRANSP:TRANSPARENT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(eventLinesOf(c.line, "Europe/Berlin"), c.event);
  }
}

// The zone is named where libical's zone database knows it, with its rules beside the event;
// UTC is written as UTC; a zone without a name it knows gives a floating time, 15:00 wherever
// the calendar is read, never a guessed offset.
TEST_F(TimedEvents, TheZoneIsNamedWhereItHasANameElseTheTimeIsLocalWherever) {
  struct Case {
    const char* zone;
    const char* start;
    const char* vtimezone;  // its TZID line, or nullptr for none
  };
  const std::vector<Case> cases = {
      {"Europe/Berlin", "DTSTART;TZID=Europe/Berlin:20270105T150000", "TZID:Europe/Berlin"},
      {":America/New_York", "DTSTART;TZID=America/New_York:20270105T150000", "TZID:America/New_York"},
      {"UTC", "DTSTART:20270105T150000Z", nullptr},
      {"Etc/UTC", "DTSTART:20270105T150000Z", nullptr},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "DTSTART:20270105T150000", nullptr},
      {"Nowhere/Such_Place", "DTSTART:20270105T150000", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    const ZoneForTest inZone(c.zone);
    const std::optional<ExportedEvent> event = exportLine("0105 2027 15:00 Haircut", kPelmarkProgram, kStamp);
    ASSERT_TRUE(event);
    EXPECT_TRUE(holds(event->calendarText, std::string("\r\n") + c.start + "\r\n")) << event->calendarText;
    if (c.vtimezone != nullptr) {
      const std::size_t rules = event->calendarText.find("BEGIN:VTIMEZONE\r\n");
      ASSERT_NE(rules, std::string::npos);
      // After the event, as the export of a whole file writes them.
      EXPECT_GT(rules, event->calendarText.find("END:VEVENT"));
      EXPECT_TRUE(holds(event->calendarText, std::string("BEGIN:VTIMEZONE\r\n") + c.vtimezone + "\r\n"));
    } else {
      EXPECT_FALSE(holds(event->calendarText, "VTIMEZONE"));
    }
  }
}

// What libical itself says of the export's calendar: no part it could not read, and every
// restriction RFC 5545 sets on its components met.
TEST_F(TimedEvents, TheExportedCalendarPassesLibicalsOwnChecks) {
  const detail::LibicalApi* const api = detail::libical();
  ASSERT_NE(api, nullptr);
  const ZoneForTest inZone("America/New_York");
  TempDir dir;
  writeFile("tolva",
            fileOf({"0105 2027 15:00-16:30 Haircut @ Salon", "0105 2027 Plain", "0002 WEEK 19:00 Choir",
                    "1231 2027 23:00-01:00 Party", "0015 MONT 08:30 Rent", "0000 DALY 07:00 Vitamins"}));
  const Said out = exported(kPelmarkProgram);
  ASSERT_EQ(out.status, exit_status::kSucceeded) << out.err;
  const std::string text = readFile("round.ics");
  EXPECT_EQ(text.find("BEGIN:VTIMEZONE"), text.rfind("BEGIN:VTIMEZONE")) << "the zone's rules once";
  icalparser* const parser = api->icalparser_new();
  ASSERT_NE(parser, nullptr);
  struct Input {
    std::string_view rest;
  } input{text};
  api->icalparser_set_gen_data(parser, &input);
  icalcomponent* const root =
      api->icalparser_parse(parser, [](char* buffer, std::size_t size, void* data) -> char* {
        auto& in = *static_cast<Input*>(data);
        if (in.rest.empty() || size < 2) return nullptr;
        const std::size_t end = in.rest.substr(0, size - 1).find('\n');
        const std::size_t length =
            end == std::string_view::npos ? std::min(in.rest.size(), size - 1) : end + 1;
        in.rest.copy(buffer, length);
        buffer[length] = '\0';
        in.rest.remove_prefix(length);
        return buffer;
      });
  api->icalparser_free(parser);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(api->icalcomponent_count_errors(root), 0);
  EXPECT_EQ(api->icalrestriction_check(root), 1);
  EXPECT_EQ(api->icalcomponent_count_errors(root), 0) << api->icalcomponent_as_ical_string(root);
  // Each timed event's start is in the zone the calendar's VTIMEZONE gives.
  int timed = 0;
  for (icalcomponent* event = api->icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT);
       event != nullptr; event = api->icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
    const icaltimetype start = api->icalcomponent_get_dtstart(event);
    if (start.is_date) continue;
    ++timed;
    EXPECT_NE(start.zone, nullptr);
  }
  EXPECT_EQ(timed, 5);
  api->icalcomponent_free(root);
}

// Timed lines of every kind, at the day's edges, with an end past midnight and around the
// changes of daylight saving time in both zones, come back byte for byte.
const std::vector<std::string> kTimedLines = {
    "0105 2027 15:00-16:30 Haircut @ Salon",
    "0105 2027 15:00 Haircut @ Salon",
    "0105 2027 15:00-16:00 An end one hour on, written",
    "0105 2027 00:00 Midnight",
    "0105 2027 23:59 Last minute",
    "0105 2027 23:30-00:30 Past midnight",
    "0105 2027 22:00-02:00 Night shift @ Ward 4",
    "0105 2027 12:00-12:00 No length",
    "0105 2027 09:00",
    "0105 2027 09:00 ",
    "0105 2027 09:00-09:45",
    "0105 2027 09:00  two blanks  ",
    "0105 2027 09:00 \ttab @ Place",
    "0105 2027 09:00  @ Place alone",
    "0105 2027 09:00 Meet @  Door",
    "0105 2027 09:00 a, b; c \\ d @ e, f",
    "0313 2027 10:00 Saturday before New York's change",
    "0315 2027 10:00 Monday after New York's change",
    "0327 2027 10:00 Saturday before Berlin's change",
    "0329 2027 10:00 Monday after Berlin's change",
    "1031 2027 01:30-03:30 Berlin's night that ends twice",
    "1101 2027 18:00 After both changes",
    "0002 WEEK 19:00-21:00 Choir @ Hall",
    "0015 MONT 08:30 Rent",
    "0704 YEAR 12:00 Picnic @ Park",
    "0229 YEAR 07:15 Leap",
    "0105 2027 15:00 Haircut @ Salon",
};

TEST_F(TimedEvents, AnExportImportedIntoAnEmptyFileGivesTheSameTimedLines) {
  for (const char* zone : {"Europe/Berlin", "America/New_York"}) {
    for (const ReminderProgram* program : {&kPelmarkProgram, &kTavrinProgram}) {
      SCOPED_TRACE(std::string(zone) + " " + std::string(program->name));
      const ZoneForTest inZone(zone);
      TempDir dir;
      std::vector<std::string> lines = kTimedLines;
      if (program->keepsDailyLines) lines.push_back("0000 DALY 07:00 Vitamins");
      const std::string file = fileOf(lines);
      writeFile(std::string(program->fileName), file);
      const Said out = exported(*program);
      ASSERT_EQ(out.status, exit_status::kSucceeded) << out.err;
      EXPECT_EQ(out.err,
                std::string(program->name) + ": exported " + std::to_string(lines.size()) + " reminders\n");

      writeFile(std::string(program->fileName), "");
      const Said in = imported(*program);
      EXPECT_EQ(in.status, exit_status::kSucceeded) << in.err;
      EXPECT_EQ(readFile(std::string(program->fileName)), file);
      EXPECT_TRUE(holds(in.out, std::to_string(lines.size()) + " events: " + std::to_string(lines.size()) +
                                    " imported exactly, 0 expanded"))
          << in.out;
      EXPECT_FALSE(holds(in.out, "DTEND")) << "the lines hold the ends: " << in.out;
    }
  }
}

// A text the calendar cannot carry as it is comes back as its glyphs, as an untimed one does,
// with its time, end and place in place; both commands say so.
TEST_F(TimedEvents, ATimedLineThatComesBackOtherwiseIsNamedByBothCommands) {
  struct Change {
    const char* line;
    const char* comesBack;
  };
  const std::vector<Change> changes = {
      {"0105 2027 15:00-16:00 Caf\x82 @ Gare", "0105 2027 15:00 Caf\xc3\xa9 @ Gare"},
      {"0105 2027 15:00-16:30 Haircut @ Sal\x94n", "0105 2027 15:00-16:30 Haircut @ Sal\xc3\xb6n"},
      {"0105 2027 09:00 \x01", "0105 2027 09:00  "},
      {"  0105 2027 15:00-16:00 Blanks before the key", "0105 2027 15:00 Blanks before the key"},
  };
  const ZoneForTest inZone("Europe/Berlin");
  for (const Change& change : changes) {
    SCOPED_TRACE(change.line);
    TempDir dir;
    writeFile("tolva", fileOf({change.line}));
    const Said out = exported(kPelmarkProgram);
    ASSERT_EQ(out.status, exit_status::kSucceeded) << out.err;
    EXPECT_TRUE(holds(out.err, std::string("\", back as \"") + change.comesBack + "\"\n")) << out.err;
    writeFile("tolva", "");
    const Said in = imported(kPelmarkProgram);
    EXPECT_EQ(readFile("tolva"), fileOf({change.comesBack}));
    EXPECT_TRUE(holds(in.out, "1 imported changed")) << in.out;
  }
}

// The local time at which the moment `hour`:`minute` of a day in `from` falls in `to`.
std::string sameMomentIn(const char* from, const char* to, int year, int month, int day, int hour,
                         int minute) {
  std::time_t moment = 0;
  {
    const ZoneForTest inZone(from);
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    moment = std::mktime(&local);
  }
  const ZoneForTest inZone(to);
  std::tm there{};
  ::localtime_r(&moment, &there);
  char text[32];
  std::snprintf(text, sizeof text, "%02d%02d %04d %02d:%02d", there.tm_mon + 1, there.tm_mday,
                there.tm_year + 1900, there.tm_hour, there.tm_min);
  return text;
}

// Exported in one zone and imported in another, a timed line is the same moment: around both
// zones' changes of daylight saving time, and across midnight.
TEST_F(TimedEvents, ImportedInAnotherZoneItIsTheSameMoment) {
  struct Case {
    const char* from;
    const char* to;
    int month, day, hour, minute;
  };
  const std::vector<Case> cases = {
      {"Europe/Berlin", "America/New_York", 1, 5, 15, 0},   // both on standard time
      {"Europe/Berlin", "America/New_York", 3, 20, 15, 0},  // New York on summer time, Berlin not yet
      {"Europe/Berlin", "America/New_York", 3, 29, 15, 0},  // both on summer time
      {"Europe/Berlin", "America/New_York", 1, 5, 2, 30},   // the day before there
      {"America/New_York", "Europe/Berlin", 3, 13, 20, 0},  // the next day there
      {"America/New_York", "Europe/Berlin", 11, 1, 10, 0},  // New York back on standard time
      {"America/New_York", "Asia/Kolkata", 7, 4, 12, 0},    // half an hour apart
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to);
    TempDir dir;
    char line[64];
    std::snprintf(line, sizeof line, "%02d%02d 2027 %02d:%02d-%02d:%02d Call", c.month, c.day, c.hour,
                  c.minute, (c.hour + 2) % 24, c.minute);
    writeFile("tolva", fileOf({line}));
    {
      const ZoneForTest inZone(c.from);
      ASSERT_EQ(exported(kPelmarkProgram).status, exit_status::kSucceeded);
    }
    writeFile("tolva", "");
    const ZoneForTest inZone(c.to);
    const Said in = imported(kPelmarkProgram);
    ASSERT_EQ(in.status, exit_status::kSucceeded) << in.err;
    const std::string start = sameMomentIn(c.from, c.to, 2027, c.month, c.day, c.hour, c.minute);
    const std::string end = sameMomentIn(c.from, c.to, 2027, c.month, c.day, c.hour + 2, c.minute).substr(10);
    EXPECT_EQ(readFile("tolva"), fileOf({start + "-" + end + " Call"}));
  }
}

// The zone an event's times are in, as a server may hand the event back: the start's own, not
// the ones of the zone's rules before it, quoted or not.
TEST_F(TimedEvents, TheZoneOfAnEventIsItsStartsZone) {
  const auto calendar = [](const std::string& start) {
    return "BEGIN:VCALENDAR\nBEGIN:VTIMEZONE\nTZID:Europe/Berlin\nBEGIN:STANDARD\nDTSTART:18930401T000000\n"
           "END:STANDARD\nEND:VTIMEZONE\nBEGIN:VEVENT\nUID:x\n" +
           start + "\nEND:VEVENT\nEND:VCALENDAR\n";
  };
  const struct {
    std::string start;
    std::optional<std::string> zone;
  } cases[] = {
      {"DTSTART;TZID=Europe/Berlin:20270105T150000", "Europe/Berlin"},
      {"DTSTART;TZID=\"America/New_York\";X-A=b:20270105T150000", "America/New_York"},
      {"DTSTART:20270105T150000Z", "UTC"},
      {"DTSTART:20270105T150000", ""},
      {"DTSTART;VALUE=DATE:20270105", std::nullopt},
      {"SUMMARY:no start", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    EXPECT_EQ(zoneOfExportedEvent(calendar(c.start)), c.zone);
  }
}

// A file without timed lines needs no zone: the calendar names none.
TEST_F(TimedEvents, AFileWithoutTimedLinesNamesNoZone) {
  const ZoneForTest inZone("Europe/Berlin");
  TempDir dir;
  writeFile("tolva", fileOf({"0105 2027 Plain", "0002 WEEK 9:30 Choir"}));
  ASSERT_EQ(exported(kPelmarkProgram).status, exit_status::kSucceeded);
  const std::string text = readFile("round.ics");
  EXPECT_FALSE(holds(text, "TZID")) << text;
  EXPECT_FALSE(holds(text, "VTIMEZONE")) << text;
}

}  // namespace
}  // namespace pel::ical
