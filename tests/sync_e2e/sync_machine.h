#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"
#include "tests/sync_e2e/calendar_server.h"

// One machine of the sync tests: a folder with its reminder file, its vdirsyncer configuration
// for one server and its folder of events, exactly as the README's recipe sets them up.
namespace pel::testing {

// The lines, sorted: two machines' files compared whatever their order.
inline std::vector<std::string> sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// How many event files (.ics) the folder holds.
inline std::size_t eventFiles(const std::filesystem::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    count += entry.path().extension() == ".ics";
  return count;
}

// Every command of these tests ends within this, or is killed.
inline constexpr int kStepSeconds = 120;

class Machine {
 public:
  Machine(const std::filesystem::path& home, const std::string& serverUrl);

  const std::filesystem::path& home() const { return home_; }
  // The folder vdirsyncer keeps in step with the server's calendar "tolva".
  std::filesystem::path events() const { return home_ / "calendars" / "tolva"; }

  // The day the programs run on (the tests' fixed day unless changed), as onFixedDay takes it.
  void setToday(const std::string& today) { today_ = today; }

  // A shell command in the machine's folder with its own vdirsyncer configuration; its status
  // and all it printed.
  ToolRun run(const std::string& command) const;

  // Once per machine, as the recipe says: vdirsyncer finds (or creates) the calendar on both
  // sides; its question whether to create a missing one is answered yes.
  void discover() const;

  // The installed three-step script, on the machine's day; sync() expects it to succeed.
  ToolRun trySync(const std::string& arguments = "calendars/tolva") const;
  void sync() const;
  // vdirsyncer alone: what a phone does with the server.
  void syncFolderOnly() const;

  void add(const std::string& line) const;
  std::vector<std::string> lines() const;
  long count(const std::string& line) const;

  // pelmark on the machine's day with `keys` as its input (a purge pass, say).
  void runPelmark(const std::string& keys) const;

 private:
  std::filesystem::path home_;
  std::string today_ = kFixedToday;
};

// Two machines A and B sharing one server, each discovered once; skipped where the sync's tools
// or libical are missing.
class TwoMachinesTest : public ::testing::Test {
 protected:
  void SetUp() override;

  TempDir dir_;
  std::optional<CalendarServer> server_;
  std::optional<Machine> a_;
  std::optional<Machine> b_;
};

}  // namespace pel::testing
