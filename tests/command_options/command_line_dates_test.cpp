#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

// The screens started on a date written the ISO way, as scripts and the agenda write dates.
namespace pel::testing {
namespace {

TEST(CommandLineDates, BothScreensStartOnAnIsoDate) {
  struct Case {
    std::string program;
    std::string file;
    std::vector<std::string> words;
    std::string keys;
    std::vector<std::string> shown;  // parts of the last screen
  };
  const Case cases[] = {
      {"tavrin", "things", {"2027-01-20"}, "E", {"January, 2027", "This is day # 20", " Meeting"}},
      {"tavrin", "things", {"--", "2024-02-29"}, "E", {"February, 2024", "This is day # 60"}},
      // The selected month stands in the middle, between its neighbours.
      {"pelmark",
       "tolva",
       {"2027-01-20"},
       "",
       {"December, 2026", "January, 2027", "February, 2027", " Meeting"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.words.back());
    TempDir dir;
    writeFile(c.file, "0120 2027 Meeting\r\n");
    PipedProgram run;
    run.program = programPath(c.program);
    run.arguments = c.words;
    run.keys = c.keys;
    const PipedRun outcome = runPipedProgram(run);
    EXPECT_EQ(outcome.status, exit_status::kSucceeded) << outcome.errors;
    for (const std::string& part : c.shown)
      EXPECT_TRUE(holds(outcome.output, part)) << part << "\n" << outcome.output;
  }
}

}  // namespace
}  // namespace pel::testing
