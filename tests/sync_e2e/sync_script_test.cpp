#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "core/errors/exit_status.h"
#include "core/ical/ical_exchange.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"
#include "tests/sync_e2e/calendar_server.h"
#include "tests/sync_e2e/sync_machine.h"

// pelmark-sync's own answers: a folder its vdirsyncer configuration does not sync, and a
// server sync that failed, each with a status of its own that no step of the program gives.
namespace pel::testing {
namespace {

namespace fs = std::filesystem;

// A configuration whose pair "reminders" syncs `collections` below `calendars`, kept as files
// ending with `fileext`, with a server at `url`.
std::string configWith(const fs::path& calendars, const std::string& url, const std::string& collections,
                       const std::string& fileext = ".ics") {
  return "[general]\nstatus_path = \"" + (calendars.parent_path() / "status").string() +
         "/\"\n\n"
         "[pair reminders]\na = \"local\"\nb = \"server\"\ncollections = " +
         collections +
         "\n\n"
         "[storage local]\ntype = \"filesystem\"\npath = \"" +
         calendars.string() + "/\"\nfileext = \"" + fileext +
         "\"\n\n"
         "[storage server]\ntype = \"caldav\"\nurl = \"" +
         url + "\"\nusername = \"me\"\npassword = \"unused\"\n";
}

// A configuration whose one pair syncs the collection "tolva" below `calendars` with a
// server at `url`.
std::string configFor(const fs::path& calendars, const std::string& url) {
  return configWith(calendars, url, "[\"tolva\"]");
}

// Where nothing listens: vdirsyncer's sync with it fails, after the program's first step.
const std::string kNoServer = "http://127.0.0.1:9/";

// pelmark-sync with `arguments`, in the current directory, the programs on a fixed day; with
// `path`, the only folder of commands it finds.
ToolRun syncScript(const std::string& arguments, const std::string& path = "") {
  const std::filesystem::path programs = fixedDayProgramFolder(std::filesystem::current_path() / ".programs");
  return runTool({"/bin/sh", "-c",
                  "VDIRSYNCER_CONFIG=vdirsyncer.conf " + (path.empty() ? "" : "PATH=" + quoted(path) + " ") +
                      "exec /usr/bin/timeout 120 " + quoted((programs / "pelmark-sync").string()) + " " +
                      arguments + " 2>&1"});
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
    EXPECT_EQ(outcome.status, exit_status::kSyncSetupIncomplete) << folder << ": " << outcome.output;
    EXPECT_TRUE(
        holds(outcome.output, std::string("pelmark-sync: no vdirsyncer pair in vdirsyncer.conf syncs the "
                                          "folder ") +
                                  folder + "; nothing was synced"))
        << outcome.output;
    EXPECT_FALSE(fs::exists(fs::path(folder) / ".things.sync")) << folder;
  }
  // A pair named on the command line that is not the one syncing the folder: refused too.
  EXPECT_EQ(syncScript("calendars/tolva other").status, exit_status::kSyncSetupIncomplete);
}

TEST_F(SyncScript, AFailedServerSyncHasItsOwnStatus) {
  // Nothing listens on the discard port of the loopback interface: vdirsyncer fails.
  writeFile("vdirsyncer.conf", configFor(dir.path() / "calendars", "http://127.0.0.1:9/"));
  const ToolRun outcome = syncScript("calendars/tolva");
  EXPECT_EQ(outcome.status, exit_status::kServerSyncFailed) << outcome.output;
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
    EXPECT_EQ(missing.status, exit_status::kNotRun) << arguments << ": " << missing.output;
    EXPECT_TRUE(holds(missing.output,
                      "pelmark-sync: File not found: gone; create it with `: > gone`; nothing was synced"))
        << missing.output;
    EXPECT_FALSE(holds(missing.output, "vdirsyncer")) << missing.output;
    EXPECT_FALSE(fs::exists("gone"));
  }
  fs::remove("tolva");
  EXPECT_EQ(syncScript("calendars/tolva").status, exit_status::kNotRun);
  EXPECT_FALSE(fs::exists("tolva"));

