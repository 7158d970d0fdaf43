#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "core/ical/ical_exchange.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"
#include "tests/sync_e2e/calendar_server.h"
#include "tests/sync_e2e/sync_machine.h"

// A phone's events on the server, as a phone writes them, synced down to a machine, changed
// there through its reminders and synced up again: what the user did not change stays byte for
// byte as the phone wrote it, and what the user changed changes in the phone's event itself.
namespace pel {
namespace {

namespace fs = std::filesystem;
using testing::Machine;
using testing::readFile;

std::string calendarOf(const std::string& body) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone Maker//Calendar 17.2//EN\r\n" + body +
         "END:VCALENDAR\r\n";
}

const std::string kBerlin =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\nDTSTART:19700329T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// A timed event in its zone, with a place, notes and an alarm.
const std::string kHaircut = calendarOf(
    kBerlin +
    "BEGIN:VEVENT\r\nUID:8F2A6C1E-0B7D-4C1A-9E55-3D2F1A7B9C01\r\nDTSTAMP:20260301T101500Z\r\n"
    "CREATED:20260301T101500Z\r\nLAST-MODIFIED:20260301T101500Z\r\nSEQUENCE:0\r\n"
    "DTSTART;TZID=Europe/Berlin:20260512T150000\r\nDTEND;TZID=Europe/Berlin:20260512T154500\r\n"
    "SUMMARY:Haircut\r\nLOCATION:Salon Lindner\\, Hauptstr. 5\r\n"
    "DESCRIPTION:Ask for Maria.\\nBring the voucher.\r\nX-APPLE-TRAVEL-ADVISORY-BEHAVIOR:AUTOMATIC\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nTRIGGER:-PT30M\r\n"
    "UID:0C5E2B44-77A1-4B2B-8E0A-6A1B2C3D4E5F\r\nEND:VALARM\r\nEND:VEVENT\r\n");
// Every other Monday, without end.
const std::string kBins = calendarOf(
    "BEGIN:VEVENT\r\nUID:C7D1B0A2-5E3F-4A6B-9C8D-1E2F3A4B5C6D\r\nDTSTAMP:20260301T101600Z\r\n"
    "DTSTART;VALUE=DATE:20260302\r\nDTEND;VALUE=DATE:20260303\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO\r\n"
    "SUMMARY:Bins out\r\nTRANSP:TRANSPARENT\r\nEND:VEVENT\r\n");
// The first Monday of every month.
const std::string kBookClub = calendarOf(
    "BEGIN:VEVENT\r\nUID:A1B2C3D4-E5F6-4789-ABCD-EF0123456789\r\nDTSTAMP:20260301T101700Z\r\n"
    "DTSTART;VALUE=DATE:20260406\r\nDTEND;VALUE=DATE:20260407\r\nRRULE:FREQ=MONTHLY;BYDAY=1MO\r\n"
    "SUMMARY:Book club\r\nEND:VEVENT\r\n");
// Every Tuesday but one.
const std::string kChoir = calendarOf(
    "BEGIN:VEVENT\r\nUID:5F4E3D2C-1B0A-4998-8776-655443322110\r\nDTSTAMP:20260301T101800Z\r\n"
    "DTSTART;VALUE=DATE:20260303\r\nDTEND;VALUE=DATE:20260304\r\nRRULE:FREQ=WEEKLY;BYDAY=TU\r\n"
    "EXDATE;VALUE=DATE:20260407\r\nSUMMARY:Choir\r\nEND:VEVENT\r\n");

// A is the phone (vdirsyncer alone, as a phone's calendar does with the server), B the laptop.
class PhoneEvents : public testing::TwoMachinesTest {
 protected:
  void SetUp() override {
    TwoMachinesTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    phone_ = &*a_;
    laptop_ = &*b_;
  }

  // The server's events as a new machine fetches them, by UID: the bytes the server holds
  // (it writes each event in its own form, whoever sent it).
  std::map<std::string, std::string> onServer() {
    Machine observer(dir_.path() / ("observer-" + std::to_string(++observers_)), server_->url());
    observer.discover();
    observer.syncFolderOnly();
    std::map<std::string, std::string> events;
    for (const auto& entry : fs::directory_iterator(observer.events())) {
      if (entry.path().extension() != ".ics") continue;
      const std::string text = readFile(entry.path());
      const std::size_t uid = text.find("UID:", text.find("BEGIN:VEVENT"));
      events[text.substr(uid + 4, text.find_first_of("\r\n", uid) - uid - 4)] = text;
    }
    return events;
  }

