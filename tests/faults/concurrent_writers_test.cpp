#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/support/built_program.h"
#include "tests/support/environment_numbers.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_lines.h"
#include "tests/support/tmux_terminal.h"

namespace pel {
namespace {

using Clock = std::chrono::steady_clock;
using testing::fromEnvironment;
using testing::holds;
using testing::linesOf;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// 1 January (a Thursday): no month and day lie before it, so a purge offers nothing and goes
// straight to its rewrite, which must keep every line another instance added meanwhile.
constexpr const char* kNewYear = "2026-01-01 12:00:00";
// Whatever the machine's load, the run stops adding after this long (PEL_STRESS_SECONDS by
// hand), and what was added is accounted.
constexpr int kDeadlineSeconds = 40;

struct ProgramShape {
  std::string program;
  std::string file;
  std::string purgeKeys;  // a purge or edit pass that keeps every line
};

testing::PipedProgram runOf(const std::string& program, std::string keys) {
  testing::PipedProgram run;
  run.program = testing::programPath(program);
  run.keys = std::move(keys);
  run.today = kNewYear;
  run.patience = std::chrono::milliseconds(30000);
  return run;
}

struct Accounting {
  int added = 0;     // adds that ran
  int inFile = 0;    // found in the reminder file
  int setAside = 0;  // found only in a set-aside result
  int told = 0;      // not found, and the adder was told it was not added
  std::vector<std::string> lost;
};

// Several instances of one program in one folder: purgers (or editors) rewriting the file in a
// loop while adders add one line each run. Every added line must end up in the file or in a
// set-aside result, or its adder must have been told that it was not added.
TEST(ConcurrentWriters, EveryAddedLineIsKeptOrItsAdderTold) {
  const int rounds = static_cast<int>(fromEnvironment("PEL_STRESS_ROUNDS", 100, 1));
  const int purgers = static_cast<int>(fromEnvironment("PEL_STRESS_PURGERS", 3, 1));
  const int adders = static_cast<int>(fromEnvironment("PEL_STRESS_ADDERS", 2, 1));
  const std::vector<ProgramShape> shapes = {
      {"pelmark", "tolva", "P\r\r"},
      // The edit pass asks once for every line; the Enters left over go to the menu, which
      // ignores them.
      {"tavrin", "things", "PE\r" + std::string(static_cast<std::size_t>(rounds * adders + 20), '\r')},
  };
  for (const ProgramShape& shape : shapes) {
    SCOPED_TRACE(shape.program);
    TempDir dir;
    const std::string seed = "0101 YEAR New Year";
    writeFile(shape.file, seed + "\r\n");
    const Clock::time_point deadline =
        Clock::now() +
        std::chrono::seconds(static_cast<int>(fromEnvironment("PEL_STRESS_SECONDS", kDeadlineSeconds, 1)));

    std::atomic<int> addersLeft{adders};
    std::mutex guard;
    std::vector<std::string> addedTexts;
    std::set<std::string> toldTexts;
    std::map<std::string, std::string> shownBy;  // what each add showed, for a lost line's report
    std::vector<std::thread> instances;
    int purgeRuns = 0;
    for (int p = 0; p < purgers; ++p) {
      instances.emplace_back([&] {
        int runs = 0;
        while (addersLeft.load() > 0) {
          testing::runPipedProgram(runOf(shape.program, shape.purgeKeys));
          ++runs;
        }
        const std::lock_guard<std::mutex> lock(guard);
        purgeRuns += runs;
      });
    }
    for (int a = 0; a < adders; ++a) {
      instances.emplace_back([&, a] {
        for (int r = 0; r < rounds && Clock::now() < deadline; ++r) {
          const std::string text = "added-" + std::to_string(a) + "-" + std::to_string(r);
          // A weekly reminder for Monday: never listed on a Thursday (nor by tavrin on the two
          // days after), so no listing pauses for a key as the file grows.
          testing::PipedRun run = testing::runPipedProgram(runOf(shape.program, "AW\rMON\r" + text + "\r\r"));
          // The clock library preloaded into the program refuses to start it when a process of
          // the same id left its shared memory behind; the program never ran, so it runs again.
          for (int retry = 0;
               retry < 5 && run.status != exit_status::kSucceeded && holds(run.errors, "libfaketime:");
               ++retry) {
            run = testing::runPipedProgram(runOf(shape.program, "AW\rMON\r" + text + "\r\r"));
          }
          // The notice may wrap across screen rows: read it without its blanks and row ends.
          std::string shown = run.output + run.errors;
          std::erase_if(shown, [](char c) { return c == ' ' || c == '\n'; });
          const bool told = holds(shown, "notadded:") && holds(shown, text);
          const std::lock_guard<std::mutex> lock(guard);
          addedTexts.push_back(text);
          if (told) toldTexts.insert(text);
          shownBy[text] = "status " + std::to_string(run.status) + (run.hung ? " (hung)" : "") + "\n" + run.output + run.errors;
        }
        --addersLeft;
      });
    }
    for (std::thread& instance : instances) instance.join();

    // Every line of the file is whole: the seed or one of the adds.
    std::set<std::string> inFile;
    for (const std::string& line : linesOf(readFile(shape.file))) {
      const bool whole = line == seed || (line.starts_with("0001 WEEK added-") &&
                                          line.find_first_not_of("0123456789-", 16) == std::string::npos);
      EXPECT_TRUE(whole) << "a broken line: " << testing::quoted(line);
      inFile.insert(line.substr(line.find(' ', 5) + 1));
    }
    std::set<std::string> aside;
    int setAsides = 0;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      if (!entry.path().filename().string().starts_with(shape.file + ".new")) continue;
      ++setAsides;
      for (const std::string& line : linesOf(readFile(entry.path()))) aside.insert(line.substr(line.find(' ', 5) + 1));
    }
    Accounting account;
    for (const std::string& text : addedTexts) {
      ++account.added;
      if (inFile.contains(text)) {
        ++account.inFile;
      } else if (aside.contains(text)) {
        ++account.setAside;
      } else if (toldTexts.contains(text)) {
        ++account.told;
      } else {
        account.lost.push_back(text);
        ADD_FAILURE() << text << " is lost; its adder showed:\n" << shownBy[text];
      }
    }
    std::cout << "[ concurrent ] " << shape.program << ": " << purgers << " purging and " << adders
              << " adding instances, " << purgeRuns << " purges, " << account.added << " lines added: "
              << account.inFile << " in the file, " << account.setAside << " only in " << setAsides
              << " set-asides, " << account.told << " told not added, " << account.lost.size() << " lost\n";
    EXPECT_EQ(account.lost, std::vector<std::string>{});
    EXPECT_GT(account.added, 0);
  }
}

}  // namespace
}  // namespace pel
