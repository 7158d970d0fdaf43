// Timed reminders through the sync: an event that an earlier version wrote all day for a timed
// line is written anew in its own file, under its UID, at the next sync, and the server then
// shows it at its time with one event per line; a timed line reaches a machine in another time
// zone as its very bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "core/ical/ical_exchange.h"
#include "core/sync/exact_line.h"
#include "core/sync/sync_plan.h"
#include "programs/program_descriptions.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"
#include "tests/sync_e2e/sync_machine.h"

namespace pel {
namespace {

namespace fs = std::filesystem;
using testing::holds;
using testing::readFile;
using testing::writeFile;

// TZ for the length of a scope (the programs run from here inherit it), and as it was after.
class ZoneForTest {
 public:
  explicit ZoneForTest(const char* zone) {
    if (const char* const now = std::getenv("TZ")) saved_ = now;
    ::setenv("TZ", zone, 1);
  }
  ~ZoneForTest() {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
  }
  ZoneForTest(const ZoneForTest&) = delete;
  ZoneForTest& operator=(const ZoneForTest&) = delete;

 private:
  std::optional<std::string> saved_;
};

// The event file an earlier version of the sync wrote for `line`: all day on `date` (with
// `rule`, for a periodic line), its whole text as the title, its bytes carried.
struct OldEvent {
  std::string name;
  std::string text;
};

OldEvent oldAllDayEvent(const std::string& line, const std::string& date, const std::string& rule,
                        std::size_t copy = 1) {
  const std::string uid = ical::uidOfLine(line, kPelmarkProgram, copy);
  std::string text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//pelmark//reminder exchange "
      "1.0//EN\r\nCALSCALE:GREGORIAN\r\n"
      "BEGIN:VEVENT\r\nUID:" +
      uid + "\r\nDTSTAMP:20260301T090000Z\r\nDTSTART;VALUE=DATE:" + date + "\r\n" +
      (rule.empty() ? "" : rule + "\r\n") + "SUMMARY:" + line.substr(10) +
      "\r\nTRANSP:TRANSPARENT\r\nX-PELMARK-PROGRAM:pelmark\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  return {sync::detail::eventFileName(uid), *exact_line::withExactLine(text, line)};
}

std::map<std::string, std::string> eventFilesOf(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".ics") files[entry.path().filename().string()] = readFile(entry.path());
  }
  return files;
}

constexpr const char* kHaircut = "0320 2026 15:00-16:30 Haircut @ Salon";
constexpr const char* kChoir = "0002 WEEK 19:00 Choir";
constexpr const char* kPlain = "0320 2026 Plain";

class TimedSync : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ical::icalendarSupported())
      GTEST_SKIP() << "built without libical (install libical-dev): no --sync to test";
  }
  testing::TempDir dir;
};

TEST_F(TimedSync, AnAllDayEventOfAnEarlierVersionIsWrittenAnewInItsOwnFile) {
  const ZoneForTest inZone("Europe/Berlin");
  const std::vector<OldEvent> old = {oldAllDayEvent(kHaircut, "20260320", ""),
                                     oldAllDayEvent(kChoir, "17530102", "RRULE:FREQ=WEEKLY;BYDAY=TU"),
                                     oldAllDayEvent(kChoir, "17530102", "RRULE:FREQ=WEEKLY;BYDAY=TU", 2),
                                     oldAllDayEvent(kPlain, "20260320", "")};
  const std::string reminders =
      std::string(kHaircut) + "\r\n" + kChoir + "\r\n" + kChoir + "\r\n" + kPlain + "\r\n";
  writeFile("tolva", reminders);
  fs::create_directory("calendar");
  for (const OldEvent& event : old) writeFile("calendar/" + event.name, event.text);
  // The earlier version's last sync: the file and the folder agree.
  const testing::PipedRun first = testing::runBuiltProgram("pelmark", {"--sync", "calendar"});
  ASSERT_EQ(first.status, exit_status::kSucceeded) << first.errors;
  ASSERT_TRUE(holds(first.output, "0 events added to and 0 removed from calendar")) << first.output;

  const testing::PipedRun renewed = testing::runBuiltProgram("pelmark", {"--sync", "calendar"});
  ASSERT_EQ(renewed.status, exit_status::kSucceeded) << renewed.errors;
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(holds(renewed.output, "Changed in calendar: " + old[i].name + "  ")) << renewed.output;
  }
  EXPECT_TRUE(holds(renewed.output,
                    "0 events added to and 0 removed from calendar; 0 lines added to and 0 removed "
                    "from tolva; 1 event in step; 3 changes made in place in calendar\n"))
      << renewed.output;
  EXPECT_EQ(readFile("tolva"), reminders);
  const std::map<std::string, std::string> files = eventFilesOf("calendar");
  ASSERT_EQ(files.size(), old.size()) << "the same files, no second event for a line";
  // Each in its own file, under its UID, as the export writes the line now.
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(old[i].name);
    ASSERT_TRUE(files.count(old[i].name));
    const std::string& text = files.at(old[i].name);
    EXPECT_TRUE(
        holds(text, "UID:" + ical::uidOfLine(i == 0 ? kHaircut : kChoir, kPelmarkProgram, i == 2 ? 2 : 1)))
        << text;
    EXPECT_TRUE(holds(text, "DTSTAMP:20260301T090000Z\r\n")) << text;
    EXPECT_TRUE(holds(text, "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n")) << text;
    EXPECT_EQ(exact_line::exactLineOf(text), i == 0 ? kHaircut : kChoir);
  }
  EXPECT_TRUE(
      holds(files.at(old[0].name),
            "DTSTART;TZID=Europe/Berlin:20260320T150000\r\nDTEND;TZID=Europe/Berlin:20260320T163000\r\n"
            "SUMMARY:Haircut\r\nLOCATION:Salon\r\n"));
  EXPECT_TRUE(holds(files.at(old[1].name), "DTSTART;TZID=Europe/Berlin:17530102T190000\r\n"));
  EXPECT_EQ(files.at(old[3].name), old[3].text) << "an untimed line's event is left as it was";

  // Once written anew, they are in step.
  const testing::PipedRun again = testing::runBuiltProgram("pelmark", {"--sync", "calendar"});
  EXPECT_TRUE(holds(again.output, "; 4 events in step\n")) << again.output;
  EXPECT_EQ(eventFilesOf("calendar"), files);
  EXPECT_EQ(readFile("tolva"), reminders);
}