  // The laptop's event file of the event with `uid`.
  std::string onLaptop(const std::string& uid) const {
    for (const auto& entry : fs::directory_iterator(laptop_->events())) {
      std::string text = entry.path().extension() == ".ics" ? readFile(entry.path()) : "";
      if (text.find("UID:" + uid) != std::string::npos) return text;
    }
    return "(gone)";
  }

  Machine* phone_ = nullptr;
  Machine* laptop_ = nullptr;
  int observers_ = 0;
};

// The content lines of `before` that `after` lacks, as "-line", then those it adds, as "+line".
std::vector<std::string> lineChanges(const std::string& before, const std::string& after) {
  const auto split = [](const std::string& text) {
    std::multiset<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      if (line.ends_with('\r')) line.pop_back();
      lines.insert(line);
      at = end + 1;
    }
    return lines;
  };
  const std::multiset<std::string> old = split(before);
  const std::multiset<std::string> now = split(after);
  std::vector<std::string> changes;
  std::vector<std::string> gone;
  std::set_difference(old.begin(), old.end(), now.begin(), now.end(), std::back_inserter(gone));
  for (const std::string& line : gone) changes.push_back("-" + line);
  std::vector<std::string> added;
  std::set_difference(now.begin(), now.end(), old.begin(), old.end(), std::back_inserter(added));
  for (const std::string& line : added) changes.push_back("+" + line);
  return changes;
}

std::vector<std::string> linesEndingWith(const std::vector<std::string>& lines, const std::string& text) {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    if (line.ends_with(text)) found.push_back(line);
  }
  return found;
}

const char* const kHaircutUid = "8F2A6C1E-0B7D-4C1A-9E55-3D2F1A7B9C01";
const char* const kBinsUid = "C7D1B0A2-5E3F-4A6B-9C8D-1E2F3A4B5C6D";
const char* const kBookClubUid = "A1B2C3D4-E5F6-4789-ABCD-EF0123456789";
const char* const kChoirUid = "5F4E3D2C-1B0A-4998-8776-655443322110";

