// The export's text, the round trip through both commands, and what the commands do to the
// reminder file and tell their user.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "core/ical/ical_exchange.h"
#include "programs/program_descriptions.h"
#include "tests/support/built_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_lines.h"

namespace pel::ical {
namespace {

using testing::fileOf;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// The day handed to each import as today. It is fixed, so what an import writes cannot change with
// the day the tests run.
constexpr CalendarDate kToday{2026, 3, 15};
// Noon UTC on the same day, which shows up in an event as DTSTAMP:20260315T120000Z. Only
// exportLine takes it; the export command is given no time, so its output can be compared with
// exportLine's by UID or with the DTSTAMP lines removed.
constexpr StampTime kStamp{std::chrono::sys_days{std::chrono::year{2026} / 3 / 15} + std::chrono::hours{12}};

// The tests that need libical share this fixture. A skip raised in SetUp keeps the test body from
// running, so no test has to ask again whether iCalendar is supported.
class Exchange : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!icalendarSupported()) GTEST_SKIP() << "built without libical";
  }
};

// Every line that can be exported, in order, each with its copy number (1 for the first line of
// its text, 2 for the second, ...), formatted one by one: what the command must give.
std::vector<ExportedEvent> exportLines(const std::vector<std::string>& lines, const ReminderProgram& program,
                                       StampTime stamp) {
  // Counts by the whole line, so two lines share a count only when they are identical byte for
  // byte.
  std::map<std::string, std::size_t> copies;
  std::vector<ExportedEvent> events;
  for (const std::string& line : lines) {
    // Counted before it is known whether the line can be exported. A line left out raises only the
    // count of its own text, so the numbers of the exported lines do not shift.
    const std::size_t copy = ++copies[line];
    if (auto event = exportLine(line, program, stamp, copy)) events.push_back(std::move(*event));
  }
  return events;
}

// What one command returned and wrote. An export to "-" puts the calendar in out and its report in
// err, while an import puts its report in out, so a test has to look in the right one.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the export in the current folder, where the program's reminder file must already be: tolva
// for pelmark, things for tavrin. A target of "-" sends the calendar to out; another target is a
// file name.
Outcome exportTo(const ReminderProgram& program, const std::string& target) {
  std::ostringstream out, err;
  const int status = exportIcsCommand(program, target, out, err);
  return {status, out.str(), err.str()};
}

// Runs the import in the current folder. With "-" as the source the calendar is taken from input,
// so a test needs no file for it; with a file name input stays empty.
Outcome importFrom(const ReminderProgram& program, const std::string& source, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = importIcsCommand(program, source, kToday, in, out, err);
  return {status, out.str(), err.str()};
}

// One line of each kind with the texts that need care: commas, escapes, an empty text, text
// long enough to fold, non-ASCII letters.
const std::vector<std::string> kEveryKind = {
    "0315 1991 Dentist at 3, bring the card",
    "0229 2024 Leap day",
    "1225 YEAR Christmas",
    "0229 YEAR Born on a leap day",
    "0031 MONT Pay the rent; back\\slash",
    "0015 MONT ",
    "0002 WEEK Choir at 8",
    "0000 WEEK Sunday walk",
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, written over two
    "0704 YEAR A text long enough to be folded twice over: \xC3\xA9t\xC3\xA9, \xC3\xA9t\xC3\xA9, "
    "\xC3\xA9t\xC3\xA9, \xC3\xA9t\xC3\xA9, \xC3\xA9t\xC3\xA9, \xC3\xA9t\xC3\xA9, \xC3\xA9t\xC3\xA9, and so "
    "on",
};

