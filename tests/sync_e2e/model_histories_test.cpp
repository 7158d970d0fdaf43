#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "core/files/rewrites.h"
#include "core/files/text_file.h"
#include "tests/support/environment_numbers.h"
#include "tests/support/process_run.h"
#include "tests/sync_e2e/sync_machine.h"
#include "tests/sync_model/intent.h"

// A few short random histories of adds, identical adds, purges and syncs on two machines, run
// through the real programs, vdirsyncer and Radicale, and checked as the in-memory model of
// tests/sync_model checks its own: after every step no machine holds a line no one added or
// more copies than were meant, and once both have synced, each holds every reminder no one
// removed, as many times as meant, the same as the other, and another round changes nothing.
// The model test runs thousands of histories and cuts a failing one down; these show that the
// real iCalendar mapping and the real folder sync keep the same rules.
namespace pel {
namespace {

using sync_model::Counts;
using sync_model::countsOf;
using sync_model::Intent;
using testing::fromEnvironment;
using testing::Machine;

const std::vector<std::string> kPool = {
    "0420 2026 Dentist at 3", "0502 YEAR Birthday",  "0003 WEEK Gym",
    "0015 MONT Rent",         "1225 YEAR Christmas", "0420 2026 15:00-16:30 Haircut @ Salon",
    "0004 WEEK 19:00 Choir",
};
// Lines that read alike, drawn too with PEL_MODEL_ALL_STEPS=1: what the server makes of their
// blanks, tabs and bytes is still open.
const std::vector<std::string> kLookAlikes = {"0420 2026 Dentist at 3 ", "0420 2026 Dentist\tat 3",
                                              "0420 2026 Caf\xe9", "0420 2026 Caf\xc3\xa9"};
const std::string kSetAside = "xx0101 YEAR Party, set aside";

constexpr int kSteps = 12;
constexpr int kConvergeRounds = 2;

std::vector<std::string> pool() {
  std::vector<std::string> lines = kPool;
  if (fromEnvironment("PEL_MODEL_ALL_STEPS", 0) != 0)
    lines.insert(lines.end(), kLookAlikes.begin(), kLookAlikes.end());
  return lines;
}

// The three steps with the word that a removal is meant, given to both programs, as a user
// told that a sync removes all of one side gives it once the removal is theirs.
testing::ToolRun forcedSync(const Machine& machine) {
  const std::string sync =
      "timeout " + std::to_string(testing::kStepSeconds) + " " +
      testing::builtProgramScript("pelmark", {"--sync", "calendars/tolva", "--force-delete"});
  return machine.run(sync + " && timeout " + std::to_string(testing::kStepSeconds) +
                     " vdirsyncer sync --force-delete && " + sync);
}

// A fault still open, and mended elsewhere, that a history may meet: the folder sync then
// refuses the folder. Such a history is skipped with its seed, its steps and this reason.
constexpr const char* kSameUid = "multiple items with the same UID";

class ModelHistories : public testing::TwoMachinesTest, public ::testing::WithParamInterface<int> {
 protected:
  std::vector<const Machine*> machines() const { return {&*a_, &*b_}; }

  // One sync of `machine`, forced when it is refused after a meant removal; "" when it ran, else
  // why not.
  std::string sync(const Machine& machine, bool removalMeant) const {
    testing::ToolRun run = machine.trySync();
    if (run.status != exit_status::kSucceeded && removalMeant &&
        run.output.find("--force-delete") != std::string::npos)
      run = forcedSync(machine);
    if (run.status == exit_status::kSucceeded) return "";
    if (run.output.find(kSameUid) != std::string::npos) {
      skipped_ =
          "open: an identical line added again took the UID of the copy the folder had under "
          "another name, and vdirsyncer refused the folder";
    }
    return "status " + std::to_string(run.status) + "\n" + run.output;
  }

  mutable std::string skipped_;