TEST_F(PhoneEvents, StayAsThePhoneWroteThemWhateverTheLaptopChanges) {
  const std::vector<std::pair<std::string, std::string>> events = {
      {"haircut.ics", kHaircut}, {"bins.ics", kBins}, {"book.ics", kBookClub}, {"choir.ics", kChoir}};
  for (const auto& [name, text] : events) testing::writeFile(phone_->events() / name, text);
  phone_->syncFolderOnly();
  const std::map<std::string, std::string> asThePhoneSent = onServer();
  ASSERT_EQ(asThePhoneSent.size(), events.size());
  laptop_->sync();

  const std::vector<std::string> lines = laptop_->lines();
  // Its line shows its start time and its place.
  const std::vector<std::string> haircut = linesEndingWith(lines, " Haircut @ Salon Lindner, Hauptstr. 5");
  ASSERT_EQ(haircut.size(), 1u);
  EXPECT_TRUE(haircut[0].starts_with("0512 2026 ")) << haircut[0];
  const std::vector<std::string> bins = linesEndingWith(lines, " Bins out");
  ASSERT_GE(bins.size(), 20u);  // the window of an endless rule
  EXPECT_EQ(bins[0], "0316 2026 Bins out");
  EXPECT_FALSE(linesEndingWith(lines, " Book club").empty());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "0407 2026 Choir"), 0);

  // Nothing changed locally: a sync up leaves every event on the server byte for byte.
  laptop_->sync();
  EXPECT_EQ(onServer(), asThePhoneSent);

  // One occurrence of the bins deleted, the haircut retyped half an hour later (its time as
  // this machine's zone shows it) with a new title, the whole file written anew as an editor
  // does: only that changes, in the phone's own events.
  const int shown = std::stoi(haircut[0].substr(10, 2)) * 60 + std::stoi(haircut[0].substr(13, 2)) + 30;
  ASSERT_LT(shown, 24 * 60);
  const std::string later = haircut[0].substr(0, 10) + (shown / 60 < 10 ? "0" : "") +
                            std::to_string(shown / 60) + ":" + (shown % 60 < 10 ? "0" : "") +
                            std::to_string(shown % 60) + " Haircut and beard @ Salon Lindner, Hauptstr. 5";
  std::string content;
  for (const std::string& line : laptop_->lines()) {
    if (line != "0330 2026 Bins out") content += (line == haircut[0] ? later : line) + "\r\n";
  }
  testing::writeFile(laptop_->home() / "tolva", content);
  const std::string binsBefore = onLaptop(kBinsUid);
  const std::string haircutBefore = onLaptop(kHaircutUid);
  laptop_->sync();

  // On the laptop, the event's own text with one line more, or three lines retyped.
  EXPECT_EQ(lineChanges(binsBefore, onLaptop(kBinsUid)),
            (std::vector<std::string>{"+EXDATE;VALUE=DATE:20260330"}));
  const std::vector<std::string> retyped = {"-DTEND;TZID=Europe/Berlin:20260512T154500",
                                            "-DTSTART;TZID=Europe/Berlin:20260512T150000",
                                            "-SUMMARY:Haircut",
                                            "+DTEND;TZID=Europe/Berlin:20260512T161500",
                                            "+DTSTART;TZID=Europe/Berlin:20260512T153000",
                                            "+SUMMARY:Haircut and beard"};
  EXPECT_EQ(lineChanges(haircutBefore, onLaptop(kHaircutUid)), retyped);
  // On the server: the same changes and nothing else, no new event, no copy.
  std::map<std::string, std::string> now = onServer();
  ASSERT_EQ(now.size(), events.size());
  EXPECT_EQ(now[kBookClubUid], asThePhoneSent.at(kBookClubUid));
  EXPECT_EQ(now[kChoirUid], asThePhoneSent.at(kChoirUid));
  EXPECT_EQ(lineChanges(asThePhoneSent.at(kBinsUid), now[kBinsUid]),
            (std::vector<std::string>{"+EXDATE;VALUE=DATE:20260330"}));
  EXPECT_EQ(lineChanges(asThePhoneSent.at(kHaircutUid), now[kHaircutUid]), retyped);

  // The laptop's file is as the user left it, and a further sync changes nothing.
  const std::vector<std::string> after = laptop_->lines();
  EXPECT_EQ(std::count(after.begin(), after.end(), later), 1);
  EXPECT_EQ(std::count(after.begin(), after.end(), "0330 2026 Bins out"), 0);
  laptop_->sync();
  EXPECT_EQ(laptop_->lines(), after);

  // Every line of the haircut deleted: the phone's event goes, and only it.
  std::string withoutHaircut;
  for (const std::string& line : laptop_->lines()) {
    if (line != later) withoutHaircut += line + "\r\n";
  }
  testing::writeFile(laptop_->home() / "tolva", withoutHaircut);
  laptop_->sync();
  const std::map<std::string, std::string> last = onServer();
  EXPECT_EQ(last.count(kHaircutUid), 0u);
  EXPECT_EQ(last.size(), events.size() - 1);
  EXPECT_EQ(last.at(kChoirUid), asThePhoneSent.at(kChoirUid));
}

TEST_F(PhoneEvents, AnEndlessRuleKeepsGivingLinesAsTheDaysGoBy) {
  testing::writeFile(phone_->events() / "bins.ics", kBins);
  phone_->syncFolderOnly();
  const std::map<std::string, std::string> before = onServer();
  laptop_->sync();
  ASSERT_EQ(laptop_->count("0301 2027 Bins out"), 1);
  EXPECT_EQ(laptop_->count("0927 2027 Bins out"), 0);  // beyond the window on 15 March 2026

  // Eighteen months later the window has moved on: the reminder goes on.
  laptop_->setToday("2027-09-15 12:00:00");
  laptop_->sync();
  EXPECT_EQ(laptop_->count("0927 2027 Bins out"), 1);
  EXPECT_EQ(laptop_->count("0911 2028 Bins out"), 1);
  EXPECT_EQ(laptop_->count("0301 2027 Bins out"), 1);  // what was there stays, once
  EXPECT_EQ(onServer(), before);
}

