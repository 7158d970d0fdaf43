/*
 * Sets up each machine of the sync tests as a folder of real files and drives the programs in it
 * through the shell. Commands that need the machine's vdirsyncer configuration go through run(),
 * and discover() must have succeeded before a sync has a calendar to work with. What a sync did is
 * judged from the reminder file, read anew on each call.
 */
#include "tests/sync_e2e/sync_machine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/errors/exit_status.h"
#include "core/files/text_file.h"
#include "core/ical/ical_exchange.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_terminal.h"

namespace pel::testing {

namespace fs = std::filesystem;

Machine::Machine(const fs::path& home, const std::string& serverUrl) : home_(home) {
  fs::create_directories(home_ / "calendars");
  // The file must exist even while empty: pelmark-sync refuses a missing reminder file before it
  // runs any step.
  writeFile(home_ / "tolva", "");
  writeFile(home_ / "vdirsyncer.conf",
            "[general]\n"
            "status_path = \"" +
                (home_ / "status").string() +
                "/\"\n\n"
                "[pair reminders]\n"
                "a = \"reminders_local\"\n"
                "b = \"reminders_server\"\n"
                "collections = [\"tolva\"]\n"
                "conflict_resolution = [\"command\", \"pelmark-sync\", \"--resolve-conflict\"]\n\n"
                "[storage reminders_local]\n"
                "type = \"filesystem\"\n"
                "path = \"" +
                (home_ / "calendars").string() +
                "/\"\n"
                "fileext = \".ics\"\n\n"
                "[storage reminders_server]\n"
                "type = \"caldav\"\n"
                "url = \"" +
                serverUrl +
                "\"\n"
                "username = \"me\"\n"
                "password = \"unused\"\n");
}

ToolRun Machine::run(const std::string& command) const {
  // Exported rather than set in front of the command, because in a pipeline such as discover()'s
  // "yes | timeout ..." a prefix would reach only the first program.
  return runTool({"/bin/sh", "-c",
                  "cd " + quoted(home_.string()) +
                      " && VDIRSYNCER_CONFIG=" + quoted((home_ / "vdirsyncer.conf").string()) +
                      " && export VDIRSYNCER_CONFIG && " + command + " 2>&1"});
}

void Machine::discover() const {
  const ToolRun outcome = run("yes | timeout " + std::to_string(kStepSeconds) + " vdirsyncer discover");
  // A fatal assertion returns from this function only, so the caller runs on; called from SetUp(),
  // it still keeps the test body from starting.
  ASSERT_EQ(outcome.status, exit_status::kSucceeded) << outcome.output;
}

ToolRun Machine::trySync(const std::string& arguments) const {
  // The script runs the pelmark beside it: there, one that runs on the machine's day. No
  // shell between gets faketime, which a shell would leave its state behind for.
  const std::filesystem::path programs = fixedDayProgramFolder(home_ / "bin", today_);
  // The arguments stay unquoted so that the shell splits them: "calendars/tolva --force-delete"
  // arrives as two words.
  return run("timeout " + std::to_string(kStepSeconds) + " " + quoted((programs / "pelmark-sync").string()) +
             " " + arguments);
}

void Machine::sync() const {
  const ToolRun outcome = trySync();
  ASSERT_EQ(outcome.status, exit_status::kSucceeded) << outcome.output;
}

void Machine::syncFolderOnly() const {
  const ToolRun outcome = run("timeout " + std::to_string(kStepSeconds) + " vdirsyncer sync");
  ASSERT_EQ(outcome.status, exit_status::kSucceeded) << outcome.output;
}

void Machine::add(const std::string& line) const { appendLine((home_ / "tolva").string(), line); }

std::vector<std::string> Machine::lines() const { return readAllLines((home_ / "tolva").string()); }

long Machine::count(const std::string& line) const {
  // Whole lines are compared, so "Dentist" does not count "0420 2026 Dentist at 3".
  const std::vector<std::string> all = lines();
  return std::count(all.begin(), all.end(), line);
}

void Machine::runPelmark(const std::string& keys) const {
  // Passed through a file, keys such as "\r" need no shell quoting.
  writeFile(home_ / "keys", keys);
  const ToolRun outcome = run("timeout " + std::to_string(kStepSeconds) + " " +
                              builtProgramScript("pelmark", {}, today_) + " < keys > /dev/null");
  ASSERT_EQ(outcome.status, exit_status::kSucceeded) << outcome.output;
}

void TwoMachinesTest::SetUp() {
  if (const std::string missing = missingSyncTools(); !missing.empty()) GTEST_SKIP() << missing;
  if (!ical::icalendarSupported())
    GTEST_SKIP() << "built without libical (install libical-dev): no --sync to test";
  // The server comes first, as both configurations hold its URL; declared after dir_, it is also
  // destroyed before its folder goes.
  server_.emplace(dir_.path() / "server");
  ASSERT_TRUE(server_->running());
  a_.emplace(dir_.path() / "A", server_->url());
  b_.emplace(dir_.path() / "B", server_->url());
  a_->discover();
  b_->discover();
}

}  // namespace pel::testing
