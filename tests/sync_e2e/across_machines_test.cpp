#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/support/temp_dir.h"
#include "tests/sync_e2e/sync_machine.h"

// Through a real server and two machines: a line reaches the other machine as its very bytes,
// an identical second line is a reminder of its own there too, and a purge of the past on one
// machine reaches the other without being taken for most of the calendar lost.
namespace pel {
namespace {

namespace fs = std::filesystem;
using testing::eventFiles;
using testing::Machine;
using testing::sorted;

class AcrossMachines : public testing::TwoMachinesTest {};

TEST_F(AcrossMachines, ALineArrivesAsItsVeryBytes) {
  const Machine& a = *a_;
  const Machine& b = *b_;
  const std::vector<std::string> lines = {
      "0420 2027 Dentist", "0420 2027 Dentist ",    "0420 2027 Den\ttist",  "0420 2027 Caf\x82",
      "0420 2027 Caf\xe9", "0420 2027 Caf\xc3\xa9", "0420 2027 Two\rparts", "0002 WEEK  Two blanks"};
  for (const std::string& line : lines) a.add(line);
  a.sync();
  b.sync();
  EXPECT_EQ(sorted(b.lines()), sorted(lines));
  // With A's state lost, its lines find their events on the server again: no copies anywhere.
  fs::remove(a.events() / ".tolva.sync");
  a.sync();
  b.sync();
  EXPECT_EQ(sorted(a.lines()), sorted(lines));
  EXPECT_EQ(sorted(b.lines()), sorted(lines));
  EXPECT_EQ(eventFiles(b.events()), lines.size());
}

TEST_F(AcrossMachines, AnIdenticalSecondLineIsAnEventOfItsOwn) {
  const Machine& a = *a_;
  const Machine& b = *b_;
  a.add("0315 2027 Dentist");
  a.sync();
  b.sync();
  ASSERT_EQ(b.count("0315 2027 Dentist"), 1);
  // B, which got the line from the server, adds the same reminder again.
  b.add("0315 2027 Dentist");
  b.sync();
  a.sync();
  b.sync();
  EXPECT_EQ(a.count("0315 2027 Dentist"), 2);
  EXPECT_EQ(b.count("0315 2027 Dentist"), 2);
  EXPECT_EQ(eventFiles(a.events()), 2u);
  EXPECT_EQ(eventFiles(b.events()), 2u);
}

// The same line added on both machines while apart is one reminder (the first copy on each):
// a phone that retitles it on the server before B first syncs changes it on both machines, and
// B's sync ends, instead of meeting the folder sync's conflict at every run.
TEST_F(AcrossMachines, TheSameLineAddedApartAndRetitledOnAPhoneSettlesEverywhere) {
  const Machine& a = *a_;
  const Machine& b = *b_;
  a.add("0315 2027 Dentist");
  b.add("0315 2027 Dentist");
  a.sync();
  Machine phone(dir_.path() / "phone", server_->url());
  phone.discover();
  phone.syncFolderOnly();
  bool retitled = false;
  for (const auto& entry : fs::directory_iterator(phone.events())) {
    if (entry.path().extension() != ".ics") continue;
    std::string text = testing::readFile(entry.path());
    const std::size_t at = text.find("SUMMARY:Dentist");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, std::string("SUMMARY:Dentist").size(), "SUMMARY:Dentist at 9");
    testing::writeFile(entry.path(), text);
    retitled = true;
  }
  ASSERT_TRUE(retitled);
  phone.syncFolderOnly();
  for (int round = 0; round < 2; ++round) {
    const testing::ToolRun outcome = b.trySync();
    EXPECT_EQ(outcome.status, exit_status::kSucceeded) << outcome.output;
    a.sync();
  }
  const std::vector<std::string> meant = {"0315 2027 Dentist at 9"};
  EXPECT_EQ(a.lines(), meant);
  EXPECT_EQ(b.lines(), meant);
  EXPECT_EQ(eventFiles(b.events()), 1u);
}

TEST_F(AcrossMachines, APurgeOfThePastOnOneMachineReachesTheOther) {
  const Machine& a = *a_;
  const Machine& b = *b_;
  // The tests' day is 15 March 2026: the first twelve days of March are past.
  std::vector<std::string> coming = {"0401 2026 Coming", "0402 2026 Coming too"};
  for (int day = 1; day <= 12; ++day) {
    a.add("03" + std::string(day < 10 ? "0" : "") + std::to_string(day) + " 2026 Past " +
          std::to_string(day));
  }
  for (const std::string& line : coming) a.add(line);
  a.sync();
  b.sync();
  ASSERT_EQ(b.lines().size(), 14u);
  // The purge on A leaves the coming days.
  testing::writeFile(a.home() / "tolva", "0401 2026 Coming\r\n0402 2026 Coming too\r\n");
  a.sync();
  b.sync();
  EXPECT_EQ(sorted(b.lines()), sorted(coming));
  EXPECT_EQ(eventFiles(b.events()), 2u);
}

}  // namespace
}  // namespace pel
