// The guards of the writes: while any is in force, an ending signal removes the temporary files
// first and a file size limit fails the write instead of ending the program; once the last is
// gone, the signals are as the program left them, in whatever order the guards went.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "core/files/temporary_files.h"

namespace pel::testing {
namespace {

struct Guards {
  std::unique_ptr<files::TemporaryFileGuard> removal;
  std::unique_ptr<files::FileSizeSignalIgnored> sizeLimit;
};

sighandler_t handlerOf(int signalNumber) {
  struct sigaction current {};
  ::sigaction(signalNumber, nullptr, &current);
  return current.sa_handler;
}

// Guard `index` comes ('+') or goes ('-'), in the order a history gives.
struct Move {
  char kind;
  int index;
};

TEST(SignalGuards, AreInForceWhileAnyIsAndGoWithTheLastInAnyOrder) {
  const std::vector<std::pair<const char*, std::vector<Move>>> histories = {
      {"one", {{'+', 0}, {'-', 0}}},
      {"nested", {{'+', 0}, {'+', 1}, {'-', 1}, {'-', 0}}},
      {"the first goes first", {{'+', 0}, {'+', 1}, {'-', 0}, {'-', 1}}},
      {"three, overlapping", {{'+', 0}, {'+', 1}, {'-', 0}, {'+', 2}, {'-', 1}, {'-', 2}}},
      {"again after the last went", {{'+', 0}, {'-', 0}, {'+', 1}, {'-', 1}}},
  };
  for (const auto& [what, moves] : histories) {
    SCOPED_TRACE(what);
    ASSERT_EQ(handlerOf(SIGTERM), SIG_DFL);
    ASSERT_EQ(handlerOf(SIGXFSZ), SIG_DFL);
    std::vector<Guards> guards(3);
    int inForce = 0;
    for (const Move& move : moves) {
      Guards& guard = guards[static_cast<std::size_t>(move.index)];
      if (move.kind == '+') {
        guard.removal = std::make_unique<files::TemporaryFileGuard>();
        guard.sizeLimit = std::make_unique<files::FileSizeSignalIgnored>();
        ++inForce;
      } else {
        guard.removal.reset();
        guard.sizeLimit.reset();
        --inForce;
      }
      const std::string step = std::string(1, move.kind) + std::to_string(move.index);
      EXPECT_EQ(handlerOf(SIGTERM) != SIG_DFL, inForce > 0) << "after " << step;
      EXPECT_EQ(handlerOf(SIGXFSZ) == SIG_IGN, inForce > 0) << "after " << step;
    }
  }
}

// What the program chose itself stays, in force and after.
TEST(SignalGuards, LeaveTheProgramsOwnChoice) {
  const sighandler_t termination = ::signal(SIGTERM, SIG_IGN);
  const sighandler_t size = ::signal(SIGXFSZ, SIG_IGN);
  {
    const files::TemporaryFileGuard removal;
    const files::FileSizeSignalIgnored sizeLimit;
    EXPECT_EQ(handlerOf(SIGTERM), SIG_IGN);
  }
  EXPECT_EQ(handlerOf(SIGTERM), SIG_IGN);
  EXPECT_EQ(handlerOf(SIGXFSZ), SIG_IGN);
  ::signal(SIGTERM, termination);
  ::signal(SIGXFSZ, size);
}

}  // namespace
}  // namespace pel::testing