// Exports in one temporary folder and imports in a second, so the lines read back can only have
// come through the calendar. Both programs are tried because their reminder files and their kinds
// of line differ.
TEST_F(Exchange, EveryKindComesBackAsTheSameLines) {
  for (const ReminderProgram* program : {&kPelmarkProgram, &kTavrinProgram}) {
    SCOPED_TRACE(program->name);
    std::vector<std::string> lines = kEveryKind;
    // Only a program that keeps daily lines gets one here; the other would leave it out and the
    // round trip would come up a line short.
    if (program->keepsDailyLines) lines.push_back("0000 DALY Vitamins, two");
    TempDir exported;
    writeFile(std::string(program->fileName), fileOf(lines));
    const Outcome out = exportTo(*program, "calendar.ics");
    ASSERT_EQ(out.status, exit_status::kSucceeded) << out.err;
    // Taken as a full path, because the next TempDir becomes the current folder and the bare name
    // would no longer find the calendar.
    const std::string calendar = (exported.path() / "calendar.ics").string();

    TempDir imported;
    const Outcome in = importFrom(*program, calendar);
    EXPECT_EQ(in.status, exit_status::kSucceeded) << in.err;
    EXPECT_EQ(readFile(std::string(program->fileName)), fileOf(lines));
    // The whole report is compared: nine lines, or ten with the daily one, each counted as an
    // exact import and each added, since the second folder had no reminder file.
    EXPECT_EQ(in.out, std::string(program->name) + ": imported " + calendar + " into " +
                          std::string(program->fileName) + "\n" + std::to_string(lines.size()) +
                          " events: " + std::to_string(lines.size()) +
                          " imported exactly, 0 expanded into one-time reminders, 0 not imported\n" +
                          std::to_string(lines.size()) + " lines added\n");
  }
}

TEST_F(Exchange, TheExportIsFoldedEscapedAndEndsEveryLineWithCrLf) {
  TempDir dir;
  writeFile("tolva", fileOf(kEveryKind));
  const Outcome out = exportTo(kPelmarkProgram, "-");
  ASSERT_EQ(out.status, exit_status::kSucceeded);
  // The calendar with its folds undone. Each logical line is stored with a line feed before it,
  // the first one too, so a part that begins with a line feed matches only at the start of a line.
  std::string unfolded;
  std::size_t at = 0;
  while (at < out.out.size()) {
    const std::size_t end = out.out.find("\r\n", at);
    // This has to stop the test: with no CR LF found, end + 2 would wrap round to 1 and the loop
    // would start over near the beginning without ever finishing.
    ASSERT_NE(end, std::string::npos) << "a line without CR LF at the end";
    const std::string line = out.out.substr(at, end - at);
    // iCalendar's limit of 75 counts bytes, not letters, and leaves out the CR LF, as size() does
    // here.
    EXPECT_LE(line.size(), 75u) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // A fold never splits a UTF-8 character: no line starts (after its blank) with a
    // continuation byte.
    if (line.starts_with(" ")) {
      // UTF-8 continuation bytes have the form 10xxxxxx. In the two bytes of an accented e, C3
      // masked with C0 gives C0, a valid start, while A9 gives 80, which would mean the fold fell
      // inside the letter.
      EXPECT_NE(static_cast<unsigned char>(line[1]) & 0xC0, 0x80) << line;
      unfolded += line.substr(1);
    } else {
      unfolded += "\n" + line;
    }
    at = end + 2;
  }
  // NOLINTBEGIN(bugprone-suspicious-missing-comma): a part may be written over two lines
  for (const char* part : {"\nBEGIN:VCALENDAR\nVERSION:2.0\nPRODID:", "\nSUMMARY:Dentist at 3\\, bring the card\n",
                           "\nSUMMARY:Pay the rent\\; back\\\\slash\n", "\nSUMMARY:\n",
                           "\nDTSTART;VALUE=DATE:17530131\nRRULE:FREQ=MONTHLY;BYMONTHDAY=31\n",
                           "\nDTSTART;VALUE=DATE:17560229\n"
                           "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29\n",
                           "\nDTSTART;VALUE=DATE:17530102\nRRULE:FREQ=WEEKLY;BYDAY=TU\n",
                           "\nDTSTART;VALUE=DATE:19910315\nSUMMARY", "\nEND:VCALENDAR"}) {
    // A repeating line names no first year, so its start is the first fitting day from 1753 on: 31
    // January 1753 for day 31, 29 February 1756 for the leap day, as 1756 is the first leap year
    // in range, and Tuesday 2 January 1753 for weekday 2. The 1991 line has SUMMARY right after
    // DTSTART, which shows that it gets no RRULE.
    EXPECT_NE(unfolded.find(part), std::string::npos) << part << "\n" << unfolded;
  }
  // NOLINTEND(bugprone-suspicious-missing-comma)
  // An all-day event without DTEND lasts its one day: the export writes none.
  EXPECT_EQ(unfolded.find("\nDTEND"), std::string::npos);
  // Nine is the number of entries in kEveryKind; the long text written over several literals is
  // one of them.
  EXPECT_EQ(out.err, "pelmark: exported 9 reminders\n");
}

