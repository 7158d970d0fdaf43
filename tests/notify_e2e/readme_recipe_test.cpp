/*
 * Follows the README's recipe for timed notifications as a user would and checks that it ends in
 * one notification. The commands are read out of the README and the passes out of the installed
 * service file, so a change to either text is tried here as well. The configuration lines run in a
 * shell with a temporary home; the step that enables the timer is only compared as text, and the
 * test plays the timer's part itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/notify_e2e/notification_server.h"
#include "tests/support/installed_build.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

namespace fs = std::filesystem;

// The lines of the README's shell block that follows `heading`.
std::vector<std::string> recipeAfter(const std::string& heading) {
  // PEL_TEST_FOLDER lies two levels below the folder that holds the README.
  const std::string readme = readFile(fs::path(PEL_TEST_FOLDER) / ".." / ".." / "README.md");
  const std::size_t at = readme.find(heading);
  // A heading that was reworded gives an empty list, which the caller's check of the size turns
  // into a failure.
  if (at == std::string::npos) return {};
  const std::size_t start = readme.find("```sh\n", at);
  const std::size_t end = readme.find("```\n", start + 6);
  std::vector<std::string> lines;
  // 6 is the length of the opening fence with its newline, so the text runs from the first command
  // up to the closing fence.
  std::istringstream block(readme.substr(start + 6, end - start - 6));
  // Two blanks and a # begin a remark, which is cut off; where there is none, find gives npos and
  // substr keeps the whole line.
  for (std::string line; std::getline(block, line);) lines.push_back(line.substr(0, line.find("  #")));
  return lines;
}

// The README's recipe on a fresh home folder: the configuration as it writes it, the file of
// First steps, and the passes the installed timer's service runs (its ExecStart lines, in its
// working folder) on a desktop's session bus, ten minutes before a reminder's time.
TEST(ReadmeRecipe, EndsWithANotificationAtTheRemindersTime) {
  TempDir dir;
  const fs::path home = dir.path() / "home";
  fs::create_directories(home / "notes");
  writeFile(home / "notes" / "tolva", "0315 2026 15:00 Haircut @ Salon\r\n");
  // Empty, so the one notification expected at the end can only come from the reminder in `tolva`.
  writeFile(home / "notes" / "things", "");
  const std::vector<std::string> recipe = recipeAfter("The recipe, for the files of First steps");
  ASSERT_EQ(recipe.size(), 4u);
  ASSERT_EQ(recipe[0], "mkdir -p ~/.config/pelmark");
  ASSERT_TRUE(recipe[1].starts_with("printf ")) << recipe[1];
  ASSERT_EQ(recipe[3], "systemctl --user enable --now pelmark-notify.timer");
  // HOME makes the ~ in the recipe stand for the test's home, and -e stops at the first command
  // that fails, so a failed mkdir is not hidden by what follows.
  const ToolRun configure =
      runTool({"env", "HOME=" + home.string(), "/bin/sh", "-ec", recipe[0] + "\n" + recipe[1] + "\n"});
  ASSERT_EQ(configure.status, exit_status::kSucceeded);

  const fs::path units = installedInto(dir.path() / "prefix");
  const SessionBus bus(dir.path());
  ASSERT_TRUE(bus.running());
  const NotificationServer server(bus);
  ASSERT_TRUE(server.ready());
  // XDG_CONFIG_HOME is overridden so that a setting from the tester's own session cannot lead the
  // program away from the configuration just written under `home`.
  const std::vector<std::string> environment = {
      "HOME=" + home.string(), "XDG_CONFIG_HOME=", "DBUS_SESSION_BUS_ADDRESS=" + bus.address()};
  fs::current_path(home);  // WorkingDirectory=%h
  {
    // Checked before any pass: if the configuration were not found, the passes would read some
    // other file and the final count would not say why.
    PipedProgram where;
    where.program = (dir.path() / "prefix" / "bin" / "pelmark").string();
    where.arguments = {"--where"};
    where.environment = environment;
    const PipedRun run = runPipedProgram(where);
    EXPECT_EQ(run.output,
              (home / "notes" / "tolva").string() + "\n(from ~/.config/pelmark/config, line 1)\n");
  }
  std::istringstream service(readFile(units / "pelmark-notify.service"));
  int passes = 0;
  for (std::string line; std::getline(service, line);) {
    if (!line.starts_with("ExecStart=-")) continue;
    // 11 is the length of "ExecStart=-". The dash makes systemd ignore a failing command, but here
    // each status is still checked.
    std::istringstream words(line.substr(11));
    PipedProgram pass;
    words >> pass.program;
    // Words are split at blanks alone, so quotes or % specifiers in a command would reach the
    // program untouched.
    for (std::string word; words >> word;) pass.arguments.push_back(word);
    pass.environment = environment;
    pass.today = "2026-03-15 14:50:00";
    const PipedRun run = runPipedProgram(pass);
    EXPECT_EQ(run.status, exit_status::kSucceeded) << line << "\n" << run.errors;
    ++passes;
  }
  // Guards the loop itself: if the service's lines no longer began as expected, it would run
  // nothing and complain of nothing.
  EXPECT_EQ(passes, 2);
  const std::vector<ReceivedNotification> received = server.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].appName, "pelmark");
  EXPECT_EQ(received[0].summary, "15:00 Haircut @ Salon");
  fs::current_path(dir.path());
}

}  // namespace
}  // namespace pel::testing
