#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "core/files/text_file.h"
#include "core/ical/ical_exchange.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

// Through the real iCalendar mapping, on a folder alone: a line is its exact bytes, also when
// iCalendar's text cannot say them; another calendar's event belongs to its own line alone;
// what a sync names once it does not name again.
namespace pel::testing {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> eventPaths(const fs::path& folder) {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".ics") paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

PipedRun sync() { return runBuiltProgram("pelmark", {"--sync", "calendar"}); }

std::string phoneCalendar(const std::string& event) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//"
         "EN\r\nBEGIN:VEVENT\r\nDTSTAMP:20260301T000000Z\r\n" +
         event + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

class LineIdentity : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ical::icalendarSupported())
      GTEST_SKIP() << "built without libical (install libical-dev): no --sync to test";
  }
  TempDir dir;
};

// Lines iCalendar's text reads alike: each goes out with its bytes and comes back as itself.
const std::string kAlike =
    "0420 2027 Dentist\r\n"
    "0420 2027 Dentist \r\n"     // a trailing blank
    "0420 2027 Den\ttist\r\n"    // a tab
    "0420 2027 Caf\x82\r\n"      // code page 437's e acute
    "0420 2027 Caf\xe9\r\n"      // Latin-1's e acute
    "0420 2027 Caf\xc3\xa9\r\n"  // UTF-8's e acute
    "0420 2027 Two\rparts\r\n";  // a carriage return inside the line

TEST_F(LineIdentity, LinesThatReadAlikeKeepTheirBytesAndTheirOwnEvents) {
  writeFile("tolva", kAlike);
  ASSERT_EQ(sync().status, exit_status::kSucceeded);
  ASSERT_EQ(eventPaths("calendar").size(), 7u);

  // With the state lost, every line finds its own event again; none goes out as a copy.
  fs::remove("calendar/.tolva.sync");
  const PipedRun found = sync();
  EXPECT_EQ(found.status, exit_status::kSucceeded) << found.errors;
  EXPECT_TRUE(holds(found.output,
                    "0 events added to and 0 removed from calendar; 0 lines added to and 0 removed "
                    "from tolva; 7 events in step"))
      << found.output;
  EXPECT_EQ(readFile("tolva"), kAlike);

  // A machine that has only the folder gets every line with its bytes.
  fs::create_directory("other-calendar");
  for (const fs::path& event : eventPaths("calendar"))
    fs::copy_file(event, "other-calendar" / event.filename());
  writeFile("other-tolva", "");
  PipedProgram other;
  other.program = programPath("pelmark");
  other.arguments = {"--sync", "other-calendar"};
  other.environment = {"PELMARK_FILE=other-tolva"};
  const PipedRun otherRun = runPipedProgram(other);
  ASSERT_EQ(otherRun.status, exit_status::kSucceeded) << otherRun.errors;
  std::vector<std::string> mine = readAllLines("tolva");
  std::vector<std::string> theirs = readAllLines("other-tolva");
  std::sort(mine.begin(), mine.end());
  std::sort(theirs.begin(), theirs.end());
  EXPECT_EQ(theirs, mine);
}

TEST_F(LineIdentity, AnotherCalendarsChangeOfTheTextWinsOverTheBytesTheEventStillCarries) {
  writeFile("tolva", "0420 2027 Dentist \r\n");
  ASSERT_EQ(sync().status, exit_status::kSucceeded);
  const fs::path event = eventPaths("calendar").front();
  std::string text = readFile(event);
  text.replace(text.find("SUMMARY:Dentist "), 16, "SUMMARY:Dentist at 4");
  writeFile(event, text);
  ASSERT_EQ(sync().status, exit_status::kSucceeded);
  EXPECT_EQ(readFile("tolva"), "0420 2027 Dentist at 4\r\n");
}

// A line deleted from the file and another added on the same date (or weekday): the event of
// another calendar goes with the deleted line, and the new line gets an event of its own. Only a
// line retyped where the old one stood takes the event over.
struct TakeOverCase {
  const char* name;
  std::string phoneEvent;  // its UID is "phone-1"
  std::string lineItGives;
  std::string newLine;
  bool retypedInPlace;  // where the old line stood, else appended at the end
  bool takenOver;
};

void PrintTo(const TakeOverCase& c, std::ostream* out) { *out << c.name; }

class TakeOver : public LineIdentity, public ::testing::WithParamInterface<TakeOverCase> {};

TEST_P(TakeOver, OnlyByALineRetypedWhereItStood) {
  const TakeOverCase& change = GetParam();
  fs::create_directory("calendar");
  writeFile("calendar/phone-1.ics", phoneCalendar(change.phoneEvent));
  writeFile("tolva", "");
  ASSERT_EQ(sync().status, exit_status::kSucceeded);
  ASSERT_EQ(readFile("tolva"), change.lineItGives + "\r\n");
  // A line of the file's own after it, synced too.
  appendLine("tolva", "0401 2027 Rent");
  ASSERT_EQ(sync().status, exit_status::kSucceeded);

  if (change.retypedInPlace) {
    writeFile("tolva", change.newLine + "\r\n0401 2027 Rent\r\n");
  } else {
    writeFile("tolva", "0401 2027 Rent\r\n" + change.newLine + "\r\n");
  }
  const PipedRun synced = sync();
  EXPECT_EQ(synced.status, exit_status::kSucceeded) << synced.errors;
  EXPECT_EQ(fs::exists("calendar/phone-1.ics"), change.takenOver) << synced.output;
  // Whichever event now holds the new line's text, the phone's notes and alarm are in it only
  // when it took the phone's event over.
  std::size_t holding = 0;
  for (const fs::path& event : eventPaths("calendar")) {
    const std::string text = readFile(event);
    if (!holds(text, change.newLine.substr(10))) continue;
    ++holding;
    EXPECT_EQ(holds(text, "Bring the X-rays"), change.takenOver) << text;
    EXPECT_EQ(holds(text, "BEGIN:VALARM"), change.takenOver) << text;
    EXPECT_EQ(holds(text, "UID:phone-1"), change.takenOver) << text;
  }
  EXPECT_EQ(holding, 1u) << synced.output;
  EXPECT_TRUE(
      holds(sync().output, "0 events added to and 0 removed from calendar; 0 lines added to and 0 removed"));
}

