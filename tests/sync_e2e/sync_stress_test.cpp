#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "core/files/text_file.h"
#include "core/ical/ical_exchange.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

// Syncs running while other instances of pelmark add and purge in the same folder: every line
// added is kept, every event the server removed goes, every event it added comes in.
namespace pel {
namespace {

namespace fs = std::filesystem;
using testing::quoted;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Rounds of each loop; PEL_STRESS_ROUNDS runs it larger by hand.
int rounds() {
  const char* asked = std::getenv("PEL_STRESS_ROUNDS");
  return asked ? std::max(1, std::atoi(asked)) : 40;
}

std::string eventText(const std::string& uid, const std::string& summary) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
         "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20270101\r\nSUMMARY:" + summary +
         "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// `rounds` runs of pelmark with `keys`, one after the other, each bounded in time, on the
// tests' fixed day: every one-time line here falls on 1 January 2027, after it, so a purge
// offers nothing and only rewrites the file, and no line added on 25 December is due then.
std::future<testing::ToolRun> loopOfPelmark(int rounds, const std::string& keysWithN) {
  const std::string script =
      "i=0; while [ $i -lt " + std::to_string(rounds) + " ]; do i=$((i+1)); printf " + quoted(keysWithN) +
      " $i | timeout 60 " + testing::builtProgramScript("pelmark") +
      " > /dev/null 2> errors.$$ || { echo \"round $i: status $?\"; cat errors.$$; }; done; rm -f errors.$$";
  return std::async(std::launch::async, [script] { return testing::runTool({"/bin/sh", "-c", script}); });
}

// One sync of "tolva" with "calendar", on the same fixed day as the other runs.
testing::ToolRun syncOnFixedDay() {
  std::vector<std::string> words = {"timeout", "60"};
  for (const std::string& word : testing::builtProgramCommand("pelmark", {"--sync", "calendar"}))
    words.push_back(word);
  return testing::runTool(words);
}

TEST(SyncUnderLoad, LosesNothingWhileOthersAddAndPurge) {
  if (!ical::icalendarSupported()) GTEST_SKIP() << "built without libical (install libical-dev): no --sync to test";
  TempDir dir;
  const int kRounds = rounds();
  std::vector<std::string> start;
  for (int i = 0; i < kRounds; ++i) start.push_back("0101 2027 kept-" + std::to_string(i));
  std::string content;
  for (const std::string& line : start) content += line + "\r\n";
  writeFile("tolva", content);
  ASSERT_EQ(syncOnFixedDay().status, exit_status::kSucceeded);
  std::vector<std::string> synced;
  for (const auto& entry : fs::directory_iterator("calendar")) {
    if (entry.path().extension() == ".ics") synced.push_back(entry.path().string());
  }
  std::sort(synced.begin(), synced.end());
  ASSERT_EQ(synced.size(), start.size());

  auto adder = loopOfPelmark(kRounds, "AY\\rdec\\r25\\radded-%s\\r\\r");
  auto purger = loopOfPelmark(kRounds, "P\\r\\r");
  // Meanwhile the server (this loop) removes every other synced event and adds new ones, and
  // the folder is synced after each round.
  std::set<std::string> removedLines;
  int busyRounds = 0;
  for (int round = 0; round < kRounds; ++round) {
    if (round % 2 == 0) {
      const std::string text = readFile(synced[round]);
      fs::remove(synced[round]);
      removedLines.insert(text.substr(text.find("SUMMARY:") + 8, text.find("\r\n", text.find("SUMMARY:")) -
                                                                       text.find("SUMMARY:") - 8));
    }
    writeFile("calendar/server-" + std::to_string(round) + ".ics",
              eventText("server-" + std::to_string(round), "from-server-" + std::to_string(round)));
    const testing::ToolRun sync = syncOnFixedDay();
    EXPECT_TRUE(sync.status == exit_status::kSucceeded || sync.status == exit_status::kNotRun)
        << sync.output;  // 2: the file stayed busy
    busyRounds += sync.status == exit_status::kNotRun;
  }
  const testing::ToolRun adds = adder.get();
  const testing::ToolRun purges = purger.get();
  EXPECT_EQ(adds.output, "");
  EXPECT_EQ(purges.output, "");
  // One more sync, with nobody else writing, finishes whatever a busy round left.
  ASSERT_EQ(syncOnFixedDay().status, exit_status::kSucceeded);

  const std::vector<std::string> lines = readAllLines("tolva");
  const auto has = [&lines](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
  for (int i = 1; i <= kRounds; ++i) EXPECT_EQ(has("1225 YEAR added-" + std::to_string(i)), 1) << i;
  for (int i = 0; i < kRounds; ++i) EXPECT_EQ(has("0101 2027 from-server-" + std::to_string(i)), 1) << i;
  ASSERT_EQ(removedLines.size(), (start.size() + 1) / 2);
  for (const std::string& line : start) {
    const bool removed = removedLines.count(line.substr(10)) > 0;
    EXPECT_EQ(has(line), removed ? 0 : 1) << line;
  }
  EXPECT_EQ(lines.size(), std::size_t{2} * kRounds + start.size() / 2);  // added, from the server, kept
  std::size_t asides = 0;
  for (const auto& entry : fs::directory_iterator(".")) asides += entry.path().filename().string().starts_with("tolva.new");
  std::cout << kRounds << " rounds: " << lines.size() << " lines accounted for, " << busyRounds
            << " syncs that found the file busy, " << asides << " purges set aside\n";
}

}  // namespace
}  // namespace pel
