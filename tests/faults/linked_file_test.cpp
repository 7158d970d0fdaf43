// A reminder file reached through a symbolic link is the link's target in every respect: its
// backup, lock, set-aside and sync state lie beside it and are named after it, never after the
// link or beside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "core/files/text_file.h"
#include "core/ical/ical_exchange.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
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
    EXPECT_EQ(purge.status, exit_status::kSucceeded) << purge.errors;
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
  EXPECT_EQ(sync.status, exit_status::kSucceeded) << sync.errors;
  const std::vector<std::string> state = namesIn("events");
  EXPECT_TRUE(std::find(state.begin(), state.end(), ".real.sync") != state.end())
      << ::testing::PrintToString(state);
  EXPECT_EQ(std::count_if(state.begin(), state.end(),
                          [](const std::string& name) { return name.ends_with(".ics"); }),
            2);
  EXPECT_EQ(namesIn("."), std::vector<std::string>({"events", "store", "tolva"}));
  EXPECT_TRUE(fs::is_symlink("tolva"));
}

// A link planted by another user in a folder anyone may write (the system's temporary folder) is
// followed by the kernel alone, whose protection then keeps every writer, the superuser too, from
// following it into a folder of their own.
TEST(PlantedLink, IsNotFollowedOutOfAStickyFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a link of another user";
  if (readFile("/proc/sys/fs/protected_symlinks") != "1\n")
    GTEST_SKIP() << "the kernel's protection of links in sticky folders is off here (fs.protected_symlinks)";
  const TempDir dir;
  fs::create_directory("sticky");
  fs::create_directory("private");
  fs::permissions("sticky", fs::perms::all | fs::perms::sticky_bit);
  fs::permissions("private", fs::perms::owner_all);
  writeFile("private/tolva", kBook);
  fs::create_symlink("../private/tolva", "sticky/tolva");
  ASSERT_EQ(::lchown("sticky/tolva", unprivilegedUid(), unprivilegedGid()), 0);
  fs::current_path("sticky");
  const PipedRun add = runBuiltProgram("pelmark", {}, "AHello\r\r");
  fs::current_path(dir.path());
  std::string screen = add.output;
  std::erase(screen, '\n');
  EXPECT_TRUE(holds(screen, "Permission denied")) << add.output;
  EXPECT_EQ(readFile("private/tolva"), kBook);
  EXPECT_EQ(namesIn("private"), std::vector<std::string>({"tolva"}));
}

}  // namespace
}  // namespace pel::testing