TEST_F(Exchange, UidsStayTheSameFromExportToExportAndTellIdenticalLinesApart) {
  const auto event = exportLine("1225 YEAR Christmas", kPelmarkProgram, kStamp);
  ASSERT_TRUE(event);
  // The same line exported 400 days later must keep its UID, so that a calendar can recognise the
  // event it already holds.
  const auto later = exportLine("1225 YEAR Christmas", kPelmarkProgram, kStamp + std::chrono::days{400});
  EXPECT_EQ(later->uid, event->uid);
  EXPECT_NE(later->calendarText, event->calendarText);  // the DTSTAMP moved on
  EXPECT_NE(event->calendarText.find("\r\nDTSTAMP:20260315T120000Z\r\n"), std::string::npos);
  // A UID depends on the text and on the program: one added character, or the same line in the
  // other program, gives a different one.
  EXPECT_NE(exportLine("1225 YEAR Christmas!", kPelmarkProgram, kStamp)->uid, event->uid);
  EXPECT_NE(exportLine("1225 YEAR Christmas", kTavrinProgram, kStamp)->uid, event->uid);

  TempDir dir;
  writeFile("tolva", fileOf({"1225 YEAR Christmas", "0101 YEAR New Year", "1225 YEAR Christmas"}));
  const Outcome out = exportTo(kPelmarkProgram, "-");
  const std::string first = "UID:" + exportLine("1225 YEAR Christmas", kPelmarkProgram, kStamp)->uid + "\r\n";
  // Copy 2 of the text. The calls without a copy number stand for the first copy, as the
  // comparison with events[0] below confirms.
  const std::string second =
      "UID:" + exportLine("1225 YEAR Christmas", kPelmarkProgram, kStamp, 2)->uid + "\r\n";
  EXPECT_NE(first, second);
  // Only the UID lines are looked for, since the command stamps its events with its own time. The
  // CR LF at the end makes the whole UID match, not just its beginning.
  EXPECT_NE(out.out.find(first), std::string::npos);
  EXPECT_NE(out.out.find(second), std::string::npos);

  // The line set aside between the two gives no event, yet the second Christmas is still copy 2:
  // the number follows equal lines, not the position in the file.
  const std::vector<ExportedEvent> events =
      exportLines({"1225 YEAR Christmas", "xx set aside", "1225 YEAR Christmas"}, kPelmarkProgram, kStamp);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ("UID:" + events[0].uid + "\r\n", first);
  EXPECT_EQ("UID:" + events[1].uid + "\r\n", second);
}

// The text without its DTSTAMP lines, which hold the time of the export.
std::string withoutStamps(const std::string& text) {
  std::string kept;
  for (std::size_t at = 0; at < text.size();) {
    // Finds the start of the next line. When no CR LF is left, find gives npos and the minimum
    // falls back to size - 2, so end becomes the size of the text: in 10 bytes without a CR LF,
    // min(npos, 8) + 2 = 10. The loop therefore moves on each time and stops exactly at the end.
    const std::size_t end = std::min(text.find("\r\n", at), text.size() - 2) + 2;
    if (text.compare(at, 8, "DTSTAMP:") != 0) kept.append(text, at, end - at);
    at = end;
  }
  return kept;
}