  // A chosen file that is there: its first step runs on it (the server then fails).
  writeFile("mine", "0316 2027 Lunch\r\n");
  const ToolRun chosen = syncScript("-f mine calendars/tolva");
  EXPECT_EQ(chosen.status, exit_status::kServerSyncFailed) << chosen.output;
  EXPECT_TRUE(fs::exists("calendars/tolva/.mine.sync"));
}

// Options come in any order, before DIR, after it or among the pairs, -f and --file in each of
// their forms; the first step then runs on the file they name (the server is not there, so the
// script ends at the second step).
TEST_F(SyncScript, TakesItsOptionsInAnyOrderAndForm) {
  writeFile("vdirsyncer.conf", configWith(dir.path() / "calendars", kNoServer, "[\"tolva\", \"things\"]"));
  writeFile("mine", "0316 2027 Lunch\r\n");
  const struct {
    const char* arguments;
    const char* state;
  } cases[] = {
      {"calendars/tolva -f mine", "calendars/tolva/.mine.sync"},
      {"--file=mine calendars/tolva", "calendars/tolva/.mine.sync"},
      {"calendars/tolva reminders --file=mine", "calendars/tolva/.mine.sync"},
      {"-fmine calendars/tolva", "calendars/tolva/.mine.sync"},
      {"calendars/things --file mine --tavrin", "calendars/things/.mine.sync"},
      {"calendars/tolva --force-delete", "calendars/tolva/.tolva.sync"},
      {"--tavrin -- calendars/things", "calendars/things/.things.sync"},
  };
  for (const auto& row : cases) {
    fs::remove_all("calendars/tolva");
    fs::remove_all("calendars/things");
    const ToolRun outcome = syncScript(row.arguments);
    EXPECT_EQ(outcome.status, exit_status::kServerSyncFailed) << row.arguments << ": " << outcome.output;
    EXPECT_TRUE(holds(outcome.output, "pelmark-sync: vdirsyncer sync failed with status ")) << outcome.output;
    EXPECT_TRUE(fs::exists(row.state)) << row.arguments;
  }
}

TEST_F(SyncScript, RefusesABadCommandLineBeforeAnythingRuns) {
  writeFile("vdirsyncer.conf", configFor(dir.path() / "calendars", kNoServer));
  const struct {
    const char* arguments;
    const char* said;
  } cases[] = {
      {"-f mine -f other calendars/tolva", "pelmark-sync: -f given twice"},
      {"calendars/tolva --file=a --file=b", "pelmark-sync: --file given twice"},
      {"calendars/tolva -x", "pelmark-sync: unknown option -x"},
      {"--tavrin calendars/tolva --pelmark", "pelmark-sync: --tavrin and --pelmark cannot be used together"},
      {"calendars/tolva -f", "pelmark-sync: -f needs the reminder file after it"},
      {"--force-delete", "pelmark-sync: DIR, the folder of .ics files, is missing"},
  };
  for (const auto& row : cases) {
    const ToolRun outcome = syncScript(row.arguments);
    EXPECT_EQ(outcome.status, exit_status::kNotRun) << row.arguments << ": " << outcome.output;
    EXPECT_TRUE(holds(outcome.output, row.said)) << row.arguments << ": " << outcome.output;
    EXPECT_TRUE(holds(outcome.output, "Usage: pelmark-sync ")) << outcome.output;
    EXPECT_FALSE(fs::exists("calendars/tolva/.tolva.sync")) << row.arguments;
  }
}