TEST_F(PhoneEvents, AMovedOccurrenceShowsAtItsNewDateOnAMachineThatHadTheWeeklyLineAndOnANewOne) {
  const std::string event =
      "BEGIN:VEVENT\r\nUID:0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9\r\nDTSTAMP:20260301T101900Z\r\n"
      "DTSTART;VALUE=DATE:20260303\r\nDTEND;VALUE=DATE:20260304\r\nRRULE:FREQ=WEEKLY;BYDAY=TU\r\n"
      "SUMMARY:Orchestra\r\nEND:VEVENT\r\n";
  testing::writeFile(phone_->events() / "orchestra.ics", calendarOf(event));
  phone_->syncFolderOnly();
  laptop_->sync();
  ASSERT_EQ(laptop_->count("0002 WEEK Orchestra"), 1);

  // The phone moves the rehearsal of Tuesday 24 March to Thursday 26 March.
  testing::writeFile(phone_->events() / "orchestra.ics",
                     calendarOf(event + "BEGIN:VEVENT\r\nUID:0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9\r\n"
                                        "DTSTAMP:20260310T080000Z\r\nRECURRENCE-ID;VALUE=DATE:20260324\r\n"
                                        "DTSTART;VALUE=DATE:20260326\r\nDTEND;VALUE=DATE:20260327\r\n"
                                        "SUMMARY:Orchestra\r\nEND:VEVENT\r\n"));
  phone_->syncFolderOnly();
  laptop_->sync();
  EXPECT_EQ(laptop_->count("0002 WEEK Orchestra"), 0);
  EXPECT_EQ(laptop_->count("0324 2026 Orchestra"), 0);
  EXPECT_EQ(laptop_->count("0326 2026 Orchestra"), 1);
  EXPECT_EQ(laptop_->count("0317 2026 Orchestra"), 1);
  EXPECT_EQ(laptop_->count("0331 2026 Orchestra"), 1);

  // A machine that syncs for the first time now shows the same days.
  Machine fresh(dir_.path() / "C", server_->url());
  fresh.discover();
  fresh.sync();
  std::vector<std::string> onLaptop = laptop_->lines();
  std::vector<std::string> onFresh = fresh.lines();
  std::sort(onLaptop.begin(), onLaptop.end());
  std::sort(onFresh.begin(), onFresh.end());
  EXPECT_EQ(onFresh, onLaptop);
  // And the next round changes nothing on either.
  laptop_->sync();
  fresh.sync();
  EXPECT_EQ(laptop_->lines().size(), onLaptop.size());
  EXPECT_EQ(fresh.lines().size(), onFresh.size());
}

TEST_F(PhoneEvents, AnOccurrenceRetypedOnTheLaptopKeepsThePhonesPlaceNotesAndAlarmEverywhere) {
  const char* const uid = "3C2B1A09-8F7E-4D6C-B5A4-93827160F5E4";
  testing::writeFile(
      phone_->events() / "choir.ics",
      calendarOf(kBerlin + "BEGIN:VEVENT\r\nUID:" + uid +
                 "\r\nDTSTAMP:20260301T102000Z\r\n"
                 "DTSTART;TZID=Europe/Berlin:20260303T190000\r\nDTEND;TZID=Europe/Berlin:20260303T210000\r\n"
                 "RRULE:FREQ=WEEKLY;INTERVAL=2\r\nSUMMARY:Choir\r\nLOCATION:Hall\r\n"
                 "DESCRIPTION:Bring the Brahms.\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Choir\r\n"
                 "TRIGGER:-PT1H\r\nEND:VALARM\r\nEND:VEVENT\r\n"));
  phone_->syncFolderOnly();
  laptop_->sync();
  // The occurrence of Tuesday 17 March, at its time in the laptop's zone, retyped in place.
  std::string before;
  for (const std::string& line : laptop_->lines()) {
    if (line.starts_with("0317 2026 ") && line.ends_with(" Choir @ Hall")) before = line;
  }
  ASSERT_FALSE(before.empty());
  const std::string after = before.substr(0, 16) + "Choir, dress rehearsal @ Hall";
  std::string content;
  for (const std::string& line : laptop_->lines()) content += (line == before ? after : line) + "\r\n";
  testing::writeFile(laptop_->home() / "tolva", content);
  const std::size_t lines = laptop_->lines().size();
  laptop_->sync();
  EXPECT_EQ(laptop_->count(after), 1);
  EXPECT_EQ(laptop_->count(before), 0);
  EXPECT_EQ(laptop_->lines().size(), lines);

  // On the server: still the one event, its series as the phone wrote it, the occurrence an
  // event of its own inside it with the place, the notes and the alarm.
  const std::map<std::string, std::string> server = onServer();
  ASSERT_EQ(server.size(), 1u);
  const std::string& event = server.begin()->second;
  const std::size_t moved = event.find("RECURRENCE-ID;TZID=Europe/Berlin:20260317T190000");
  ASSERT_NE(moved, std::string::npos) << event;
  const std::string occurrence = event.substr(event.rfind("BEGIN:VEVENT", moved));
  for (const char* kept :
       {"SUMMARY:Choir\\, dress rehearsal", "LOCATION:Hall", "DESCRIPTION:Bring the Brahms.", "TRIGGER:-PT1H",
        "DTSTART;TZID=Europe/Berlin:20260317T190000"}) {
    EXPECT_NE(occurrence.find(kept), std::string::npos) << kept << " in " << occurrence;
  }
  EXPECT_EQ(occurrence.find("RRULE"), std::string::npos) << occurrence;

  // A machine that syncs for the first time shows what the laptop shows.
  Machine fresh(dir_.path() / "C", server_->url());
  fresh.discover();
  fresh.sync();
  std::vector<std::string> onLaptop = laptop_->lines();
  std::vector<std::string> onFresh = fresh.lines();
  std::sort(onLaptop.begin(), onLaptop.end());
  std::sort(onFresh.begin(), onFresh.end());
  EXPECT_EQ(onFresh, onLaptop);
}

