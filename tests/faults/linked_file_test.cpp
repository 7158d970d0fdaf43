// A reminder file reached through a symbolic link is the link's target in every respect: its
// backup, lock, set-aside and sync state lie beside it and are named after it, never after the
// link or beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files/text_file.h"
#include "core/ical/ical_exchange.h"
#include "tests/support/built_program.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kBook[] = "0301 2026 Past\r\n0401 2026 Coming\r\n";

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The target has another name than the link, so a file named after the wrong one shows.
class LinkedReminderFile : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory("store");
    writeFile("store/real", kBook);
    fs::create_symlink("store/real", "tolva");
  }
  TempDir dir;
};

TEST_F(LinkedReminderFile, APurgeKeepsItsBackupAndSetAsideBesideTheTarget) {
  std::vector<std::string> beside;
  {
    // Held meanwhile, so that the purge's result goes aside.
    const FileLock held("store/real");
    ASSERT_TRUE(held.held());
    const PipedRun purge = runBuiltProgram("pelmark", {}, "P\r\rY\r\r");
    EXPECT_EQ(purge.status, 0) << purge.errors;
    beside = namesIn("store");
  }
  EXPECT_EQ(namesIn("."), std::vector<std::string>({"store", "tolva"}));
  EXPECT_EQ(beside, std::vector<std::string>({".real.lock", "real", "real.bak", "real.new"}));
  EXPECT_TRUE(fs::is_symlink("tolva"));
  EXPECT_EQ(readFile("store/real"), kBook);
  EXPECT_EQ(readFile("store/real.bak"), kBook);
  EXPECT_EQ(readFile("store/real.new"), "0401 2026 Coming\r\n");
}

TEST_F(LinkedReminderFile, IsSyncedAsItsTarget) {
  if (!ical::icalendarSupported()) GTEST_SKIP() << "built without libical: no --sync to test";
  fs::create_directory("events");
  const PipedRun sync = runBuiltProgram("pelmark", {"--sync", "events"});
  EXPECT_EQ(sync.status, 0) << sync.errors;
  const std::vector<std::string> state = namesIn("events");
  EXPECT_TRUE(std::find(state.begin(), state.end(), ".real.sync") != state.end())
      << ::testing::PrintToString(state);
  EXPECT_EQ(std::count_if(state.begin(), state.end(),
                          [](const std::string& name) { return name.ends_with(".ics"); }),
            2);
  EXPECT_EQ(namesIn("."), std::vector<std::string>({"events", "store", "tolva"}));
  EXPECT_TRUE(fs::is_symlink("tolva"));
}

}  // namespace
}  // namespace pel::testing
