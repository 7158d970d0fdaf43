#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/errors/exit_status.h"
#include "core/ical/ical_exchange.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

// The reminder file chosen on the command line or by the environment, in every mode of both
// programs: the run reads and writes that file and the files named after it beside it, and
// leaves the current folder alone.
namespace pel::testing {
namespace {

namespace fs = std::filesystem;

struct Program {
  std::string name;
  std::string ownFile;   // what the current folder would hold without a choice
  std::string variable;  // the environment variable that chooses another file
};
const Program kPrograms[] = {{"pelmark", "tolva", "PELMARK_FILE"}, {"tavrin", "things", "TAVRIN_FILE"}};

// The ways of naming `file`: each gives the words before the mode's own and the settings.
struct Choice {
  std::string label;
  std::vector<std::string> words;
  std::vector<std::string> environment;
};
std::vector<Choice> choicesOf(const Program& program, const std::string& file) {
  return {
      {"-f", {"-f", file}, {}},
      {"--file=", {"--file=" + file}, {}},
      {"variable", {}, {program.variable + "=" + file}},
      // The option wins over the variable.
      {"option over variable", {"--file", file}, {program.variable + "=elsewhere/not-this-one"}},
  };
}

PipedRun runOn(const Program& program, const Choice& choice, std::vector<std::string> modeWords,
               std::string keys = "") {
  PipedProgram run;
  run.program = programPath(program.name);
  run.arguments = choice.words;
  run.arguments.insert(run.arguments.end(), modeWords.begin(), modeWords.end());
  run.environment = choice.environment;
  run.keys = std::move(keys);
  run.patience = std::chrono::milliseconds(20000);
  return runPipedProgram(run);
}

// Everything in the current folder but the folder "elsewhere" that holds the chosen file.
std::vector<std::string> strayFiles() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) {
    if (entry.path().filename() != "elsewhere") names.push_back(entry.path().filename().string());
  }
  return names;
}

constexpr const char* kFile = "elsewhere/my cal";
constexpr const char* kLines = "0315 2026 Dentist at 3\r\n0316 2026 Pay rent\r\n";

TEST(ChosenReminderFile, EveryModeWorksOnTheChosenFileAndLeavesTheCurrentFolderAlone) {
  struct Mode {
    std::string label;
    std::vector<std::string> words;
    std::string keys;
    std::string expectedOutput;  // a part of standard output
    std::string expectedLine;    // a line the chosen file holds afterwards
  };
  for (const Program& program : kPrograms) {
    const Mode modes[] = {
        {"agenda", {"--agenda=2"}, "", "2026-03-16 Mon Pay rent", ""},
        {"screen", {}, program.name == "pelmark" ? "" : "E", "Dentist at 3", ""},
        {"screen add",
         {},
         program.name == "pelmark" ? "AY\rdec\r25\rChristmas\r\rQ\r" : "AChristmas\r\rE",
         "",
         program.name == "pelmark" ? "1225 YEAR Christmas" : "0315 2026 Christmas"},
        // The events are named after the file, not the way to it.
        {"export", {"--export-ics"}, "", "\r\nUID:my cal-", ""},
    };
    for (const Choice& choice : choicesOf(program, kFile)) {
      for (const Mode& mode : modes) {
        SCOPED_TRACE(program.name + " " + choice.label + " " + mode.label);
        if (mode.label == "export" && !ical::icalendarSupported()) continue;
        TempDir dir;
        fs::create_directory("elsewhere");
        writeFile(kFile, kLines);
        const PipedRun outcome = runOn(program, choice, mode.words, mode.keys);
        EXPECT_EQ(outcome.status, exit_status::kSucceeded) << outcome.errors;
        EXPECT_TRUE(holds(outcome.output, mode.expectedOutput)) << outcome.output;
        if (!mode.expectedLine.empty()) {
          EXPECT_TRUE(holds(readFile(kFile), mode.expectedLine + "\r\n")) << readFile(kFile);
        } else {
          EXPECT_EQ(readFile(kFile), kLines);
        }
        EXPECT_EQ(strayFiles(), std::vector<std::string>{});
      }
    }
  }
}