TEST_F(SyncScript, HelpFitsEightyColumnsAndTheVersionIsThePrograms) {
  for (const char* arguments : {"--help", "calendars/tolva -h"}) {
    const ToolRun help = syncScript(arguments);
    EXPECT_EQ(help.status, exit_status::kSucceeded) << help.output;
    std::size_t at = 0;
    while (at < help.output.size()) {
      const std::size_t end = help.output.find('\n', at);
      const std::string line = help.output.substr(at, end - at);
      EXPECT_LE(line.size(), 80u) << line;
      at = end == std::string::npos ? help.output.size() : end + 1;
    }
    for (const char* option :
         {"--tavrin", "-f, --file FILE", "--force-delete", "--verbose", "--version", "PAIR"}) {
      EXPECT_TRUE(holds(help.output, option)) << option << " in:\n" << help.output;
    }
  }
  const ToolRun version = syncScript("--version");
  EXPECT_EQ(version.status, exit_status::kSucceeded);
  const PipedRun programs = runBuiltProgram("pelmark", {"--version"});
  ASSERT_TRUE(programs.output.starts_with("pelmark ")) << programs.output;
  EXPECT_EQ(version.output, "pelmark-sync " + programs.output.substr(8));
}

// Without vdirsyncer (or the python3 that reads its configuration) nothing runs, and the
// refusal names the package that brings it.
TEST_F(SyncScript, AMissingToolIsNamedWithItsPackageBeforeAnythingRuns) {
  writeFile("vdirsyncer.conf", configFor(dir.path() / "calendars", kNoServer));
  for (const std::string missing : {"vdirsyncer", "python3"}) {
    const fs::path tools = dir.path() / ("tools-without-" + missing);
    fs::create_directories(tools);
    for (const std::string tool : {"dirname", "sed", "mktemp", "cat", "rm", "vdirsyncer", "python3"}) {
      if (tool == missing) continue;
      const ToolRun found = runTool({"/bin/sh", "-c", "command -v " + tool});
      ASSERT_EQ(found.status, exit_status::kSucceeded) << tool;
      fs::create_symlink(found.output.substr(0, found.output.find('\n')), tools / tool);
    }
    const ToolRun outcome = syncScript("calendars/tolva", tools.string());
    EXPECT_EQ(outcome.status, exit_status::kSyncSetupIncomplete) << outcome.output;
    EXPECT_EQ(outcome.output, "pelmark-sync: " + missing + " not found; install it (apt-get install " +
                                  missing + ") and run the sync again; nothing was synced\n");
    EXPECT_FALSE(fs::exists("calendars/tolva/.tolva.sync"));
  }
}

// The refusal of the other program's folder, through the script: before anything is written,
// with the script's command for that folder.
TEST_F(SyncScript, RefusesTheOtherProgramsFolderBeforeAnythingIsWritten) {
  writeFile("vdirsyncer.conf", configWith(dir.path() / "calendars", kNoServer, "[\"tolva\", \"things\"]"));
  ASSERT_EQ(runBuiltProgram("tavrin", {"--sync", "calendars/things"}).status, exit_status::kSucceeded);
  const std::string before = readFile("tolva");
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator("calendars/things")) files += entry.is_regular_file();
  const ToolRun outcome = syncScript("calendars/things");
  EXPECT_EQ(outcome.status, exit_status::kNotRun) << outcome.output;
  const std::string folder = (dir.path() / "calendars/things").string();
  EXPECT_TRUE(holds(outcome.output, folder + " is tavrin's folder, not pelmark's")) << outcome.output;
  EXPECT_TRUE(holds(outcome.output, "`pelmark-sync --tavrin " + folder + "`")) << outcome.output;
  EXPECT_FALSE(holds(outcome.output, "vdirsyncer sync failed")) << outcome.output;
  std::size_t filesAfter = 0;
  for (const auto& entry : fs::directory_iterator("calendars/things")) filesAfter += entry.is_regular_file();
  EXPECT_EQ(filesAfter, files);
  EXPECT_EQ(readFile("tolva"), before);
}

