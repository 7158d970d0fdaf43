#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "core/errors/exit_status.h"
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
// Kill points: some anywhere in the run, some with the rewrite's new content complete beside
// the file, and some a moment after the program goes on from there (through the close and the
// rename).
constexpr int kAnywhereKills = 3;
constexpr int kPausedKills = 2;
constexpr int kResumedKills = 3;
constexpr auto kPatience = std::chrono::seconds(60);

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
  return run;
}

// The same purge, stopped once the rewrite's temporary file holds all the new content (see
// testing::pauseAtTemporaryCloseLibrary): the moment that lasts microseconds lasts until the test
// lets it go on.
testing::PipedProgram pausedPurgeRun() {
  testing::PipedProgram run = purgeRun();
  run.preload = {testing::pauseAtTemporaryCloseLibrary()};
  run.environment = {"PEL_PAUSE_AT_TEMPORARY_OF=tolva"};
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

// The program of a background run: the one child of its shell, once the shell has started it.
pid_t programOf(const testing::BackgroundProgram& run) {
  std::vector<pid_t> program;
  testing::pollUntil([&] { return (program = testing::childrenOf(run.shellId())).size() == 1; }, kPatience);
  return program.size() == 1 ? program.front() : -1;
}

// A paused purge, started and waited for until it has stopped at its close; its program.
pid_t pausedAtTheClose(const testing::BackgroundProgram& run) {
  const pid_t program = programOf(run);
  if (program <= 0 || !testing::waitUntilStopped(program, kPatience)) return -1;
  return program;
}

TEST(KillDuringRewrite, TheFileIsAlwaysTheOldOrTheNewContentWholly) {
  TempDir dir;
  const BigFile file = makeBigFile();

  // One run to its end: how long it takes, to spread the kills over.
  writeFile("tolva", file.before);
  const Clock::time_point started = Clock::now();
  const testing::PipedRun finished = testing::runPipedProgram(purgeRun());
  const auto total = Clock::now() - started;
  ASSERT_EQ(finished.status, exit_status::kSucceeded) << finished.errors;
  // Compared as a truth value: a diff of two large texts would swamp the report.
  ASSERT_TRUE(readFile("tolva") == file.after) << "the purge did not rewrite the file";

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("random seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const auto someTimeWithin = [&random](Clock::duration window) {
    return std::chrono::duration_cast<std::chrono::microseconds>(window) *
           std::uniform_real_distribution<double>(0.0, 1.0)(random);
  };
  int keptOld = 0;
  int gotNew = 0;
  const auto check = [&](const std::string& when) {
    const std::string left = readFile("tolva");
    const bool isOld = left == file.before;
    const bool isNew = left == file.after;
    EXPECT_TRUE(isOld || isNew) << "killed " << when << ": " << left.size() << " bytes left";
    keptOld += isOld ? 1 : 0;
    gotNew += isNew ? 1 : 0;
    return isOld;
  };

  for (int kill = 0; kill < kAnywhereKills; ++kill) {
    writeFile("tolva", file.before);
    removeTemporaryFiles();
    testing::BackgroundProgram victim(purgeRun());
    std::this_thread::sleep_for(someTimeWithin(total));
    victim.kill();
    victim.wait();
    check("anywhere");
  }
  for (int kill = 0; kill < kPausedKills + kResumedKills; ++kill) {
    writeFile("tolva", file.before);
    removeTemporaryFiles();
    testing::BackgroundProgram victim(pausedPurgeRun());
    const pid_t program = pausedAtTheClose(victim);
    ASSERT_GT(program, 0) << "the purge never reached its close";
    ASSERT_TRUE(temporaryFileExists()) << "no temporary file while the new content is complete";
    const bool paused = kill < kPausedKills;
    if (!paused) {
      ::kill(program, SIGCONT);
      // A moment after it goes on: the close and the rename take about a tenth of the run.
      std::this_thread::sleep_for(someTimeWithin(total / 10));
    }
    victim.kill();
    victim.wait();
    // Killed before its close, the program never renamed anything: the old file stands.
    const bool isOld = check(paused ? "at the close" : "after the close");
    if (paused) {
      EXPECT_TRUE(isOld) << "the file changed before the new content was complete";
    }
  }
  std::cout << "kills survived: " << keptOld + gotNew << " (old content " << keptOld << ", new content "
            << gotNew << ")\n";
}

// A signal that ends the program while the rewrite's temporary file exists takes that file
// with it, and the reminder file keeps its old content.
TEST(KillDuringRewrite, AnEndingSignalRemovesTheTemporaryFile) {
  const BigFile file = makeBigFile();
  for (const int signalNumber : {SIGTERM, SIGHUP, SIGUSR1, SIGALRM}) {
    SCOPED_TRACE(signalNumber);
    TempDir dir;
    writeFile("tolva", file.before);
    testing::BackgroundProgram victim(pausedPurgeRun());
    const pid_t program = pausedAtTheClose(victim);
    ASSERT_GT(program, 0) << "the purge never reached its close";
    EXPECT_TRUE(temporaryFileExists());
    // To the program alone, held until it goes on: its shell then reports how it ended.
    ::kill(program, signalNumber);
    ::kill(program, SIGCONT);
    const testing::PipedRun ended = victim.wait();
    EXPECT_EQ(ended.status, exit_status::signalled(signalNumber)) << "the program did not end by the signal";
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      EXPECT_FALSE(isTemporary(entry.path())) << entry.path() << " is left";
    }
    EXPECT_TRUE(readFile("tolva") == file.before) << "the file changed";
  }
}

}  // namespace
}  // namespace pel