// The file without the lines `gone`, written anew as an editor does.
void withoutLines(const Machine& machine, const std::set<std::string>& gone) {
  std::string content;
  for (const std::string& line : machine.lines()) {
    if (!gone.count(line)) content += line + "\r\n";
  }
  testing::writeFile(machine.home() / "tolva", content);
}

// A phone's event changed in place on two machines before they met: an occurrence taken out
// on each. vdirsyncer sees the event changed on both sides; the script's resolution keeps
// both exceptions, so every side ends with both occurrences gone and the phone's event
// otherwise as it was, instead of a conflict at every run.
TEST_F(PhoneEvents, AnEventChangedInPlaceOnTwoMachinesKeepsBothChanges) {
  testing::writeFile(phone_->events() / "bins.ics", kBins);
  phone_->syncFolderOnly();
  const std::string asThePhoneSent = onServer().at(kBinsUid);
  Machine desktop(dir_.path() / "C", server_->url());
  desktop.discover();
  laptop_->sync();
  desktop.sync();
  ASSERT_EQ(laptop_->count("0330 2026 Bins out"), 1);
  ASSERT_EQ(desktop.lines(), laptop_->lines());

  withoutLines(*laptop_, {"0330 2026 Bins out"});
  withoutLines(desktop, {"0413 2026 Bins out"});
  laptop_->sync();
  for (int round = 0; round < 2; ++round) {
    const testing::ToolRun desktopRun = desktop.trySync();
    EXPECT_EQ(desktopRun.status, exit_status::kSucceeded) << desktopRun.output;
    const testing::ToolRun laptopRun = laptop_->trySync();
    EXPECT_EQ(laptopRun.status, exit_status::kSucceeded) << laptopRun.output;
  }

  for (const Machine* machine : {&*laptop_, &desktop}) {
    EXPECT_EQ(machine->count("0330 2026 Bins out"), 0) << machine->home();
    EXPECT_EQ(machine->count("0413 2026 Bins out"), 0) << machine->home();
    EXPECT_EQ(machine->count("0316 2026 Bins out"), 1) << machine->home();
  }
  EXPECT_EQ(desktop.lines(), laptop_->lines());
  const std::vector<std::string> changes = lineChanges(asThePhoneSent, onServer().at(kBinsUid));
  ASSERT_FALSE(changes.empty());
  for (const std::string& change : changes) EXPECT_TRUE(change.starts_with("+EXDATE;VALUE=DATE:")) << change;
  const std::string server = onServer().at(kBinsUid);
  EXPECT_TRUE(testing::holds(server, "20260330")) << server;
  EXPECT_TRUE(testing::holds(server, "20260413")) << server;
}

}  // namespace
}  // namespace pel