// How vdirsyncer reads its configuration decides which folders it syncs; the script reads it
// the same way, through a real server: a folder that reaches the server is taken, and one that
// would not is refused before anything runs.
struct ConfigurationCase {
  const char* what;
  const char* collections;
  const char* fileext;
  const char* arguments;
  int status;
};

TEST(SyncScriptConfiguration, IsReadAsVdirsyncerReadsItAndNothingEndsWellThatMissedTheServer) {
  if (const std::string missing = missingSyncTools(); !missing.empty()) GTEST_SKIP() << missing;
  if (!ical::icalendarSupported())
    GTEST_SKIP() << "built without libical (install libical-dev): no --sync to test";
  const ConfigurationCase cases[] = {
      {"a collection named apart on each side", R"([["mine", "tolva", "reminders-on-server"]])", ".ics",
       "calendars/tolva", exit_status::kSucceeded},
      {"that collection by its name for the command line", R"([["mine", "tolva", "reminders-on-server"]])",
       ".ics", "calendars/tolva reminders/mine", exit_status::kSucceeded},
      {"the collections found on this side", R"(["from a"])", ".ics", "calendars/tolva",
       exit_status::kSucceeded},
      {"the collections found on the server's side", R"(["from b", "tolva"])", ".ics", "calendars/tolva",
       exit_status::kSucceeded},
      {"a folder name typed wrong, with the collections found", R"(["from a"])", ".ics", "calendars/tolvaa",
       exit_status::kSyncSetupIncomplete},
      {"one collection of the pair, not the folder's", R"(["tolva", "things"])", ".ics",
       "calendars/tolva reminders/things", exit_status::kSyncSetupIncomplete},
      {"the folder's collection named", R"(["tolva", "things"])", ".ics", "calendars/tolva reminders/tolva",
       exit_status::kSucceeded},
      {"events kept under another extension", R"(["tolva"])", ".ical", "calendars/tolva",
       exit_status::kSyncSetupIncomplete},
  };
  for (const ConfigurationCase& row : cases) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    CalendarServer server(dir.path() / "server");
    ASSERT_TRUE(server.running());
    writeFile("tolva", "0315 2027 Dentist\r\n");
    fs::create_directories("calendars/tolva");
    writeFile("vdirsyncer.conf",
              configWith(dir.path() / "calendars", server.url(), row.collections, row.fileext));
    const ToolRun discovered = runTool(
        {"/bin/sh", "-c", "yes | VDIRSYNCER_CONFIG=vdirsyncer.conf timeout 120 vdirsyncer discover 2>&1"});
    ASSERT_EQ(discovered.status, exit_status::kSucceeded) << discovered.output;
    const ToolRun outcome = syncScript(row.arguments);
    EXPECT_EQ(outcome.status, row.status) << outcome.output;
    // Whether the reminder reached the server: its event among the server's files.
    bool onServer = false;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path() / "server")) {
      onServer = onServer || (entry.is_regular_file() && holds(readFile(entry.path()), "SUMMARY:Dentist"));
    }
    EXPECT_EQ(onServer, row.status == exit_status::kSucceeded) << outcome.output;
    if (row.status == exit_status::kSyncSetupIncomplete) {
      EXPECT_TRUE(holds(outcome.output, "; nothing was synced\n")) << outcome.output;
      EXPECT_FALSE(fs::exists("calendars/tolvaa"));
      EXPECT_FALSE(fs::exists("calendars/tolva/.tolva.sync"));
    }
  }
}

class ScriptOnTwoMachines : public TwoMachinesTest {};