TEST(ChosenReminderFile, WritersKeepTheirBackupLockAndSetAsideFilesBesideIt) {
  // pelmark's purge: the backup and the lock are named after the chosen file, beside it.
  for (const Choice& choice : choicesOf(kPrograms[0], kFile)) {
    SCOPED_TRACE(choice.label);
    TempDir dir;
    fs::create_directory("elsewhere");
    writeFile(kFile, kLines);
    // S sets the first line aside; the second is kept.
    const PipedRun outcome = runOn(kPrograms[0], choice, {}, "PE\rS\r\r\rQ\r");
    EXPECT_EQ(outcome.status, exit_status::kSucceeded) << outcome.errors;
    EXPECT_EQ(readFile(std::string(kFile) + ".bak"), kLines);
    EXPECT_TRUE(fs::exists("elsewhere/.my cal.lock"));
    EXPECT_EQ(strayFiles(), std::vector<std::string>{});
  }
}

TEST(ChosenReminderFile, PelmarkCreatesAMissingChosenFileWithItsSeedLineThere) {
  for (const Choice& choice : choicesOf(kPrograms[0], kFile)) {
    SCOPED_TRACE(choice.label);
    TempDir dir;
    fs::create_directory("elsewhere");
    const PipedRun outcome = runOn(kPrograms[0], choice, {}, "Q\r");
    EXPECT_EQ(outcome.status, exit_status::kSucceeded) << outcome.errors;
    EXPECT_EQ(readFile(kFile), "0101 YEAR Happy New Year!!!\r\n");
    EXPECT_EQ(strayFiles(), std::vector<std::string>{});
  }
}

TEST(ChosenReminderFile, ImportAndSyncWorkOnTheChosenFile) {
  if (!ical::icalendarSupported()) GTEST_SKIP() << "built without libical (install libical-dev)";
  const std::string event =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:a@test\r\n"
      "DTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20270101\r\nSUMMARY:Party\r\nEND:VEVENT\r\n"
      "END:VCALENDAR\r\n";
  for (const Program& program : kPrograms) {
    for (const Choice& choice : choicesOf(program, kFile)) {
      SCOPED_TRACE(program.name + " " + choice.label);
      TempDir dir;
      fs::create_directory("elsewhere");
      writeFile(kFile, kLines);
      writeFile("elsewhere/in.ics", event);
      const PipedRun imported = runOn(program, choice, {"--import-ics", "elsewhere/in.ics"});
      EXPECT_EQ(imported.status, exit_status::kSucceeded) << imported.errors;
      EXPECT_EQ(readFile(kFile), std::string(kLines) + "0101 2027 Party\r\n");

      const PipedRun synced = runOn(program, choice, {"--sync", "elsewhere/calendar"});
      EXPECT_EQ(synced.status, exit_status::kSucceeded) << synced.errors;
      // The sync's state is named after the chosen file, inside the folder.
      EXPECT_TRUE(fs::exists("elsewhere/calendar/.my cal.sync"));
      std::size_t events = 0;
      for (const auto& entry : fs::directory_iterator("elsewhere/calendar"))
        events += entry.path().extension() == ".ics";
      EXPECT_EQ(events, 3u);
      EXPECT_EQ(strayFiles(), std::vector<std::string>{});
    }
  }
}

// tavrin's T lists the file through the shell: a name with blanks and quotes stays one word.
TEST(ChosenReminderFile, TavrinListsAChosenFileWhateverItsName) {
  for (const Choice& choice : choicesOf(kPrograms[1], "elsewhere/it's mine")) {
    SCOPED_TRACE(choice.label);
    TempDir dir;
    fs::create_directory("elsewhere");
    writeFile("elsewhere/it's mine", kLines);
    const PipedRun outcome = runOn(kPrograms[1], choice, {}, "TE");
    EXPECT_EQ(outcome.status, exit_status::kSucceeded) << outcome.errors;
    EXPECT_TRUE(holds(outcome.output, "0315 2026 Dentist at 3\n0316 2026 Pay rent\n")) << outcome.output;
  }
}

TEST(ChosenReminderFile, AnEmptyVariableLeavesTheProgramsOwnFile) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    TempDir dir;
    writeFile(program.ownFile, kLines);
    const PipedRun outcome = runOn(program, Choice{"empty", {}, {program.variable + "="}}, {"--agenda"});
    EXPECT_EQ(outcome.status, exit_status::kSucceeded) << outcome.errors;
    EXPECT_EQ(outcome.output, "2026-03-15 Sun Dentist at 3\n");
  }
}

}  // namespace
}  // namespace pel::testing
