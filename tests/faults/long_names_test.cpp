// A reminder file whose name leaves no room for the files made beside it while it is replaced
// (the temporary files of its backup and of a set-aside) is refused before the purge's walk,
// naming why, so that no answer is given for a result that could not be kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/errors/exit_status.h"
#include "tests/support/built_program.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

constexpr char kBook[] = "0301 2026 Past\r\n0401 2026 Coming\r\n";

TEST(LongNames, APurgeOfAFileWhoseCompanionsWouldNotFitIsRefusedBeforeTheWalk) {
  struct Case {
    std::size_t length;
    bool refused;
  };
  // 255 bytes a name: the backup's temporary file ".NAME.bak.XXXXXX" is 12 bytes longer.
  const Case cases[] = {{243, false}, {244, true}, {249, true}, {250, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    TempDir dir;
    const std::string name(c.length, 'n');
    writeFile(name, kBook);
    // The opening's two questions, then the answer for the past reminder when it is asked.
    const PipedRun purge = runBuiltProgram("pelmark", {"-f", name}, c.refused ? "P\r\r" : "P\r\rY\r");
    EXPECT_EQ(purge.status, exit_status::kSucceeded) << purge.errors;
    std::string screen = purge.output;  // the rows, without their breaks at 80 columns
    std::erase(screen, '\n');
    if (c.refused) {
      EXPECT_TRUE(holds(screen, ": its name is " + std::to_string(c.length) + " bytes long")) << purge.output;
      EXPECT_TRUE(holds(screen, "give it a shorter name")) << purge.output;
      EXPECT_FALSE(holds(screen, "Delete ?")) << "the walk went ahead";
      EXPECT_EQ(readFile(name), kBook);
    } else {
      EXPECT_EQ(readFile(name), "0401 2026 Coming\r\n");
      EXPECT_EQ(readFile(name + ".bak"), kBook);
    }
  }
}

}  // namespace
}  // namespace pel::testing
