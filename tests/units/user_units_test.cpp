/*
 * Checks the systemd user units as they come out of an installation into a temporary prefix. The
 * first test reads the settings that tie the units to the installed programs and to their times.
 * The second hands the units to systemd-analyze, and is skipped where that tool is not installed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/support/installed_build.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

namespace fs = std::filesystem;

// The units run the programs installed beside them, and the timers catch up on a machine that
// was off.
TEST(UserUnits, AreInstalledBesideTheProgramsTheyRun) {
  TempDir dir;
  const fs::path units = installedInto(dir.path() / "prefix");
  const std::string bin = (dir.path() / "prefix" / "bin").string();
  const std::string notify = readFile(units / "pelmark-notify.service");
  // The minus sign after the equals sign tells systemd to carry on when the program fails, so one
  // failing reminder program does not keep the other from running. The sync service has no such
  // sign.
  EXPECT_NE(notify.find("ExecStart=-" + bin + "/pelmark --notify\n"), std::string::npos) << notify;
  EXPECT_NE(notify.find("ExecStart=-" + bin + "/tavrin --notify\n"), std::string::npos) << notify;
  EXPECT_NE(readFile(units / "pelmark-sync@.service").find("ExecStart=" + bin + "/pelmark-sync %I\n"),
            std::string::npos);
  for (const char* timer : {"pelmark-notify.timer", "pelmark-sync@.timer"}) {
    EXPECT_NE(readFile(units / timer).find("\nPersistent=true\n"), std::string::npos) << timer;
  }
  // The line ends around the setting make it match as a whole line, not inside a comment. This one
  // fires each minute, the sync timer each quarter of an hour.
  EXPECT_NE(readFile(units / "pelmark-notify.timer").find("\nOnCalendar=*-*-* *:*:00\n"), std::string::npos);
  EXPECT_NE(readFile(units / "pelmark-sync@.timer").find("\nOnCalendar=*:0/15\n"), std::string::npos);
}

TEST(UserUnits, SystemdAcceptsEveryUnit) {
  if (!toolAvailable("systemd-analyze"))
    GTEST_SKIP() << "systemd-analyze is not installed (tools/install-test-deps)";
  TempDir dir;
  const fs::path units = installedInto(dir.path() / "prefix");
  // A template is verified as one of its instances, a folder's escaped path.
  const fs::path checked = dir.path() / "checked";
  fs::create_directories(checked);
  std::vector<std::string> command = {
      "env", "XDG_RUNTIME_DIR=" + checked.string(), "systemd-analyze", "--user", "verify", "--man=no"};
  for (const auto& entry : fs::directory_iterator(units)) {
    std::string name = entry.path().filename().string();
    // pelmark-sync@.timer becomes pelmark-sync@home-me-calendars.timer. The service gets the same
    // instance name, so the two still belong together.
    if (const std::size_t at = name.find("@."); at != std::string::npos)
      name.insert(at + 1, "home-me-calendars");
    fs::copy_file(entry.path(), checked / name);
    command.push_back((checked / name).string());
  }
  // Six words of command and four units; an empty folder would otherwise leave nothing to verify.
  ASSERT_EQ(command.size(), 10u);
  const ToolRun verify = runTool(command);
  EXPECT_EQ(verify.status, exit_status::kSucceeded) << verify.output;
  // And it does refuse a unit it cannot read.
  writeFile(checked / "broken.timer", "[Timer]\nOnCalendar=*:0/15x\n");
  const ToolRun broken = runTool({"env", "XDG_RUNTIME_DIR=" + checked.string(), "systemd-analyze", "--user",
                                  "verify", "--man=no", (checked / "broken.timer").string()});
  EXPECT_NE(broken.status, exit_status::kSucceeded);
}

}  // namespace
}  // namespace pel::testing