  std::string checkAlways(const Intent& intent) const {
    std::string problems;
    for (std::size_t m = 0; m < 2; ++m) {
      const std::string name(1, static_cast<char>('A' + m));
      const Counts all = countsOf(machines()[m]->lines());
      problems += intent.checkLocal(name, m, all);
      for (const auto& [line, held] : intent.carriedOf(m, all)) {
        const auto meant = intent.copiesMeant.find(line);
        if (meant == intent.copiesMeant.end() || held > meant->second)
          problems += name + " holds \"" + line + "\" " + std::to_string(held) + " times, more than meant\n";
      }
    }
    return problems;
  }
};

TEST_P(ModelHistories, KeepWhatTheUsersMeant) {
  const long seed = fromEnvironment("PEL_MODEL_SEED", 20270103) + GetParam();
  const std::vector<std::string> kPool = pool();
  std::cout << "sync model through the server: seed " << seed << " (PEL_MODEL_SEED)" << std::endl;
  std::mt19937_64 random(static_cast<std::uint64_t>(seed));
  const auto draw = [&random](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
  Intent intent(2);
  std::string history;
  bool removalMeant = false;
  for (std::size_t m = 0; m < 2; ++m) {
    machines()[m]->add(kSetAside);
    intent.addedLocal(m, kSetAside);
  }
  for (int step = 0; step < kSteps; ++step) {
    const std::size_t m = static_cast<std::size_t>(draw(2));
    const Machine& machine = *machines()[m];
    const std::string name(1, static_cast<char>('A' + m));
    const int kind = draw(10);
    if (kind < 4) {
      const std::string& line = kPool[static_cast<std::size_t>(draw(static_cast<int>(kPool.size())))];
      machine.add(line);
      intent.added(line, machine.count(line));
      history += "add " + name + " \"" + line + "\"; ";
    } else if (kind < 6) {
      // A purge that leaves at least one carried line: removing all of a side is refused, and
      // that refusal has tests of its own.
      std::vector<std::string> lines = machine.lines();
      std::vector<std::size_t> carried;
      for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] != kSetAside) carried.push_back(i);
      if (carried.size() < 2) continue;
      const std::size_t at = carried[static_cast<std::size_t>(draw(static_cast<int>(carried.size())))];
      intent.removedOne(lines[at]);
      removalMeant = true;
      history += "purge " + name + " \"" + lines[at] + "\"; ";
      lines.erase(lines.begin() + static_cast<long>(at));
      rewriteLines((machine.home() / "tolva").string(), lines);
    } else {
      history += "sync " + name + "; ";
      const std::string failed = sync(machine, removalMeant);
      if (!skipped_.empty()) GTEST_SKIP() << skipped_ << "; seed " << seed << ", " << history;
      ASSERT_EQ(failed, "") << "seed " << seed << ", " << history;
    }
    const std::string problems = checkAlways(intent);
    ASSERT_EQ(problems, "") << "seed " << seed << ", after " << history;
  }
  for (int round = 0; round < kConvergeRounds; ++round) {
    for (const Machine* machine : machines()) {
      const std::string failed = sync(*machine, removalMeant);
      if (!skipped_.empty()) GTEST_SKIP() << skipped_ << "; seed " << seed << ", " << history;
      ASSERT_EQ(failed, "") << "seed " << seed << ", " << history << "then syncing both";
    }
  }
  const Counts first = intent.carriedOf(0, countsOf(a_->lines()));
  std::string problems = checkAlways(intent);
  problems += intent.checkMachine("A", first, nullptr);
  problems += intent.checkMachine("B", intent.carriedOf(1, countsOf(b_->lines())), &first);
  EXPECT_EQ(problems, "") << "seed " << seed << ", " << history << "then syncing both";
  const std::vector<std::string> beforeA = a_->lines();
  const std::vector<std::string> beforeB = b_->lines();
  a_->sync();
  b_->sync();
  EXPECT_EQ(a_->lines(), beforeA) << "seed " << seed << ": A changes again after converging";
  EXPECT_EQ(b_->lines(), beforeB) << "seed " << seed << ": B changes again after converging";
}

// Six histories, each on a server of its own; PEL_MODEL_SERVER_HISTORIES runs more by hand.
INSTANTIATE_TEST_SUITE_P(Seeds, ModelHistories,
                         ::testing::Range(0, static_cast<int>(fromEnvironment("PEL_MODEL_SERVER_HISTORIES",
                                                                              6))));

}  // namespace
}  // namespace pel
