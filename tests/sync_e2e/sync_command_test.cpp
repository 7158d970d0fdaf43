#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/ical/ical_exchange.h"
#include "tests/support/built_program.h"
#include "tests/support/temp_dir.h"

// The programs' --sync as a user runs it, on a folder alone (no server): the report, the
// status and what is left where.
namespace pel::testing {
namespace {

namespace fs = std::filesystem;

std::size_t eventFiles(const fs::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) count += entry.path().extension() == ".ics";
  return count;
}

class SyncCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ical::icalendarSupported()) GTEST_SKIP() << "built without libical (install libical-dev): no --sync to test";
  }
  TempDir dir;
};

TEST_F(SyncCommand, TavrinMirrorsThingsAndLeavesItsDailyLinesAlone) {
  writeFile("things", "0002 WEEK Choir, at 8\r\n0000 DALY Mail\r\nxx0315 1991 Aside\r\n");
  const PipedRun outcome = runBuiltProgram("tavrin", {"--sync", "calendar"});
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_EQ(eventFiles("calendar"), 1u);
  EXPECT_TRUE(holds(outcome.output, "tavrin --sync calendar: 1 event added to and 0 removed from calendar; 0 lines "
                                    "added to and 0 removed from things; 0 events in step; 2 lines iCalendar cannot "
                                    "carry left as they are\n"))
      << outcome.output;
  EXPECT_TRUE(fs::exists("calendar/.things.sync"));
  EXPECT_EQ(readFile("things"), "0002 WEEK Choir, at 8\r\n0000 DALY Mail\r\nxx0315 1991 Aside\r\n");
}

TEST_F(SyncCommand, AnEventTheFileCannotTakeIsNamedOnceWithStatusOne) {
  writeFile("tolva", "");
  fs::create_directory("calendar");
  writeFile("calendar/junk.ics", "this is no calendar\n");
  const PipedRun first = runBuiltProgram("pelmark", {"--sync", "calendar"});
  EXPECT_EQ(first.status, 1) << first.errors;
  EXPECT_TRUE(holds(first.output, "Not taken: junk.ics: ")) << first.output;
  const PipedRun second = runBuiltProgram("pelmark", {"--sync", "calendar"});
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_EQ(readFile("tolva"), "");
}

TEST_F(SyncCommand, WhatCannotRunEndsWithItsReasonAndStatusTwo) {
  writeFile("tolva", "0315 1991 Dentist\r\n");
  writeFile("not-a-folder", "");
  const PipedRun onAFile = runBuiltProgram("pelmark", {"--sync", "not-a-folder"});
  EXPECT_EQ(onAFile.status, 2);
  EXPECT_TRUE(holds(onAFile.errors, "pelmark: --sync not-a-folder: ")) << onAFile.errors;

  // A reminder file gone after a sync is refused, not taken as every reminder deleted.
  ASSERT_EQ(runBuiltProgram("pelmark", {"--sync", "calendar"}).status, 0);
  fs::remove("tolva");
  const PipedRun gone = runBuiltProgram("pelmark", {"--sync", "calendar"});
  EXPECT_EQ(gone.status, 1);
  EXPECT_TRUE(holds(gone.errors, "tolva")) << gone.errors;
  EXPECT_EQ(eventFiles("calendar"), 1u);
  EXPECT_FALSE(fs::exists("tolva"));
}

}  // namespace
}  // namespace pel::testing
