#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_terminal.h"

namespace pel {
namespace {

namespace fs = std::filesystem;
using testing::holds;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

struct OddFile {
  std::string name;
  std::function<void(const std::string&)> plant;  // puts it at the reminder file's name
  std::string kind;                               // as the refusal names it
};

std::vector<OddFile> oddFiles() {
  return {
      {"a named pipe", [](const std::string& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0); },
       "a named pipe"},
      {"a link to /dev/zero", [](const std::string& name) { fs::create_symlink("/dev/zero", name); },
       "a character device"},
      {"a link to /dev/urandom", [](const std::string& name) { fs::create_symlink("/dev/urandom", name); },
       "a character device"},
      {"a folder", [](const std::string& name) { fs::create_directory(name); }, "(Is a directory)"},
  };
}

testing::PipedProgram quickRun(const std::string& program, const std::string& keys) {
  testing::PipedProgram run;
  run.program = testing::programPath(program);
  run.keys = keys;
  run.patience = std::chrono::milliseconds(20000);
  return run;
}

// Nothing but a regular file is read: the calendar says what stands there and its keys go on
// working; the agenda says so and ends with a failure. Neither blocks or reads without end.
TEST(OddFiles, AReminderFileThatIsNoRegularFileIsRefusedNamingIt) {
  for (const OddFile& odd : oddFiles()) {
    SCOPED_TRACE(odd.name);
    {
      TempDir dir;
      odd.plant("tolva");
      // The keys go on working: the purge is tried, and refused the same way.
      const testing::PipedRun calendar = testing::runPipedProgram(quickRun("pelmark", "P\r\r"));
      EXPECT_FALSE(calendar.hung);
      EXPECT_EQ(calendar.status, exit_status::kSucceeded) << calendar.errors;
      EXPECT_TRUE(holds(calendar.output, "Path/File access error: tolva ")) << calendar.output;
      EXPECT_TRUE(holds(calendar.output, odd.kind)) << calendar.output;
      EXPECT_FALSE(fs::exists("tolva.bak"));
    }
    {
      TempDir dir;
      odd.plant("things");
      const testing::PipedRun agenda = testing::runPipedProgram(quickRun("tavrin", ""));
      EXPECT_FALSE(agenda.hung);
      EXPECT_NE(agenda.status, exit_status::kSucceeded);
      EXPECT_TRUE(holds(agenda.errors, "things")) << agenda.errors;
      EXPECT_TRUE(holds(agenda.errors, odd.kind)) << agenda.errors;
    }
  }
}

// With standard input closed, the reminder file must not become descriptor 0 and its bytes
// keys: a file whose lines read as "purge, delete everything" stays as it is.
TEST(OddFiles, AClosedStandardInputReadsNoKeysFromTheReminderFile) {
  const std::string crafted = "P\r\nY\r\n\r\ny\r\ny\r\ny\r\n0101 1990 Old\r\nAadded\r\n\r\n";
  for (const std::string program : {"pelmark", "tavrin"}) {
    SCOPED_TRACE(program);
    TempDir dir;
    const std::string file = program == "pelmark" ? "tolva" : "things";
    writeFile(file, crafted);
    const testing::ToolRun run = testing::runTool(
        {"timeout", "20", "/bin/sh", "-c", "exec " + testing::builtProgramScript(program) + " <&-"});
    EXPECT_NE(run.status, 124) << "hung";
    EXPECT_TRUE(readFile(file) == crafted) << "the file changed";
    EXPECT_FALSE(fs::exists(file + ".bak"));
  }
}

}  // namespace
}  // namespace pel
