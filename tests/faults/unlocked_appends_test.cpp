// Lines that another program appends without taking the writers' lock (`printf ... >> tolva`,
// an editor's plain append) while a purge replaces the file are never lost: what reached the
// old file after the purge's last look is read from it and kept in the new one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/support/environment_numbers.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_lines.h"
#include "tests/support/tmux_terminal.h"

namespace pel {
namespace {

using testing::fromEnvironment;
using testing::linesOf;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

constexpr auto kPatience = std::chrono::seconds(60);

// A purge that offers nothing (15 March: no line below is dated) and drops the lines marked
// `zz`, stopped once its new file is complete beside the old one and not yet renamed.
testing::PipedProgram pausedPurge() {
  testing::PipedProgram run;
  run.program = testing::programPath("pelmark");
  run.keys = "P\r\r";
  run.preload = {testing::pauseAtTemporaryCloseLibrary()};
  run.environment = {"PEL_PAUSE_AT_TEMPORARY_OF=tolva"};
  return run;
}

// As a shell's `>>` appends: by name, without the lock, one write.
void appendUnlocked(const std::string& line) {
  const int fd = ::open("tolva", O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string record = line + "\r\n";
  ASSERT_EQ(::write(fd, record.data(), record.size()), static_cast<ssize_t>(record.size()));
  ::close(fd);
}

// A purge started in the background and held at its rename.
class HeldPurge {
 public:
  HeldPurge() : run_(std::make_unique<testing::BackgroundProgram>(pausedPurge())) {
    std::vector<pid_t> children;
    testing::pollUntil([&] { return (children = testing::childrenOf(run_->shellId())).size() == 1; },
                       kPatience);
    if (children.size() == 1 && testing::waitUntilStopped(children.front(), kPatience))
      program_ = children.front();
  }
  bool held() const { return program_ > 0; }
  // Lets it go on and waits for its end; its exit status.
  int finish() {
    ::kill(program_, SIGCONT);
    return run_->wait().status;
  }

 private:
  std::unique_ptr<testing::BackgroundProgram> run_;
  pid_t program_ = -1;
};

TEST(UnlockedAppends, LinesAppendedWhileAPurgeReplacesTheFileAreKept) {
  TempDir dir;
  writeFile("tolva", "1225 YEAR Christmas\r\nzz0704 YEAR Marked for removal\r\n0015 MONT Rent\r\n");
  HeldPurge purge;
  ASSERT_TRUE(purge.held());
  for (const char* line : {"0101 YEAR Appended one", "0202 YEAR Appended two", "0303 YEAR Appended three"}) {
    appendUnlocked(line);
  }
  ASSERT_EQ(purge.finish(), 0);
  EXPECT_EQ(readFile("tolva"),
            "1225 YEAR Christmas\r\n0015 MONT Rent\r\n0101 YEAR Appended one\r\n0202 YEAR Appended two\r\n"
            "0303 YEAR Appended three\r\n");
  EXPECT_FALSE(std::filesystem::exists("tolva.new"));
}

// A history of unlocked appends and purges, some held at their rename while lines come in:
// 'a' appends a line, 'z' appends a line marked for removal, 'h' starts a held purge, 'r' lets
// it go on, 'p' runs a whole purge. A step that does not fit (a second held purge, 'r' without
// one) is skipped, so that any part of a history is a history too.
using History = std::string;

// Every line appended (or there at the start) is in the file exactly once, unless it was marked
// for removal, when it is there at most once; nothing else is; no result was set aside.
std::optional<std::string> brokenInvariant(const std::map<std::string, bool>& written) {
  std::map<std::string, int> counts;
  for (const std::string& line : linesOf(readFile("tolva"))) ++counts[line];
  for (const auto& [line, marked] : written) {
    const int count = counts.contains(line) ? counts[line] : 0;
    if (count > 1 || (!marked && count == 0))
      return line + " is in the file " + std::to_string(count) + " times";
  }
  for (const auto& [line, count] : counts) {
    if (!written.contains(line)) return line + " was never written";
  }
  if (std::filesystem::exists("tolva.new")) return "a result was set aside";
  return std::nullopt;
}

// Runs a history in a fresh folder; the first broken invariant, with the step it broke at.
std::optional<std::string> failureOf(const History& history) {
  TempDir dir;
  std::map<std::string, bool> written{{"1225 YEAR Christmas", false}, {"zz0704 YEAR Old", true}};
  writeFile("tolva", "1225 YEAR Christmas\r\nzz0704 YEAR Old\r\n");
  std::unique_ptr<HeldPurge> held;
  int number = 0;
  for (std::size_t step = 0; step <= history.size(); ++step) {
    // After the last step, a held purge is let go on.
    const char op = step < history.size() ? history[step] : 'r';
    if (op == 'a' || op == 'z') {
      const std::string line =
          (op == 'z' ? "zz" : "") + std::string("0101 YEAR line ") + std::to_string(++number);
      appendUnlocked(line);
      written[line] = op == 'z';
    } else if (op == 'h' && !held) {
      held = std::make_unique<HeldPurge>();
      if (!held->held()) return "the purge was not held at step " + std::to_string(step);
    } else if (op == 'r' && held) {
      if (held->finish() != 0) return "the purge failed at step " + std::to_string(step);
      held.reset();
    } else if (op == 'p' && !held) {
      testing::PipedProgram run = pausedPurge();
      run.preload.clear();
      run.environment.clear();
      if (testing::runPipedProgram(run).status != exit_status::kSucceeded)
        return "the purge failed at step " + std::to_string(step);
    } else {
      continue;
    }
    if (const auto broken = brokenInvariant(written)) {
      return "after step " + std::to_string(step) + " (" + op + "): " + *broken;
    }
  }
  return std::nullopt;
}

// The shortest part of a failing history that still fails, one step left out at a time.
History shrunk(History history) {
  for (std::size_t step = 0; step < history.size();) {
    History shorter = history;
    shorter.erase(step, 1);
    if (failureOf(shorter)) {
      history = shorter;
    } else {
      ++step;
    }
  }
  return history;
}

// Histories that once lost lines, kept as cases.
TEST(UnlockedAppends, KeptHistoriesHold) {
  for (const History history : {"ha", "haar", "hazrp", "ahzarha"}) {
    SCOPED_TRACE(history);
    const auto failure = failureOf(history);
    EXPECT_FALSE(failure) << *failure;
  }
}

TEST(UnlockedAppends, RandomHistoriesOfAppendsAndHeldPurgesLoseNoLine) {
  const char* seedText = std::getenv("PEL_RANDOM_SEED");
  const unsigned seed = seedText != nullptr && *seedText != '\0'
                            ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10))
                            : std::random_device{}();
  std::cout << "[ unlocked appends ] seed " << seed << " (PEL_RANDOM_SEED=" << seed << " repeats it)\n";
  std::mt19937 random(seed);
  const int histories = static_cast<int>(fromEnvironment("PEL_APPEND_HISTORIES", 8));
  const int steps = static_cast<int>(fromEnvironment("PEL_APPEND_STEPS", 16));
  const std::string ops = "aazhrp";
  for (int count = 0; count < histories; ++count) {
    History history;
    for (int step = 0; step < steps; ++step) {
      history += ops[std::uniform_int_distribution<std::size_t>(0, ops.size() - 1)(random)];
    }
    if (const auto failure = failureOf(history)) {
      const History shortest = shrunk(history);
      FAIL() << "seed " << seed << ", history " << history << ": " << *failure << "\nshrunk to " << shortest
             << ": " << failureOf(shortest).value_or("(no longer fails)");
    }
  }
}

}  // namespace
}  // namespace pel