// Quiet when all went well, so that a timer mails only trouble; the steps' reports with
// --verbose, and with the reason when a step fails.
TEST_F(ScriptOnTwoMachines, TheScriptIsQuietWhenAllWentWellAndShowsTheReportsWhenNot) {
  a_->add("0315 2027 Dentist");
  const ToolRun quiet = a_->trySync();
  EXPECT_EQ(quiet.status, exit_status::kSucceeded) << quiet.output;
  EXPECT_EQ(quiet.output, "");

  a_->add("0316 2027 Lunch");
  const ToolRun verbose = a_->trySync("-v calendars/tolva");
  EXPECT_EQ(verbose.status, exit_status::kSucceeded) << verbose.output;
  EXPECT_TRUE(holds(verbose.output, "Added to calendars/tolva: ")) << verbose.output;
  EXPECT_TRUE(holds(verbose.output, "pelmark --sync calendars/tolva: 1 event added to")) << verbose.output;

  // Every reminder gone from the file is refused: the report and the reason are shown.
  writeFile(a_->home() / "tolva", "");
  const ToolRun refused = a_->trySync();
  EXPECT_EQ(refused.status, exit_status::kNotRun) << refused.output;
  EXPECT_TRUE(holds(refused.output, "pelmark: --sync calendars/tolva: ")) << refused.output;
  EXPECT_TRUE(holds(refused.output, "--force-delete")) << refused.output;
  EXPECT_TRUE(holds(refused.output, "pelmark-sync: pelmark --sync calendars/tolva failed with status 2\n"))
      << refused.output;
}

// --force-delete is the user's word for every step that would refuse an emptied side: the
// program's sync, which refuses to empty the folder, and vdirsyncer's, which refuses to empty
// the server; on the other machine the same two for the emptied server.
TEST_F(ScriptOnTwoMachines, ForceDeleteReachesTheProgramsStepsAndVdirsyncers) {
  for (const char* line : {"0315 2027 Dentist", "0316 2027 Lunch", "0002 WEEK Choir"}) a_->add(line);
  a_->sync();
  b_->sync();
  ASSERT_EQ(b_->lines().size(), 3u);

  writeFile(a_->home() / "tolva", "");
  EXPECT_EQ(a_->trySync().status, exit_status::kNotRun);
  const ToolRun emptied = a_->trySync("calendars/tolva --force-delete");
  EXPECT_EQ(emptied.status, exit_status::kSucceeded) << emptied.output;

  const ToolRun unforced = b_->trySync();
  EXPECT_NE(unforced.status, exit_status::kSucceeded) << unforced.output;
  EXPECT_EQ(b_->lines().size(), 3u);
  const ToolRun forced = b_->trySync("--force-delete calendars/tolva");
  EXPECT_EQ(forced.status, exit_status::kSucceeded) << forced.output;
  EXPECT_TRUE(b_->lines().empty());
  EXPECT_TRUE(a_->lines().empty());
}