const std::string kNotesAndAlarm =
    "DESCRIPTION:Bring the X-rays\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Soon\r\nTRIGGER:-PT1H\r\n"
    "END:VALARM\r\n";
const std::string kDentistEvent =
    "UID:phone-1\r\nDTSTART;VALUE=DATE:20270315\r\nSUMMARY:Dentist\r\n" + kNotesAndAlarm;
const std::string kChoirEvent =
    "UID:phone-1\r\nDTSTART;VALUE=DATE:20260303\r\nRRULE:FREQ=WEEKLY;BYDAY=TU\r\nSUMMARY:Choir\r\n" +
    kNotesAndAlarm;

INSTANTIATE_TEST_SUITE_P(
    Cases, TakeOver,
    ::testing::Values(TakeOverCase{"UnrelatedLineOnTheSameDate", kDentistEvent, "0315 2027 Dentist",
                                   "0315 2027 Pay the bills", false, false},
                      TakeOverCase{"UnrelatedLineOnTheSameWeekday", kChoirEvent, "0002 WEEK Choir",
                                   "0002 WEEK Bins out", false, false},
                      TakeOverCase{"RetypedWhereItStood", kDentistEvent, "0315 2027 Dentist",
                                   "0315 2027 Orthodontist", true, true}),
    [](const ::testing::TestParamInfo<TakeOverCase>& info) { return std::string(info.param.name); });

// Events the file cannot take, under a phone's file names: named by the first sync alone.
struct NotTakenCase {
  const char* name;
  std::string event;
};

void PrintTo(const NotTakenCase& c, std::ostream* out) { *out << c.name; }

class NotTaken : public LineIdentity, public ::testing::WithParamInterface<NotTakenCase> {};

TEST_P(NotTaken, IsNamedOnceUntilTheEventChanges) {
  fs::create_directory("calendar");
  const std::string text = phoneCalendar(GetParam().event);
  writeFile("calendar/phone-odd.ics", text);
  writeFile("tolva", "");
  const PipedRun first = sync();
  EXPECT_EQ(first.status, exit_status::kFailed) << first.output << first.errors;
  EXPECT_TRUE(holds(first.output, "Not taken: phone-odd.ics: odd-1 ")) << first.output;
  for (int run = 0; run < 2; ++run) {
    const PipedRun again = sync();
    EXPECT_EQ(again.status, exit_status::kSucceeded) << again.output;
    EXPECT_FALSE(holds(again.output, "Not taken")) << again.output;
  }
  // Changed, it is read and judged again.
  std::string changed = text;
  changed.insert(changed.find("END:VEVENT"), "DESCRIPTION:Moved\r\n");
  writeFile("calendar/phone-odd.ics", changed);
  EXPECT_EQ(sync().status, exit_status::kFailed);
  EXPECT_EQ(readFile("tolva"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotTaken,
    ::testing::Values(
        NotTakenCase{"Cancelled",
                     "UID:odd-1\r\nDTSTART;VALUE=DATE:20270315\r\nSTATUS:CANCELLED\r\nSUMMARY:Off\r\n"},
        NotTakenCase{"WithoutAStart", "UID:odd-1\r\nSUMMARY:Someday\r\n"},
        NotTakenCase{"AfterTheLastYearALineCanHold",
                     "UID:odd-1\r\nDTSTART;VALUE=DATE:20790315\r\nSUMMARY:Far\r\n"},
        NotTakenCase{"WithARuleNoOneCanRead",
                     "UID:odd-1\r\nDTSTART;VALUE=DATE:20270315\r\nRRULE:FREQ=SOMETIMES\r\nSUMMARY:Odd\r\n"}),
    [](const ::testing::TestParamInfo<NotTakenCase>& info) { return std::string(info.param.name); });

TEST_F(LineIdentity, ALineKeptInItsEventIsToldOnce) {
  fs::create_directory("calendar");
  writeFile("calendar/gym.ics",
            phoneCalendar("UID:gym-1\r\nDTSTART;VALUE=DATE:20260302\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE\r\n"
                          "SUMMARY:Gym\r\n"));
  writeFile("tolva", "");
  ASSERT_EQ(sync().status, exit_status::kSucceeded);
  writeFile("tolva", "0001 WEEK Gym\r\n");
  EXPECT_TRUE(holds(sync().output, "Kept: gym.ics: the event still says 0003 WEEK Gym"));
  for (int run = 0; run < 2; ++run) {
    const PipedRun again = sync();
    EXPECT_EQ(again.status, exit_status::kSucceeded) << again.errors;
    EXPECT_FALSE(holds(again.output, "Kept:")) << again.output;
    EXPECT_EQ(readFile("tolva"), "0001 WEEK Gym\r\n");
  }
}

}  // namespace
}  // namespace pel::testing
