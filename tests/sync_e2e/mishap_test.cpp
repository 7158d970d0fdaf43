#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/support/temp_dir.h"
#include "tests/sync_e2e/sync_machine.h"

// What goes wrong on one machine stays there: a reminder file made anew, emptied or mixed up
// with another, a folder whose events were wiped, a state that was lost. Its sync is refused
// (or, for a lost state, finds every event again), and the server and the other machine keep
// every reminder, once.
namespace pel {
namespace {

namespace fs = std::filesystem;
using testing::eventFiles;
using testing::Machine;
using testing::sorted;

const std::vector<std::string> kShared = {"0420 2026 Dentist at 3", "0502 YEAR Birthday", "0003 WEEK Gym",
                                          "0015 MONT Rent"};

struct Mishap {
  const char* name;
  std::function<void(const Machine&)> happen;
  const char* reason;  // of the refusal
};

// gtest names a failing case by its parameter: its name, not a dump of its bytes.
void PrintTo(const Mishap& c, std::ostream* out) { *out << c.name; }

class OnOneMachine : public testing::TwoMachinesTest, public ::testing::WithParamInterface<Mishap> {};

TEST_P(OnOneMachine, IsRefusedThereAndReachesNoOtherMachine) {
  const Machine& a = *a_;
  const Machine& b = *b_;
  for (const std::string& line : kShared) a.add(line);
  a.sync();
  b.sync();
  ASSERT_EQ(sorted(b.lines()), sorted(kShared));

  GetParam().happen(a);
  const testing::ToolRun refused = a.trySync();
  EXPECT_EQ(refused.status, exit_status::kNotRun) << refused.output;
  EXPECT_NE(refused.output.find(GetParam().reason), std::string::npos) << refused.output;
  // The exact commands that would carry it out, with the folder's whole path.
  const std::string folder = fs::absolute(a.events()).lexically_normal().string();
  EXPECT_NE(refused.output.find("run pelmark --sync " + folder +
                                " --force-delete (or pelmark-sync --force-delete " + folder + ")"),
            std::string::npos)
      << refused.output;

  b.sync();
  EXPECT_EQ(sorted(b.lines()), sorted(kShared));
  EXPECT_EQ(eventFiles(b.events()), kShared.size());
}

void rewriteEvents(const Machine& machine, const std::function<std::string(const std::string&)>& change) {
  for (const auto& entry : fs::directory_iterator(machine.events())) {
    if (entry.path().extension() == ".ics")
      testing::writeFile(entry.path(), change(testing::readFile(entry.path())));
  }
}

void writeReminders(const Machine& machine, const std::string& content) {
  testing::writeFile(machine.home() / "tolva", content);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OnOneMachine,
    ::testing::Values(
        Mishap{"FileEmptied", [](const Machine& a) { writeReminders(a, ""); }, "tolva is empty"},
        // A start of the program that found no file made one with a line of its own.
        Mishap{"FileMadeAnew", [](const Machine& a) { writeReminders(a, "1225 YEAR Christmas\r\n"); },
               "holds none of the 4 reminders"},
        Mishap{"FileFromAnotherFolder",
               [](const Machine& a) {
                 writeReminders(a, "0101 2027 Other\r\n0202 2027 Lines\r\n0303 2027 Here\r\n");
               },
               "not the one that was synced"},
        Mishap{"FolderWiped",
               [](const Machine& a) {
                 for (const auto& entry : fs::directory_iterator(a.events())) {
                   if (entry.path().extension() == ".ics") fs::remove(entry.path());
                 }
               },
               "calendars/tolva no longer holds any of the 4 events"},
        // The files are there, but say nothing.
        Mishap{"EveryEventFileAnEmptyCalendar",
               [](const Machine& a) {
                 rewriteEvents(a, [](const std::string&) {
                   return std::string(
                       "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Wiped//EN\r\nEND:VCALENDAR\r\n");
                 });
               },
               "calendars/tolva no longer holds any of the 4 events"},
        Mishap{"EveryEventTurnedIntoATask",
               [](const Machine& a) {
                 rewriteEvents(a, [](std::string text) {
                   for (std::size_t at; (at = text.find("VEVENT")) != std::string::npos;)
                     text.replace(at, 6, "VTODO");
                   return text;
                 });
               },
               "calendars/tolva no longer holds any of the 4 events"}),
    [](const ::testing::TestParamInfo<Mishap>& info) { return std::string(info.param.name); });

class SharedServer : public testing::TwoMachinesTest {};

std::string phoneEvent(const std::string& uid, const std::string& date, const std::string& summary) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
         "\r\nDTSTAMP:20260301T000000Z\r\nDTSTART;VALUE=DATE:" + date + "\r\nSUMMARY:" + summary +
         "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

TEST_F(SharedServer, ALostStateFindsEveryEventAgainAndSendsNoCopy) {
  const Machine& a = *a_;
  const Machine& phone = *b_;  // vdirsyncer alone, as a phone's calendar
  testing::writeFile(phone.events() / "p1.ics", phoneEvent("9A1F-phone-1", "20260420", "Dentist at 3"));
  testing::writeFile(phone.events() / "p2.ics", phoneEvent("9A1F-phone-2", "20260502", "Birthday party"));
  phone.syncFolderOnly();
  a.sync();
  ASSERT_EQ(sorted(a.lines()), sorted({"0420 2026 Dentist at 3", "0502 2026 Birthday party"}));

  // The folder made anew without its state (the events come back from the server).
  fs::remove(a.events() / ".tolva.sync");
  a.sync();
  phone.syncFolderOnly();
  EXPECT_EQ(eventFiles(phone.events()), 2u);
  EXPECT_EQ(sorted(a.lines()), sorted({"0420 2026 Dentist at 3", "0502 2026 Birthday party"}));

  // The events own their lines on A again: deleted on the phone, they leave A too.
  fs::remove(phone.events() / "p1.ics");
  phone.syncFolderOnly();
  a.sync();
  EXPECT_EQ(a.lines(), (std::vector<std::string>{"0502 2026 Birthday party"}));
}

TEST_F(SharedServer, IdenticalRemindersStayAsManyOnBothMachines) {
  const Machine& a = *a_;
  const Machine& b = *b_;
  a.add("0315 2027 Dentist");
  a.add("0315 2027 Dentist");
  a.add("0401 2027 Rent");
  a.sync();
  b.sync();
  EXPECT_EQ(b.count("0315 2027 Dentist"), 2);
  // One of them deleted on B: one stays on both, and the server agrees.
  testing::writeFile(b.home() / "tolva", "0315 2027 Dentist\r\n0401 2027 Rent\r\n");
  b.sync();
  a.sync();
  b.sync();
  EXPECT_EQ(a.count("0315 2027 Dentist"), 1);
  EXPECT_EQ(b.count("0315 2027 Dentist"), 1);
  EXPECT_EQ(eventFiles(a.events()), 2u);
  EXPECT_EQ(eventFiles(b.events()), 2u);
}

}  // namespace
}  // namespace pel
