// The dates an independent iCalendar library expands each exported reminder to are exactly
// the dates on which the program lists it, by the program's own rules, over whole years that
// hold a 29 February, a century year without one and every month without a day 31.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/calendar/calendar.h"
#include "core/errors/exit_status.h"
#include "core/files/text_file.h"
#include "core/ical/ical_exchange.h"
#include "pelmark/reminder_rules.h"
#include "programs/program_descriptions.h"
#include "tavrin/agenda_rules.h"
#include "tavrin/next_day.h"
#include "tavrin/summary.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace pel {
namespace {

using testing::runTool;
using testing::TempDir;
using testing::writeFile;

// Debian's packages belong to Debian's own interpreter, whatever python3 PATH finds first.
constexpr const char* kPython = "/usr/bin/python3";

// Every kind, with the values where the rules differ most: 29 February, the 29th to 31st,
// each weekday, texts with commas, escapes, non-ASCII text and an empty text.
const std::vector<std::string> kExportedLines = {
    "0229 2024 Leap day party",
    "1231 2023 New Year's Eve, with friends",
    "0101 2025 First day",
    "0430 2025 End of April",
    "0615 1900 In the century year",
    "0229 YEAR Leap birthday",
    "1225 YEAR Christmas",
    "0101 YEAR Happy New Year!!!",
    "0331 YEAR End of March",
    "0704 YEAR ",
    "0214 YEAR Caf\xC3\xA9 \xE2\x99\xA5",
    "  0315 YEAR Indented, blanks in front",
    "0001 MONT First of the month",
    "0028 MONT The 28th",
    "0029 MONT The 29th",
    "0030 MONT The 30th",
    "0031 MONT Pay, the rent",
    "0012 MONT back\\slash; semi",
    "0000 WEEK Sunday",
    "0001 WEEK Monday",
    "0002 WEEK Choir at 8",
    "0003 WEEK Wednesday",
    "0004 WEEK Thursday",
    "0005 WEEK Friday",
    "0006 WEEK Saturday",
};
// Kept apart from the other lines because the programs differ here: pelmark exports them, tavrin
// leaves them out.
const std::vector<std::string> kDailyLines = {"0000 DALY Check the mail", "0417 DALY Key not looked at"};
// Lines that are due on no date: never exported.
const std::vector<std::string> kUnexportedLines = {
    "xx0315 1991 Set aside", "0230 2024 No such day", "0431 YEAR No such day", "0032 MONT No 32nd",
    "0007 WEEK No weekday 7", "0000 MONT No day 0", "0315 1700 Before the calendar", "14.6 YEAR Typed by hand",
    "Free text", "",
};

// Both ends are included, in the day loop as well as in the dates compared.
struct Range {
  CalendarDate first;
  CalendarDate last;
};
// 2023 to 2025 gives 1096 days with the leap day of 2024; 1899 to 1901 gives 1095, as 1900 has
// none. A one-time line such as 0615 1900 is due in one range and must come out empty in the
// other.
const std::vector<Range> kRanges = {{{2023, 1, 1}, {2025, 12, 31}}, {{1899, 1, 1}, {1901, 12, 31}}};

// The dates are compared as text with what the script prints, so the zero padding matters: 1 March
// 2024 must be 2024-03-01.
std::string isoDate(const CalendarDate& date) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

// The record the daily displays read first from the line, through the files module's own
// field read.
std::string firstRecord(const std::string& line) {
  // Reuses one file name in the current directory, so a TempDir must be alive, and a reminder file
  // must not be called "record".
  writeFile("record", line + "\r\n");
  TextFileReader reader("record");
  return reader.readField();
}

bool pelmarkLists(const MonthTable& table, const std::string& record, const CalendarDate& date) {
  // The day carries the weekday of the month's first day, not that of the date itself.
  const ReminderDay day{date.year, date.month, date.day, mondayMonthFacts(table, date.year, date.month).weekdayOfFirst};
  return !remindersDue(record, day).empty();
}

// Due on the date itself: the agenda's look-ahead lines ("Tomorrow", "Coming up") are
// previews of the next days, not listings of them.
bool tavrinLists(const MonthTable& table, const std::string& record, const CalendarDate& date) {
  const CalendarDate next = nextDay(table, date);
  const AgendaDays days{date, next, nextDay(table, next), dayFactsOf(table, date).weekday};
  const std::optional<AgendaLine> line = agendaLineFor(record, days);
  return line && line->rule != agenda_rule::tomorrow && line->rule != agenda_rule::comingUp;
}

using DatesByUid = std::map<std::string, std::set<std::string>>;

DatesByUid libraryDates(const std::filesystem::path& calendar, const Range& range) {
  const testing::ToolRun run = runTool({kPython, std::string(PEL_TEST_FOLDER) + "/expand_dates.py", calendar.string(),
                                        isoDate(range.first), isoDate(range.last)});
  EXPECT_EQ(run.status, exit_status::kSucceeded)
      << "the oracle needs python3-icalendar and python3-recurring-ical-events";
  DatesByUid dates;
  std::istringstream lines(run.output);
  std::string uid, date;
  while (lines >> uid >> date) dates[uid].insert(date);
  return dates;
}

void compareWithOracle(const ReminderProgram& program, const std::vector<std::string>& exported,
                       const std::vector<std::string>& unexported,
                       bool (*lists)(const MonthTable&, const std::string&, const CalendarDate&)) {
  if (!ical::icalendarSupported()) GTEST_SKIP() << "built without libical";
  TempDir dir;
  std::string file;
  for (const auto* lines : {&exported, &unexported}) {
    for (const std::string& line : *lines) file += line + "\r\n";
  }
  writeFile(std::string(program.fileName), file);
  std::ostringstream out, err;
  ASSERT_EQ(ical::exportIcsCommand(program, "calendar.ics", out, err), exit_status::kSucceeded) << err.str();
  // Its last line counts; the lines before it name those an import gives back otherwise.
  const std::string said = err.str();
  const std::string counts = said.substr(said.rfind('\n', said.size() - 2) + 1);
  EXPECT_EQ(counts, std::string(program.name) + ": exported " + std::to_string(exported.size()) +
                           " reminders; left out " + std::to_string(unexported.size()) +
                           " lines: " + (program.keepsDailyLines ? "1 set aside (xx), 9 due on no date (no date rule fits)"
                                                                 : "1 set aside (xx), 2 daily (tavrin keeps no daily "
                                                                   "reminders), 9 due on no date (no date rule fits)") +
                           "\n");

  const MonthTable table = MonthTable::load();
  // The UID the export gave each line; each stands once in its file.
  std::vector<std::string> uids;
  for (const std::string& line : exported) {
    const std::optional<ical::ExportedEvent> event = ical::exportLine(line, program, ical::StampTime{});
    ASSERT_TRUE(event) << line;
    uids.push_back(event->uid);
  }
  std::size_t days = 0, dueDates = 0;
  for (const Range& range : kRanges) {
    const DatesByUid oracle = libraryDates(dir.path() / "calendar.ics", range);
    DatesByUid listed;
    std::size_t uidsSeen = 0;
    std::vector<std::string> records;
    for (const std::string& line : exported) records.push_back(firstRecord(line));
    std::vector<std::string> unexportedRecords;
    for (const std::string& line : unexported) unexportedRecords.push_back(firstRecord(line));
    for (DaySerial serial = daySerialOfDate(range.first.year, range.first.month, range.first.day);
         serial <= daySerialOfDate(range.last.year, range.last.month, range.last.day); ++serial) {
      const CalendarDate date = dateOfSerial(serial);
      ++days;
      for (std::size_t i = 0; i < exported.size(); ++i) {
        if (lists(table, records[i], date)) listed[uids[i]].insert(isoDate(date));
      }
      for (std::size_t i = 0; i < unexported.size(); ++i) {
        if (program.keepsDailyLines || unexported[i].find("DALY") != 5) {
          EXPECT_FALSE(lists(table, unexportedRecords[i], date)) << unexported[i] << " on " << isoDate(date);
        }
      }
    }
    for (std::size_t i = 0; i < exported.size(); ++i) {
      const std::string& line = exported[i];
      const std::string& uid = uids[i];
      const auto found = oracle.find(uid);
      const std::set<std::string> expanded = found == oracle.end() ? std::set<std::string>{} : found->second;
      EXPECT_EQ(expanded, listed[uid]) << "\"" << line << "\" from " << isoDate(range.first) << " to "
                                       << isoDate(range.last);
      if (found != oracle.end()) ++uidsSeen;
      dueDates += listed[uid].size();
    }
    EXPECT_EQ(oracle.size(), uidsSeen) << "the library found events the file does not hold";
  }
  std::cout << program.name << ": " << exported.size() << " reminders compared on " << days << " days ("
            << days * exported.size() << " reminder-days), " << dueDates << " due dates agreed\n";
}

TEST(ExpansionOracle, PelmarkListsEachExportedReminderOnExactlyTheDatesTheLibraryExpandsItTo) {
  std::vector<std::string> exported = kExportedLines;
  // Pelmark lists daily reminders, so here they must expand to each day of both ranges.
  exported.insert(exported.end(), kDailyLines.begin(), kDailyLines.end());
  compareWithOracle(kPelmarkProgram, exported, kUnexportedLines, pelmarkLists);
}

TEST(ExpansionOracle, TavrinListsEachExportedReminderOnExactlyTheDatesTheLibraryExpandsItTo) {
  std::vector<std::string> unexported = kUnexportedLines;
  // With the two daily lines the left-out list grows to twelve, which the export's message has to
  // report.
  unexported.insert(unexported.end(), kDailyLines.begin(), kDailyLines.end());
  compareWithOracle(kTavrinProgram, kExportedLines, unexported, tavrinLists);
}

}  // namespace
}  // namespace pel