// The command reads the file in blocks, counts copies in a table of its own that grows with
// the file and formats each block on several threads; exportLines does it line by line and
// counts copies by the text. A file of many blocks, with lines that repeat across blocks,
// lines left out and a last line without its end, must give the same calendar both ways.
TEST_F(Exchange, ALargeFileExportsAsItsLinesOneByOne) {
  std::vector<std::string> lines;
  for (int i = 0; i < 150000; ++i) {
    // This takes 151 of the 150000 lines, i = 0 among them, and the next branch takes 148 more.
    // Beyond 0 no i in the range is a multiple of both 997 and 1009.
    if (i % 997 == 0) {
      lines.push_back("xx0101 YEAR set aside " + std::to_string(i));
    } else if (i % 1009 == 0) {
      lines.push_back(std::string(static_cast<std::size_t>(i % 300), 'w') + " free text");
    } else {
      // Text number and count of dashes both depend on i % 40000 alone, so a line comes back
      // unchanged 40000 lines later: i = 95 and i = 40095 both give "text, 95" and five dashes. A
      // text occurs up to four times, far apart in the file, and the dashes vary the length from 0
      // to 89.
      lines.push_back("0101 YEAR text, " + std::to_string(i % 40000) + std::string(static_cast<std::size_t>(i % 40000 % 90), '-'));
    }
  }
  TempDir dir;
  std::string file = fileOf(lines);
  // Drops the CR LF of the last line, so that the reader has to accept a line ended by the end of
  // the file.
  file.resize(file.size() - 2);
  writeFile("tolva", file);
  const Outcome out = exportTo(kPelmarkProgram, "-");
  ASSERT_EQ(out.status, exit_status::kSucceeded) << out.err;
  const std::vector<ExportedEvent> events = exportLines(lines, kPelmarkProgram, kStamp);
  std::string expected;
  for (const ExportedEvent& event : events) {
    // Each exported event carries a complete calendar of its own. Only the part from BEGIN:VEVENT
    // up to END:VCALENDAR is kept, so that the events can be strung together under one header.
    const std::size_t begin = event.calendarText.find("BEGIN:VEVENT");
    const std::size_t end = event.calendarText.find("END:VCALENDAR");
    expected.append(event.calendarText, begin, end - begin);
  }
  const std::string head = events.front().calendarText.substr(0, events.front().calendarText.find("BEGIN:VEVENT"));
  // The times differ between the two sides, so the DTSTAMP lines go; everything else, the order of
  // the events included, must match byte for byte.
  ASSERT_EQ(withoutStamps(out.out), withoutStamps(head + expected + "END:VCALENDAR\r\n"));
  EXPECT_NE(out.err.find("exported " + std::to_string(events.size()) + " reminders; left out"), std::string::npos)
      << out.err;
  // lines[1] returns as lines[40001], so its second copy must have been numbered 2 by the
  // command's own count.
  EXPECT_NE(out.out.find("UID:" + exportLine(lines[1], kPelmarkProgram, kStamp, 2)->uid + "\r\n"),
            std::string::npos);
}

TEST_F(Exchange, LinesNoRuleFitsAreLeftOutAndCounted) {
  for (const char* line : {"xx1225 YEAR Set aside", "0230 YEAR No such day", "Free text", "", "0000 MONT"}) {
    EXPECT_FALSE(exportLine(line, kPelmarkProgram, kStamp)) << line;
  }
  // Whether a daily line can be exported depends on the program, not on the line: the same text
  // passes for pelmark and is refused for tavrin.
  EXPECT_TRUE(exportLine("0000 DALY Vitamins", kPelmarkProgram, kStamp));
  EXPECT_FALSE(exportLine("0000 DALY Vitamins", kTavrinProgram, kStamp));
  TempDir dir;
  writeFile("things", fileOf({"xx1225 YEAR Set aside", "0000 DALY Vitamins", "Free text", "0101 YEAR New Year"}));
  // Four lines in, one exported, and one left out for each of the three reasons. The wording is
  // checked too: "1 reminder" in the singular and "3 lines" in the plural.
  EXPECT_EQ(exportTo(kTavrinProgram, "-").err,
            "tavrin: exported 1 reminder; left out 3 lines: 1 set aside (xx), 1 daily (tavrin keeps no daily "
            "reminders), 1 due on no date (no date rule fits)\n");
}

