#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files/text_file.h"
#include "core/ical/ical_exchange.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_terminal.h"
#include "tests/sync_e2e/calendar_server.h"
#include "tests/sync_e2e/sync_machine.h"

// Two machines share their reminders through a real CalDAV server (Radicale on the loopback
// interface) with vdirsyncer between each machine's folder and the server, exactly as the
// README's recipe sets them up, each sync being the installed three-step script.
namespace pel {
namespace {

namespace fs = std::filesystem;
using testing::Machine;
using testing::sorted;

class TwoMachines : public testing::TwoMachinesTest {};

TEST_F(TwoMachines, AddedPurgedAndApartAllReachBothOnceEach) {
  const Machine& a = *a_;
  const Machine& b = *b_;
  const std::string setAside = "xx0101 YEAR Party, set aside";
  a.add("0420 2026 Dentist at 3");
  a.add(setAside);

  // Added on A, synced on A and then on B: on B.
  a.add("0301 2026 Old meeting");
  a.sync();
  b.sync();
  EXPECT_EQ(sorted(b.lines()), sorted({"0420 2026 Dentist at 3", "0301 2026 Old meeting"}));
  EXPECT_EQ(a.count(setAside), 1);  // never exported, never touched

  // Purged on B, synced on B and then on A: gone from A.
  b.runPelmark("P\r\rY\r");  // the purge pass offers the one line of a date before 15 March
  ASSERT_EQ(b.count("0301 2026 Old meeting"), 0);
  b.sync();
  a.sync();
  EXPECT_EQ(a.lines(), (std::vector<std::string>{"0420 2026 Dentist at 3", setAside}));

  // Different lines on both while apart: after two syncs each, all of them on both, once each.
  a.add("0502 YEAR Birthday, added on A");
  b.add("0003 WEEK Gym, added on B");
  b.add("0015 MONT Rent, added on B");
  for (int round = 0; round < 2; ++round) {
    a.sync();
    b.sync();
  }
  const std::vector<std::string> shared = {"0420 2026 Dentist at 3", "0502 YEAR Birthday, added on A",
                                           "0003 WEEK Gym, added on B", "0015 MONT Rent, added on B"};
  EXPECT_EQ(sorted(b.lines()), sorted(shared));
  std::vector<std::string> onA = shared;
  onA.push_back(setAside);
  EXPECT_EQ(sorted(a.lines()), sorted(onA));

  // The same line added on both: once on each.
  a.add("1225 YEAR Christmas");
  b.add("1225 YEAR Christmas");
  for (int round = 0; round < 2; ++round) {
    a.sync();
    b.sync();
  }
  EXPECT_EQ(a.count("1225 YEAR Christmas"), 1);
  EXPECT_EQ(b.count("1225 YEAR Christmas"), 1);
  EXPECT_EQ(a.lines().size(), onA.size() + 1);
  EXPECT_EQ(b.lines().size(), shared.size() + 1);
}

// A's pelmark waits in its purge walk at "0305 2026 Past errand", its file loaded, while A
// syncs; then the walk deletes that line and the purge rewrites the file, or tells that it set
// its result aside.
void purgeWhileSyncing(const Machine& a, bool setAside) {
  testing::TerminalProgram program;
  program.program = testing::programPath("pelmark");
  testing::TmuxTerminal terminal(a.home(), program);
  terminal.waitForText("Today, Quit, Newdate");
  terminal.press("P");
  terminal.waitForText("To purge Periodic reminders");
  terminal.typeLine("");
  terminal.waitForText("To edit any line in the file");
  terminal.typeLine("");
  terminal.waitForText("0305 2026 Past errand");
  a.sync();
  terminal.typeLine("Y");
  if (setAside) {
    terminal.waitForText("The result of this purge is in tolva.new.");
    terminal.press("Enter");
  }
  terminal.waitForText("Today, Quit, Newdate");
}

// The past errand the purge walk stops at and a later line it keeps, added on A and synced to
// both machines.
void shareTheWalksLines(const Machine& a, const Machine& b) {
  a.add("0305 2026 Past errand");
  a.add("0420 2026 Dentist at 3");
  a.sync();
  b.sync();
}

TEST_F(TwoMachines, ASyncDuringAPurgeWalkLosesNothing) {
  const Machine& a = *a_;
  const Machine& b = *b_;
  shareTheWalksLines(a, b);
  b.add("0610 2026 Added on B during the walk");
  b.sync();

  purgeWhileSyncing(a, false);
  // The sync appended B's line; the purge kept it and dropped the line its walk deleted.
  EXPECT_EQ(a.lines(), (std::vector<std::string>{"0420 2026 Dentist at 3", "0610 2026 Added on B during the walk"}));
  EXPECT_FALSE(fs::exists(a.home() / "tolva.new"));
  a.sync();
  b.sync();
  EXPECT_EQ(sorted(b.lines()), sorted(a.lines()));
}

TEST_F(TwoMachines, ASyncThatRemovesDuringAPurgeWalkLeavesTheWalkAside) {
  const Machine& a = *a_;
  const Machine& b = *b_;
  shareTheWalksLines(a, b);
  ASSERT_EQ(b.count("0420 2026 Dentist at 3"), 1);
  testing::writeFile(b.home() / "tolva", "0305 2026 Past errand\r\n");  // deleted in a text editor
  b.sync();

  purgeWhileSyncing(a, true);
  // The sync's removal rewrote the file under the walk, so the purge set its result aside:
  // both versions are there, and each reminder is in one of them.
  EXPECT_EQ(a.lines(), (std::vector<std::string>{"0305 2026 Past errand"}));
  EXPECT_EQ(readAllLines((a.home() / "tolva.new").string()), (std::vector<std::string>{"0420 2026 Dentist at 3"}));
}

}  // namespace
}  // namespace pel
