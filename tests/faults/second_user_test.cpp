// A second user who may write the reminder file through its group shares the first user's
// lock: an add while the first user's purge is about to replace the file waits for it, and is
// refused with the reason when the purge keeps it too long; it is never lost under the purge.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_terminal.h"

namespace pel::testing {
namespace {

constexpr std::chrono::milliseconds kPatience{20000};
constexpr char kBook[] = "0301 2026 Past\r\n0401 2026 Coming\r\n";
// The group of the file's writers: the second user's, not the superuser's.
constexpr const char* kWriters = "4711";

TEST(SecondUser, AnAddDuringAnotherUsersPurgeWaitsForItAndIsNeverLost) {
  if (::geteuid() != 0) GTEST_SKIP() << "a second user needs the superuser to start it";
  if (!toolAvailable("setpriv")) GTEST_SKIP() << "setpriv (util-linux) is missing";
  const TempDir dir;
  ::chmod(".", 0777);
  writeFile("tolva", kBook);
  ASSERT_EQ(::chown("tolva", 0, 4711), 0);
  ::chmod("tolva", 0660);
  const std::vector<std::string> asSecondUser = {"setpriv", "--reuid=65534", "--regid=65534",
                                                 std::string("--groups=") + kWriters};
  const std::string secondUser = quoted(asSecondUser[0]) + " " + quoted(asSecondUser[1]) + " " +
                                 quoted(asSecondUser[2]) + " " + quoted(asSecondUser[3]) + " ";
  if (runTool({"/bin/sh", "-c", secondUser + builtProgramScript("pelmark", {"--version"})}).status !=
      exit_status::kSucceeded)
    GTEST_SKIP() << "the built program cannot be run by the second user from where it lies";

  // The superuser's purge, stopped with its new file complete and not yet renamed.
  PipedProgram purge;
  purge.program = programPath("pelmark");
  purge.keys = "P\r\rY\r";
  purge.preload = {pauseAtTemporaryCloseLibrary()};
  purge.environment = {"PEL_PAUSE_AT_TEMPORARY_OF=tolva"};
  BackgroundProgram running(purge);
  std::vector<pid_t> program;
  pollUntil([&] { return (program = childrenOf(running.shellId())).size() == 1; }, kPatience);
  ASSERT_EQ(program.size(), 1u);
  ASSERT_TRUE(waitUntilStopped(program.front(), kPatience));

  const ToolRun add =
      runTool({"/bin/sh", "-c",
               "printf 'AHello\\r\\r' | " + secondUser + builtProgramScript("pelmark", {"3/20/2026"})});
  std::string screen = add.output;  // without the screen's breaks at 80 columns
  std::erase(screen, '\n');
  EXPECT_TRUE(holds(screen, "being rewritten by another program")) << add.output << "\nstatus " << add.status;
  ::kill(program.front(), SIGCONT);
  const PipedRun purged = running.wait();
  EXPECT_EQ(purged.status, exit_status::kSucceeded) << purged.errors;
  // The purge's result, and no add that was said to be made and then lost.
  EXPECT_EQ(readFile("tolva"), "0401 2026 Coming\r\n");
}

}  // namespace
}  // namespace pel::testing