// vdirsyncer's conflict resolution through the script: two sides of one event that differ in
// the occurrences each took out (and in their books) become one, the same bytes in both files;
// any other difference leaves both files as they were, with the reason.
TEST_F(SyncScript, ResolvesAConflictOfExceptionsAndLeavesAnyOtherAlone) {
  const auto event = [](const std::string& lines, const std::string& end = "\r\n",
                        const std::string& title = "Bins out") {
    std::string text =
        "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Phone Maker//Calendar 17.2//EN\nBEGIN:VEVENT\n"
        "UID:bins-1\n" +
        lines + "SUMMARY:" + title +
        "\nBEGIN:VALARM\nTRIGGER:-PT30M\nEND:VALARM\nEND:VEVENT\nEND:VCALENDAR\n";
    std::string out;
    for (const char c : text) out += c == '\n' ? end : std::string(1, c);
    return out;
  };
  const std::string start =
      "DTSTAMP:20260301T101600Z\nDTSTART;VALUE=DATE:20260302\nRRULE:FREQ=WEEKLY;INTERVAL=2\n";
  const std::string timed = "DTSTART;TZID=Europe/Berlin:20260302T070000\nRRULE:FREQ=WEEKLY\n";
  const struct {
    const char* what;
    std::string a, b;
    int status;
    std::string merged;  // both files afterwards; "" when they stay as they were
  } cases[] = {
      {"an occurrence taken out on each side",
       event("DTSTAMP:20260301T101600Z\nDTSTART;VALUE=DATE:20260302\nEXDATE;VALUE=DATE:20260330\n"
             "RRULE:FREQ=WEEKLY;INTERVAL=2\n"),
       event("DTSTAMP:20260402T080000Z\nDTSTART;VALUE=DATE:20260302\nRRULE:FREQ=WEEKLY;INTERVAL=2\n"
             "EXDATE;VALUE=DATE:20260413\nSEQUENCE:3\n"),
       exit_status::kSucceeded,
       event("DTSTAMP:20260402T080000Z\nDTSTART;VALUE=DATE:20260302\nEXDATE;VALUE=DATE:20260330\n"
             "RRULE:FREQ=WEEKLY;INTERVAL=2\nEXDATE;VALUE=DATE:20260413\nSEQUENCE:3\n")},
      {"one side's exceptions among the other's", event(start + "EXDATE;VALUE=DATE:20260330\n"),
       event(start + "EXDATE;VALUE=DATE:20260330,20260413\n"), exit_status::kSucceeded,
       event(start + "EXDATE;VALUE=DATE:20260330,20260413\n")},
      {"timed occurrences, line feeds alone",
       event(timed + "EXDATE;TZID=Europe/Berlin:20260309T070000\nEXDATE;TZID=Europe/Berlin:20260316T070000\n",
             "\n"),
       event(timed, "\n"), exit_status::kSucceeded,
       event("DTSTART;TZID=Europe/Berlin:20260302T070000\n"
             "EXDATE;TZID=Europe/Berlin:20260309T070000,20260316T070000\nRRULE:FREQ=WEEKLY\n",
             "\n")},
      {"a title changed on one side", event(start + "EXDATE;VALUE=DATE:20260330\n"),
       event(start, "\r\n", "Bins out early"), exit_status::kFailed, ""},
      {"a rule changed on one side", event(start),
       event("DTSTAMP:20260301T101600Z\nDTSTART;VALUE=DATE:20260302\nRRULE:FREQ=WEEKLY;INTERVAL=3\n"
             "EXDATE;VALUE=DATE:20260330\n"),
       exit_status::kFailed, ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    writeFile("a.ics", row.a);
    writeFile("b.ics", row.b);
    const ToolRun outcome = syncScript("--resolve-conflict a.ics b.ics");
    EXPECT_EQ(outcome.status, row.status) << outcome.output;
    if (row.status == exit_status::kSucceeded) {
      EXPECT_EQ(outcome.output, "");
      EXPECT_EQ(readFile("a.ics"), row.merged);
      EXPECT_EQ(readFile("b.ics"), row.merged);
    } else {
      EXPECT_TRUE(
          holds(outcome.output, "pelmark-sync: the event bins-1 \"Bins out\" was changed on both sides"))
          << outcome.output;
      EXPECT_EQ(readFile("a.ics"), row.a);
      EXPECT_EQ(readFile("b.ics"), row.b);
    }
  }
}

// The sync's own event for a line, unchanged since the sync wrote it, holds no one's change: in
// a conflict it gives way to the other side's change of that reminder (a phone retitled it, or
// left its calendar empty), on whichever side it stands, the same bytes in both files. An own
// event changed since is a change like any other, and two changes stay as they are.
TEST_F(SyncScript, TheSyncsOwnUnchangedEventGivesWayInAConflict) {
  const fs::path programs = fixedDayProgramFolder(fs::current_path() / ".programs");
  const ToolRun synced =
      runTool({(programs / "pelmark").string(), "-f", "tolva", "--sync", "calendars/tolva"});
  ASSERT_EQ(synced.status, exit_status::kSucceeded) << synced.output;
  std::string own;
  for (const auto& entry : fs::directory_iterator("calendars/tolva"))
    if (entry.path().extension() == ".ics") own = readFile(entry.path());
  ASSERT_NE(own.find("X-PELMARK-LINE:"), std::string::npos) << own;
  const auto changed = [&own](const std::string& from, const std::string& to) {
    std::string text = own;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const std::string retitled = changed("SUMMARY:Dentist", "SUMMARY:Dentist at 9");
  const std::string movedDay = changed("DTSTART;VALUE=DATE:20270315", "DTSTART;VALUE=DATE:20270316");
  const std::string copyTwo = changed("@pelmark\r\n", "-2@pelmark\r\n");
  const std::string emptied =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone Maker//Calendar 17.2//EN\r\nEND:VCALENDAR\r\n";
  const struct {
    const char* what;
    std::string a, b;
    int status;
    std::string merged;  // both files afterwards; "" when they stay as they were
  } cases[] = {
      {"retitled on the server", own, retitled, 0, retitled},
      {"retitled in the folder", retitled, own, 0, retitled},
      {"left empty on the server", own, emptied, 0, emptied},
      {"another copy's own event against a change", copyTwo, movedDay, 0, movedDay},
      {"changed on both sides", retitled, movedDay, 1, ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    writeFile("a.ics", row.a);
    writeFile("b.ics", row.b);
    const ToolRun outcome = syncScript("--resolve-conflict a.ics b.ics");
    EXPECT_EQ(outcome.status, row.status) << outcome.output;
    EXPECT_EQ(readFile("a.ics"), row.status == exit_status::kSucceeded ? row.merged : row.a);
    EXPECT_EQ(readFile("b.ics"), row.status == exit_status::kSucceeded ? row.merged : row.b);
  }
}

// The program's own event for a timed line as machines in two zones write it (a timed line's
// event that an earlier version wrote all day, written anew on both before they met): the
// folder's side is the export of its line there, unchanged, and gives way to the server's, on
// either machine.
TEST_F(SyncScript, AnOwnTimedEventWrittenInTwoZonesGivesWayToTheServersSide) {
  const fs::path programs = fixedDayProgramFolder(fs::current_path() / ".programs");
  const std::optional<std::string> zoneBefore =
      std::getenv("TZ") != nullptr ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
  const auto inZone = [](const char* zone) { ::setenv("TZ", zone, 1); };
  writeFile("timed", "0320 2026 15:00 Haircut @ Salon\r\n");
  std::map<std::string, std::string> eventIn;
  for (const char* zone : {"Europe/Berlin", "America/New_York"}) {
    inZone(zone);
    const std::string folder = std::string("calendars/") + (zone[0] == 'E' ? "berlin" : "newyork");
    const ToolRun synced = runTool({(programs / "pelmark").string(), "-f", "timed", "--sync", folder});
    ASSERT_EQ(synced.status, exit_status::kSucceeded) << synced.output;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".ics") eventIn[zone] = readFile(entry.path());
    ASSERT_NE(eventIn[zone].find(std::string("DTSTART;TZID=") + zone), std::string::npos) << eventIn[zone];
  }
  const struct {
    const char* zone;  // the machine's, whose folder side a is
    const char* server;
  } machines[] = {{"Europe/Berlin", "America/New_York"}, {"America/New_York", "Europe/Berlin"}};
  for (const auto& machine : machines) {
    SCOPED_TRACE(machine.zone);
    inZone(machine.zone);
    writeFile("a.ics", eventIn[machine.zone]);
    writeFile("b.ics", eventIn[machine.server]);
    const ToolRun outcome = syncScript("--resolve-conflict a.ics b.ics");
    EXPECT_EQ(outcome.status, exit_status::kSucceeded) << outcome.output;
    EXPECT_EQ(readFile("a.ics"), eventIn[machine.server]);
    EXPECT_EQ(readFile("b.ics"), eventIn[machine.server]);
  }
  if (zoneBefore) {
    ::setenv("TZ", zoneBefore->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
}

}  // namespace
}  // namespace pel::testing
