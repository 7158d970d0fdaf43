#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/ical/ical_exchange.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"
#include "tests/sync_e2e/calendar_server.h"

// pelmark-sync's own answers: a folder its vdirsyncer configuration does not sync, and a
// server sync that failed, each with a status of its own that no step of the program gives.
namespace pel::testing {
namespace {

namespace fs = std::filesystem;

// A configuration whose one pair syncs the collection "tolva" below `calendars` with a
// server at `url`.
std::string configFor(const fs::path& calendars, const std::string& url) {
  return "[general]\nstatus_path = \"" + (calendars.parent_path() / "status").string() +
         "/\"\n\n"
         "[pair reminders]\na = \"local\"\nb = \"server\"\ncollections = [\"tolva\"]\n\n"
         "[storage local]\ntype = \"filesystem\"\npath = \"" +
         calendars.string() +
         "/\"\nfileext = \".ics\"\n\n"
         "[storage server]\ntype = \"caldav\"\nurl = \"" +
         url + "\"\nusername = \"me\"\npassword = \"unused\"\n";
}

// pelmark-sync with `arguments`, in the current directory, the programs on a fixed day.
ToolRun syncScript(const std::string& arguments) {
  const std::filesystem::path programs = fixedDayProgramFolder(std::filesystem::current_path() / ".programs");
  return runTool({"/bin/sh", "-c",
                  "VDIRSYNCER_CONFIG=vdirsyncer.conf exec timeout 120 " +
                      quoted((programs / "pelmark-sync").string()) + " " + arguments + " 2>&1"});
}

class SyncScript : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = missingSyncTools(); !missing.empty()) GTEST_SKIP() << missing;
    if (!ical::icalendarSupported())
      GTEST_SKIP() << "built without libical (install libical-dev): no --sync to test";
    fs::create_directories("calendars/tolva");
    writeFile("tolva", "0315 2027 Dentist\r\n");
    writeFile("things", "0315 2027 Dentist\r\n");
  }
  TempDir dir;
};

TEST_F(SyncScript, AFolderNoPairSyncsIsRefusedBeforeAnythingRuns) {
  writeFile("vdirsyncer.conf", configFor(dir.path() / "calendars", "http://127.0.0.1:9/"));
  for (const char* folder : {"calendars/things", "elsewhere/tolva", "calendars"}) {
    const ToolRun outcome = syncScript(std::string("--tavrin ") + folder);
    EXPECT_EQ(outcome.status, 4) << folder << ": " << outcome.output;
    EXPECT_TRUE(
        holds(outcome.output, std::string("pelmark-sync: no vdirsyncer pair in vdirsyncer.conf syncs the "
                                          "folder ") +
                                  folder + "; nothing was synced"))
        << outcome.output;
    EXPECT_FALSE(fs::exists(fs::path(folder) / ".things.sync")) << folder;
  }
  // A pair named on the command line that is not the one syncing the folder: refused too.
  EXPECT_EQ(syncScript("calendars/tolva other").status, 4);
}

TEST_F(SyncScript, AFailedServerSyncHasItsOwnStatus) {
  // Nothing listens on the discard port of the loopback interface: vdirsyncer fails.
  writeFile("vdirsyncer.conf", configFor(dir.path() / "calendars", "http://127.0.0.1:9/"));
  const ToolRun outcome = syncScript("calendars/tolva");
  EXPECT_EQ(outcome.status, 3) << outcome.output;
  EXPECT_TRUE(holds(outcome.output, "pelmark-sync: vdirsyncer sync failed with status ")) << outcome.output;
  // The first step ran: the file's line is in the folder, waiting for the next sync.
  EXPECT_TRUE(fs::exists("calendars/tolva/.tolva.sync"));
}

// The reminder file is the one the program would take: -f names another, and a missing one
// stops the script before the server is asked, with the status of a sync that could not run
// (the program's own status for it would read as "events not taken").
TEST_F(SyncScript, TheReminderFileIsChosenAsTheProgramChoosesItAndAMissingOneStopsAll) {
  writeFile("vdirsyncer.conf", configFor(dir.path() / "calendars", "http://127.0.0.1:9/"));
  for (const char* arguments : {"-f gone calendars/tolva", "--tavrin --file gone calendars/tolva"}) {
    const ToolRun missing = syncScript(arguments);
    EXPECT_EQ(missing.status, 2) << arguments << ": " << missing.output;
    EXPECT_TRUE(holds(missing.output, "pelmark-sync: File not found: gone; create it with `: > gone`; nothing was synced"))
        << missing.output;
    EXPECT_FALSE(holds(missing.output, "vdirsyncer")) << missing.output;
    EXPECT_FALSE(fs::exists("gone"));
  }
  fs::remove("tolva");
  EXPECT_EQ(syncScript("calendars/tolva").status, 2);
  EXPECT_FALSE(fs::exists("tolva"));

  // A chosen file that is there: its first step runs on it (the server then fails).
  writeFile("mine", "0316 2027 Lunch\r\n");
  const ToolRun chosen = syncScript("-f mine calendars/tolva");
  EXPECT_EQ(chosen.status, 3) << chosen.output;
  EXPECT_TRUE(fs::exists("calendars/tolva/.mine.sync"));
}

}  // namespace
}  // namespace pel::testing
