#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_terminal.h"

namespace pel {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

using testing::holds;

std::string linesOfBytes(const std::string& key, std::size_t bytes) {
  std::string content;
  for (int i = 0; content.size() + 40 < bytes; ++i)
    content += key + " filler line number " + std::to_string(i) + "\r\n";
  return content;
}

std::size_t lineCount(const std::string& content) {
  return static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n'));
}

std::vector<std::string> leftoverTemporaries() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    // The writers' lock files stay; they are no leftovers.
    if (name.ends_with(".lock")) continue;
    if (name.starts_with(".tolva.") || name.starts_with(".things.")) names.push_back(name);
  }
  return names;
}

struct LimitCase {
  std::string name;
  std::string program;
  std::string file;  // "tolva" or "things"
  std::string content;
  long limit;  // bytes a file may grow to
  std::string keys;
  int status;  // pelmark goes on and ends when the keys do; tavrin ends with the error
};

// A write that cannot finish because of the file size limit (`ulimit -f`): the file stays as
// it was, no temporary file is left, and the user is told why.
TEST(WriteFailure, AFileSizeLimitLeavesTheFileAsItWasAndSaysWhy) {
  const std::string big = "zzmarked for deletion\r\n" + linesOfBytes("1225 YEAR", 4000);
  const std::string nearLimit = linesOfBytes("1225 YEAR", 2030);
  const std::vector<LimitCase> cases = {
      // The backup fails first and is told; Enter goes on to the walk.
      {"calendar rewrite", "pelmark", "tolva", big, 2048, "P\r\r\r", exit_status::kSucceeded},
      {"calendar append", "pelmark", "tolva", nearLimit, static_cast<long>(nearLimit.size()) + 8,
       "AA reminder longer than the room left\r\r", exit_status::kSucceeded},
      {"agenda append", "tavrin", "things", nearLimit, static_cast<long>(nearLimit.size()) + 8,
       "AA reminder longer than the room left\r\r", exit_status::kFailed},
      // The edit pass asks once for every line.
      {"agenda rewrite", "tavrin", "things", big, 2048, "PE\r" + std::string(lineCount(big) + 1, '\r'),
       exit_status::kFailed},
  };
  for (const LimitCase& limit : cases) {
    SCOPED_TRACE(limit.name);
    TempDir dir;
    writeFile(limit.file, limit.content);
    testing::PipedProgram run;
    run.program = testing::programPath(limit.program);
    run.keys = limit.keys;
    run.fileSizeLimit = limit.limit;
    const testing::PipedRun result = testing::runPipedProgram(run);
    EXPECT_FALSE(result.hung);
    EXPECT_EQ(result.status, limit.status) << result.errors;
    EXPECT_TRUE(readFile(limit.file) == limit.content) << "the file changed";
    EXPECT_EQ(leftoverTemporaries(), std::vector<std::string>{});
    const std::string told = limit.status == exit_status::kSucceeded ? result.output : result.errors;
    EXPECT_TRUE(holds(told, "File too large")) << told;
    EXPECT_TRUE(holds(told, limit.file)) << told;
  }
}

}  // namespace
}  // namespace pel