TEST_F(Exchange, ImportingTheSameFileTwiceAddsNothingTheSecondTime) {
  TempDir dir;
  writeFile("tolva", fileOf({"0101 YEAR Happy New Year!!!"}));
  writeFile("in.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:a\r\nDTSTART;VALUE=DATE:20240301\r\n"
                      "SUMMARY:Lunch\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:b\r\nDTSTART;VALUE=DATE:20000101\r\n"
                      "RRULE:FREQ=YEARLY\r\nSUMMARY:Happy New Year!!!\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  const Outcome first = importFrom(kPelmarkProgram, "in.ics");
  EXPECT_EQ(first.status, exit_status::kSucceeded);
  // The yearly event starts in 2000, but a YEAR line holds no year, so it becomes the line already
  // in the file and is not added again. Lunch goes after the lines that were there.
  EXPECT_EQ(readFile("tolva"), fileOf({"0101 YEAR Happy New Year!!!", "0301 2024 Lunch"}));
  EXPECT_NE(first.out.find("1 line added, 1 line was already in the file\n"), std::string::npos) << first.out;
  const Outcome second = importFrom(kPelmarkProgram, "in.ics");
  EXPECT_EQ(second.status, exit_status::kSucceeded);
  EXPECT_EQ(readFile("tolva"), fileOf({"0101 YEAR Happy New Year!!!", "0301 2024 Lunch"}));
  EXPECT_NE(second.out.find("0 lines added, 2 lines were already in the file\n"), std::string::npos) << second.out;
}

TEST_F(Exchange, EventsLeftOutGiveStatusOneAndTheRestStillComesIn) {
  TempDir dir;
  // The folder has no reminder file, so the import must create it. The second event lies in 1700,
  // before the first year a reminder can have, and the bare line feeds must bring a note, not a
  // refusal.
  const Outcome in = importFrom(kTavrinProgram, "-",
                                "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:a\nDTSTART;VALUE=DATE:20240301\n"
                                "SUMMARY:Lunch\nEND:VEVENT\nBEGIN:VEVENT\nUID:old\nDTSTART;VALUE=DATE:17000301\n"
                                "SUMMARY:Too early\nEND:VEVENT\nEND:VCALENDAR\n");
  // kFailed goes with an import that did its work but left events out; an import that could not
  // start gives kNotRun, as the next test shows.
  EXPECT_EQ(in.status, exit_status::kFailed);
  EXPECT_EQ(readFile("things"), fileOf({"0301 2024 Lunch"}));
  EXPECT_EQ(in.out, "tavrin: imported standard input into things\n"
                    "2 events: 1 imported exactly, 0 expanded into one-time reminders, 1 not imported\n"
                    "not imported: UID old \"Too early\": its date lies outside the years 1753-2078\n"
                    "note: lines ended by LF alone (CR LF expected) were read\n"
                    "1 line added\n");
}

TEST_F(Exchange, WhatCannotBeReadWritesNothing) {
  TempDir dir;
  writeFile("tolva", fileOf({"0101 YEAR Happy New Year!!!"}));
  writeFile("notes.txt", "Dentist on Friday\n");
  const Outcome notCalendar = importFrom(kPelmarkProgram, "notes.txt");
  EXPECT_EQ(notCalendar.status, exit_status::kNotRun);
  EXPECT_EQ(notCalendar.err,
            "pelmark: notes.txt is not an iCalendar file (it does not begin with BEGIN:VCALENDAR); nothing was "
            "imported\n");
  const Outcome missing = importFrom(kPelmarkProgram, "missing.ics");
  EXPECT_EQ(missing.status, exit_status::kNotRun);
  EXPECT_EQ(missing.err, "pelmark: missing.ics: No such file or directory\n");
  EXPECT_EQ(importFrom(kPelmarkProgram, ".").status, exit_status::kNotRun);  // a folder
  // Checked after three refused imports in a row: none of them may have touched the reminders.
  EXPECT_EQ(readFile("tolva"), fileOf({"0101 YEAR Happy New Year!!!"}));

  // A fresh folder, now without a reminder file: a refused import must not leave a new, empty one
  // behind.
  TempDir empty;
  EXPECT_EQ(importFrom(kTavrinProgram, "-", "hello\n").status, exit_status::kNotRun);
  EXPECT_FALSE(std::filesystem::exists("things"));
}

TEST_F(Exchange, AnExportReplacesItsFileWholeOrNotAtAll) {
  TempDir dir;
  const Outcome noFile = exportTo(kTavrinProgram, "out.ics");
  EXPECT_EQ(noFile.status, exit_status::kNotRun);
  EXPECT_EQ(noFile.err, "tavrin: File not found: things\n");
  // The reminder file is missing, so the export must fail before it creates its target.
  EXPECT_FALSE(std::filesystem::exists("out.ics"));

  writeFile("things", fileOf({"0101 YEAR New Year"}));
  writeFile("out.ics", "old calendar");
  ASSERT_EQ(exportTo(kTavrinProgram, "out.ics").status, exit_status::kSucceeded);
  EXPECT_TRUE(readFile("out.ics").starts_with("BEGIN:VCALENDAR\r\n"));
  std::filesystem::create_directory("folder");
  EXPECT_EQ(exportTo(kTavrinProgram, "folder").status, exit_status::kNotRun);
  // The link points to a calendar that exists and could be replaced by its own name, so the
  // refusal is due to the link itself.
  std::filesystem::create_symlink("out.ics", "link.ics");
  EXPECT_EQ(exportTo(kTavrinProgram, "link.ics").status, exit_status::kNotRun);
  // Spelt with "./" so that comparing the two names as text would not notice that they are the
  // same file.
  const Outcome overItself = exportTo(kTavrinProgram, "./things");
  EXPECT_EQ(overItself.status, exit_status::kNotRun);
  EXPECT_EQ(overItself.err, "tavrin: ./things is the reminder file or its backup; the calendar goes to another file\n");
  EXPECT_EQ(readFile("things"), fileOf({"0101 YEAR New Year"}));
  // The four entries are things, out.ics, folder and link.ics. A fifth would be something left by
  // one of the refused or finished exports.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 4)
      << "no temporary file left behind";
}

TEST_F(Exchange, TheBuiltProgramsExportAndImport) {
  TempDir dir;
  writeFile("tolva", fileOf({"0315 1991 Dentist, at 3", "0002 WEEK Choir"}));
  const testing::PipedRun exported = testing::runBuiltProgram("pelmark", {"--export-ics", "cal.ics"});
  EXPECT_EQ(exported.status, exit_status::kSucceeded) << exported.errors;
  EXPECT_EQ(exported.errors, "pelmark: exported 2 reminders\n");
  writeFile("things", "");
  // One program's calendar goes into the other through standard input. Neither line is a daily
  // one, so tavrin can keep both.
  const testing::PipedRun imported = testing::runBuiltProgram("tavrin", {"--import-ics", "-"}, readFile("cal.ics"));
  EXPECT_EQ(imported.status, exit_status::kSucceeded) << imported.errors;
  EXPECT_EQ(readFile("things"), fileOf({"0315 1991 Dentist, at 3", "0002 WEEK Choir"}));
}

// A build without libical still builds and runs the programs; only the two options refuse.
TEST(ExchangeWithoutLibical, BothOptionsSayWhatToInstall) {
  // Written with TEST because the Exchange fixture skips in exactly the build this test is for.
  if (icalendarSupported()) GTEST_SKIP() << "built with libical";
  TempDir dir;
  writeFile("tolva", fileOf({"0101 YEAR New Year"}));
  // Both commands run while the list is built, before the first check, and both must give the same
  // message. The import refuses even though its input begins like a calendar.
  for (const Outcome& outcome : {exportTo(kPelmarkProgram, "-"), importFrom(kPelmarkProgram, "-", "BEGIN:VCALENDAR\n")}) {
    EXPECT_EQ(outcome.status, exit_status::kNotRun);
    EXPECT_EQ(outcome.err, "pelmark: built without iCalendar support: install libical-dev and rebuild\n");
  }
  EXPECT_EQ(readFile("tolva"), fileOf({"0101 YEAR New Year"}));
}

}  // namespace
}  // namespace pel::ical
