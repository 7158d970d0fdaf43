// Two names of one file (hard links) share its writers' lock: two imports through two names
// keep each other out, so a calendar is never added twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "core/errors/exit_status.h"
#include "core/files/text_file.h"
#include "core/ical/ical_exchange.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kEvents = 300;

// `kEvents` all-day events on as many days of 2026, each its own line once imported.
std::string calendar() {
  std::ostringstream text;
  text << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//tests//hard links//EN\r\n";
  for (int i = 0; i < kEvents; ++i) {
    const int month = 1 + i / 28;
    const int day = 1 + i % 28;
    text << "BEGIN:VEVENT\r\nUID:event-" << i << "@tests\r\nDTSTAMP:20260101T000000Z\r\n"
         << "DTSTART;VALUE=DATE:2026" << (month < 10 ? "0" : "") << month << (day < 10 ? "0" : "") << day
         << "\r\nSUMMARY:Event " << i << "\r\nEND:VEVENT\r\n";
  }
  text << "END:VCALENDAR\r\n";
  return text.str();
}

std::size_t lineCount(const std::string& text) {
  std::size_t lines = 0;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

PipedProgram importThrough(const std::string& name) {
  PipedProgram run;
  run.program = programPath("pelmark");
  run.arguments = {"-f", name, "--import-ics", "cal.ics"};
  return run;
}

class HardLinkedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ical::icalendarSupported()) GTEST_SKIP() << "built without libical: no import to test";
    writeFile("tolva", "");
    fs::create_directory("elsewhere");
    fs::create_hard_link("tolva", "second");
    fs::create_hard_link("tolva", "elsewhere/third");
    writeFile("cal.ics", calendar());
  }
  TempDir dir;
};

// While a writer holds the lock through one name, no import through another goes ahead.
TEST_F(HardLinkedFile, AnImportThroughAnotherNameWaitsForTheLockHeldThroughOne) {
  for (const char* other : {"second", "elsewhere/third"}) {
    SCOPED_TRACE(other);
    {
      const FileLock held("tolva");
      ASSERT_TRUE(held.held());
      const PipedRun refused = runPipedProgram(importThrough(other));
      EXPECT_NE(refused.status, exit_status::kSucceeded) << refused.output;
      EXPECT_TRUE(holds(refused.errors, "being rewritten by another program")) << refused.errors;
      EXPECT_EQ(readFile("tolva"), "");
    }
    // And the other way round.
    const FileLock held(other);
    ASSERT_TRUE(held.held());
    EXPECT_TRUE(FileLock("tolva", std::chrono::milliseconds(0)).busy());
  }
}

// Two imports at once, through two names: whichever order they meet in, every event is in the
// file once (the second adds nothing, or waits too long and adds nothing).
TEST_F(HardLinkedFile, TwoImportsAtOnceThroughTwoNamesAddTheCalendarOnce) {
  BackgroundProgram first(importThrough("second"));
  BackgroundProgram second(importThrough("elsewhere/third"));
  const PipedRun one = first.wait();
  const PipedRun other = second.wait();
  EXPECT_TRUE(one.status == exit_status::kSucceeded || other.status == exit_status::kSucceeded)
      << one.errors << other.errors;
  EXPECT_EQ(lineCount(readFile("tolva")), static_cast<std::size_t>(kEvents));
}

}  // namespace
}  // namespace pel::testing
