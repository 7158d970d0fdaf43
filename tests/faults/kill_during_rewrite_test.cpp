#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_terminal.h"

namespace pel {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;
using Clock = std::chrono::steady_clock;

constexpr int kLines = 200000;
// Kill points: some anywhere in the run, most while the rewrite's temporary file exists.
constexpr int kAnywhereKills = 2;
constexpr int kRewriteKills = 6;

// 200,000 yearly and monthly lines that are not due on the day shown (so no listing pauses)
// and that the purge does not offer without Y, with every 1000th line marked for deletion,
// so that the rewrite's result differs from the file.
struct BigFile {
  std::string before;
  std::string after;
};

BigFile makeBigFile() {
  BigFile file;
  for (int i = 0; i < kLines; ++i) {
    const std::string line = (i % 1000 == 7 ? "zz" : "") + std::string(i % 2 ? "1225 YEAR" : "0020 MONT") +
                             " reminder number " + std::to_string(i) + "\r\n";
    file.before += line;
    if (i % 1000 != 7) file.after += line;
  }
  return file;
}

testing::PipedProgram purgeRun() {
  testing::PipedProgram run;
  run.program = testing::programPath("pelmark");
  run.keys = "P\r\r";  // no periodic purge, no edit: straight to the rewrite
  run.today = "2026-03-15 12:00:00";
  return run;
}

// A rewrite's temporary file; the writers' lock file beside it is none.
bool isTemporary(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  return name.starts_with(".tolva.") && name != ".tolva.lock";
}

bool temporaryFileExists() {
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (isTemporary(entry.path())) return true;
  }
  return false;
}

void removeTemporaryFiles() {
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (isTemporary(entry.path())) std::filesystem::remove(entry.path());
  }
}

TEST(KillDuringRewrite, TheFileIsAlwaysTheOldOrTheNewContentWholly) {
  TempDir dir;
  const BigFile file = makeBigFile();

  // One run to its end: how long the whole run and the rewrite take.
  writeFile("tolva", file.before);
  const Clock::time_point started = Clock::now();
  testing::BackgroundProgram whole(purgeRun());
  Clock::time_point rewriteSeen = started;
  bool sawTemporary = false;
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    while (!done) {
      if (temporaryFileExists()) {
        rewriteSeen = Clock::now();
        sawTemporary = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const testing::PipedRun finished = whole.wait();
  done = true;
  watcher.join();
  const auto total = Clock::now() - started;
  ASSERT_EQ(finished.status, 0) << finished.errors;
  // Compared as a truth value: a diff of two large texts would swamp the report.
  ASSERT_TRUE(readFile("tolva") == file.after) << "the purge did not rewrite the file";
  const auto rewriteWindow = sawTemporary ? Clock::now() - rewriteSeen : total / 4;

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("random seed " + std::to_string(seed));
  std::mt19937 random(seed);
  int keptOld = 0;
  int gotNew = 0;
  for (int kill = 0; kill < kAnywhereKills + kRewriteKills; ++kill) {
    writeFile("tolva", file.before);
    removeTemporaryFiles();
    const bool duringRewrite = kill >= kAnywhereKills;
    const auto window = duringRewrite ? rewriteWindow : total;
    const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(window) *
                       std::uniform_real_distribution<double>(0.0, 1.0)(random);
    testing::BackgroundProgram victim(purgeRun());
    const Clock::time_point start = Clock::now();
    if (duringRewrite) {
      testing::pollUntil([] { return temporaryFileExists(); }, std::chrono::seconds(60));
    }
    std::this_thread::sleep_until(Clock::now() + delay);
    victim.kill();
    victim.wait();
    const std::string left = readFile("tolva");
    const bool isOld = left == file.before;
    const bool isNew = left == file.after;
    EXPECT_TRUE(isOld || isNew)
        << "kill " << kill << " after "
        << std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count() << " us left "
        << left.size() << " bytes";
    keptOld += isOld ? 1 : 0;
    gotNew += isNew ? 1 : 0;
  }
  std::cout << "kills survived: " << keptOld + gotNew << " (old content " << keptOld << ", new content "
            << gotNew << ")\n";
}

// A signal that ends the program during the rewrite takes the temporary file with it; the
// file is the old content or the new one, wholly.
TEST(KillDuringRewrite, AnEndingSignalRemovesTheTemporaryFile) {
  const BigFile file = makeBigFile();
  for (const int signalNumber : {SIGTERM, SIGHUP, SIGUSR1, SIGALRM}) {
    SCOPED_TRACE(signalNumber);
    TempDir dir;
    writeFile("tolva", file.before);
    testing::BackgroundProgram victim(purgeRun());
    const bool seen = testing::pollUntil([] { return temporaryFileExists(); }, std::chrono::seconds(60));
    // To the program alone: its shell then reports how it ended.
    const std::vector<pid_t> program = testing::childrenOf(victim.shellId());
    ASSERT_EQ(program.size(), 1u);
    ::kill(program.front(), signalNumber);
    const testing::PipedRun ended = victim.wait();
    EXPECT_TRUE(seen);
    EXPECT_EQ(ended.status, 128 + signalNumber) << "the program did not end by the signal";
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      EXPECT_FALSE(isTemporary(entry.path())) << entry.path() << " is left";
    }
    const std::string left = readFile("tolva");
    EXPECT_TRUE(left == file.before || left == file.after) << left.size() << " bytes left";
  }
}

}  // namespace
}  // namespace pel
