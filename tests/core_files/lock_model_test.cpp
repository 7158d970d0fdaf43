// The writers' lock through every name of one file, as a seeded random history of locks,
// releases and chosen appends through hard links and symbolic links in two folders, checked
// after every step: at most one lock is held at a time whatever the names, every chosen line
// is in the file once, and nothing is named after a link. A failing history is shrunk to the
// shortest that still fails, printed with its seed; such histories are kept as cases below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors/runtime_error.h"
#include "core/files/text_file.h"
#include "tests/support/environment_numbers.h"
#include "tests/support/shrink_history.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_lines.h"

namespace pel::testing {
namespace {

namespace fs = std::filesystem;

// Every name of the one file "tolva": two hard links (one in another folder) and symbolic
// links, one of them to another link.
const std::vector<std::string> kNames = {"tolva", "hard", "sub/hard", "soft", "sub/soft", "sub/deep"};

void makeNames() {
  writeFile("tolva", "");
  fs::create_directory("sub");
  fs::create_hard_link("tolva", "hard");
  fs::create_hard_link("tolva", "sub/hard");
  fs::create_symlink("tolva", "soft");
  fs::create_symlink("../tolva", "sub/soft");
  fs::create_symlink("../soft", "sub/deep");
}

struct Step {
  enum Kind { lock, release, append } kind;
  int name = 0;  // into kNames; for a release, which of the held locks (modulo their number)
  int line = 0;  // for an append, which line
};

std::string shown(const Step& step) {
  switch (step.kind) {
    case Step::lock:
      return "lock " + kNames[static_cast<std::size_t>(step.name)];
    case Step::release:
      return "release #" + std::to_string(step.name);
    case Step::append:
      return "append line " + std::to_string(step.line) + " through " +
             kNames[static_cast<std::size_t>(step.name)];
  }
  return "?";
}

std::string shown(const std::vector<Step>& history) {
  std::string text;
  for (const Step& step : history) text += "  " + shown(step) + "\n";
  return text;
}

// Plays `history` in a fresh folder; the first broken invariant, or nothing.
std::optional<std::string> play(const std::vector<Step>& history) {
  const TempDir dir;
  makeNames();
  std::vector<std::unique_ptr<FileLock>> held;
  std::vector<std::string> expected;  // the file's lines, as the model has them
  for (std::size_t at = 0; at < history.size(); ++at) {
    const Step& step = history[at];
    const std::string& name = kNames[static_cast<std::size_t>(step.name) % kNames.size()];
    const std::string where = "step " + std::to_string(at + 1) + " (" + shown(step) + "): ";
    try {
      if (step.kind == Step::lock) {
        auto lock = std::make_unique<FileLock>(name, std::chrono::milliseconds(0));
        if (lock->held() && !held.empty()) return where + "taken while another name's lock is held";
        if (!lock->held() && held.empty()) return where + "not taken though no lock is held";
        if (lock->held()) held.push_back(std::move(lock));
      } else if (step.kind == Step::release) {
        if (!held.empty())
          held.erase(held.begin() + static_cast<long>(static_cast<std::size_t>(step.name) % held.size()));
      } else if (held.empty()) {
        // An append while a lock is held would wait for it; only the free file is appended to.
        const std::string line = "0101 YEAR line " + std::to_string(step.line);
        appendChosenLines(name, [&line](const std::vector<std::string>& existing) {
          return std::find(existing.begin(), existing.end(), line) == existing.end()
                     ? std::vector<std::string>{line}
                     : std::vector<std::string>{};
        });
        if (std::find(expected.begin(), expected.end(), line) == expected.end()) expected.push_back(line);
      }
    } catch (const RuntimeError& error) {
      return where + "raised " + error.what();
    }
    if (linesOf(readFile("tolva")) != expected)
      return where + "the file's lines are not the chosen ones once each";
    for (const char* notMade : {".soft.lock", "sub/.soft.lock", "sub/.deep.lock"}) {
      if (fs::exists(fs::symlink_status(notMade)))
        return where + std::string(notMade) + " was made after a link";
    }
  }
  return std::nullopt;
}

std::vector<Step> randomHistory(std::mt19937& random, int length) {
  std::vector<Step> history;
  for (int i = 0; i < length; ++i) {
    const auto kind = static_cast<Step::Kind>(std::uniform_int_distribution<int>(0, 2)(random));
    history.push_back({kind,
                       std::uniform_int_distribution<int>(0, static_cast<int>(kNames.size()) - 1)(random),
                       std::uniform_int_distribution<int>(0, 9)(random)});
  }
  return history;
}

// Histories found by the random run, kept short.
TEST(LockModel, KeptHistoriesHold) {
  const std::vector<std::vector<Step>> kept = {
      {{Step::lock, 0}, {Step::lock, 1}},                      // a hard link beside the file
      {{Step::lock, 2}, {Step::lock, 3}},                      // one in another folder, a symbolic link
      {{Step::lock, 5}, {Step::lock, 4}},                      // a link to a link, another link
      {{Step::lock, 1}, {Step::release, 0}, {Step::lock, 2}},  // released, then taken again
      {{Step::append, 1, 3}, {Step::append, 2, 3}},            // one line chosen through two names
  };
  for (const std::vector<Step>& history : kept) {
    const auto failure = play(history);
    EXPECT_FALSE(failure) << *failure << "\nin\n" << shown(history);
  }
}

// PEL_LOCK_MODEL_SEED replays one seed; PEL_LOCK_MODEL_HISTORIES runs more of them.
TEST(LockModel, RandomHistoriesThroughEveryNameHold) {
  const int firstSeed = static_cast<int>(fromEnvironment("PEL_LOCK_MODEL_SEED", 20270103, 1));
  const int histories = static_cast<int>(fromEnvironment("PEL_LOCK_MODEL_HISTORIES", 30, 1));
  expectRandomHistoriesHold("lock model", firstSeed, histories, 24, randomHistory, play,
                            [](const std::vector<Step>& history) { return shown(history); });
}

}  // namespace
}  // namespace pel::testing