// Through a real server: the earlier version's all-day events are on it; one sync later they
// are at their times, one event per line, and a machine in another zone gets the very lines
// and writes none of the events again.
class TimedOnServer : public testing::TwoMachinesTest {};

TEST_F(TimedOnServer, AnEarlierAllDayEventIsAtItsTimeAfterOneSync) {
  const testing::Machine& a = *a_;
  const testing::Machine& b = *b_;
  std::vector<std::string> lines = {kHaircut, kChoir, kPlain};
  {
    const ZoneForTest inZone("Europe/Berlin");
    for (const std::string& line : lines) a.add(line);
    fs::create_directories(a.events());
    writeFile(a.events() / oldAllDayEvent(kHaircut, "20260320", "").name,
              oldAllDayEvent(kHaircut, "20260320", "").text);
    const OldEvent choir = oldAllDayEvent(kChoir, "17530102", "RRULE:FREQ=WEEKLY;BYDAY=TU");
    writeFile(a.events() / choir.name, choir.text);
    const OldEvent plain = oldAllDayEvent(kPlain, "20260320", "");
    writeFile(a.events() / plain.name, plain.text);
    // As the earlier version left it: the file, the folder and the server agree.
    const testing::ToolRun adopted =
        a.run(testing::builtProgramScript("pelmark", {"--sync", "calendars/tolva"}));
    ASSERT_EQ(adopted.status, exit_status::kSucceeded) << adopted.output;
    a.syncFolderOnly();

    a.sync();
  }
  // What the server holds, as another machine (in another zone) fetches it.
  {
    const ZoneForTest inZone("America/New_York");
    b.sync();
    std::vector<std::string> got = b.lines();
    std::sort(got.begin(), got.end());
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(got, lines);
    const std::map<std::string, std::string> files = eventFilesOf(b.events());
    EXPECT_EQ(files.size(), 3u) << "one event per line";
    std::size_t atTheirTimes = 0;
    for (const auto& [name, text] : files) {
      atTheirTimes += holds(text, "DTSTART;TZID=Europe/Berlin:20260320T150000") ||
                      holds(text, "DTSTART;TZID=Europe/Berlin:17530102T190000");
    }
    EXPECT_EQ(atTheirTimes, 2u) << files.begin()->second;
    // B wrote none of them again: nothing went back to the server.
    b.sync();
    EXPECT_EQ(eventFilesOf(b.events()), files);
  }
  const ZoneForTest inZone("Europe/Berlin");
  const std::map<std::string, std::string> before = eventFilesOf(a.events());
  a.sync();
  EXPECT_EQ(eventFilesOf(a.events()), before);
}

// Lines whose bytes no calendar text carries as they are still arrive as those bytes, on a
// machine in another zone too, where the events' hours differ.
TEST_F(TimedOnServer, ATimedLineArrivesAsItsVeryBytesInAnotherZone) {
  const testing::Machine& a = *a_;
  const testing::Machine& b = *b_;
  const std::vector<std::string> lines = {"0420 2027 15:00 Caf\x82 @ Gare",
                                          "0420 2027 15:00-16:00 Dentist",
                                          "0420 2027 09:00 ",
                                          "0420 2027 09:00",
                                          "0420 2027 23:30-00:30 Late\t",
                                          "0004 WEEK 07:00 Sal\x94n @ B\xe9ziers"};
  {
    const ZoneForTest inZone("Europe/Berlin");
    for (const std::string& line : lines) a.add(line);
    a.sync();
  }
  const ZoneForTest inZone("America/New_York");
  b.sync();
  std::vector<std::string> got = b.lines();
  std::vector<std::string> want = lines;
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
  EXPECT_EQ(eventFilesOf(b.events()).size(), lines.size());
}

}  // namespace
}  // namespace pel
