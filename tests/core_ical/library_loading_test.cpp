#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "core/ical/ical_exchange.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

// A build with iCalendar support on a machine where the library does not load (a package
// installed without its dependency, a broken copy): the options that need it say why, in the
// loader's words, and which package brings it - not that the build lacks it.
namespace pel::testing {
namespace {

TEST(LibraryLoading, AnUnloadableLibraryIsNamedWithTheLoadersReasonAndThePackage) {
  if (!ical::icalendarSupported()) GTEST_SKIP() << "built without libical";
  TempDir dir;
  std::filesystem::create_directory("libs");
  // Found before the real one, and no library at all.
  for (const char* major : {"1", "2", "3", "4"}) writeFile(std::string("libs/libical.so.") + major, "");
  writeFile("tolva", "0101 YEAR New Year\r\n");
  writeFile("in.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
  const std::vector<std::string> modes[] = {{"--import-ics", "in.ics"}, {"--sync", "calendar"}};
  for (const std::vector<std::string>& mode : modes) {
    SCOPED_TRACE(mode.front());
    PipedProgram run;
    run.program = programPath("pelmark");
    run.arguments = mode;
    run.environment = {"LD_LIBRARY_PATH=" + (dir.path() / "libs").string()};
    const PipedRun outcome = runPipedProgram(run);
    EXPECT_EQ(outcome.status, exit_status::kNotRun);
    EXPECT_TRUE(holds(outcome.errors, "the iCalendar library cannot be loaded (")) << outcome.errors;
    EXPECT_TRUE(holds(outcome.errors, "file too short")) << outcome.errors;
    EXPECT_TRUE(holds(outcome.errors, "): install the package libical")) << outcome.errors;
    EXPECT_FALSE(holds(outcome.errors, "built without")) << outcome.errors;
    EXPECT_EQ(readFile("tolva"), "0101 YEAR New Year\r\n");
    EXPECT_FALSE(std::filesystem::exists("calendar"));
  }
}

}  // namespace
}  // namespace pel::testing
