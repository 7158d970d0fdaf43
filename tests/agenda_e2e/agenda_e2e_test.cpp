/*
 * Runs the built pelmark and tavrin as separate processes and checks exit status, standard output,
 * error text and what is left on disk. A test typically makes a temporary directory, writes the
 * reminder file there under the name the program looks for, calls runAgenda and compares whole
 * outputs. JSON is read back by python3, so a parser independent of the programs judges it. The
 * expected weekdays and dates hold only for the fixed day, so a change of that day means new
 * expectations throughout.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

// The built programs asked for their plain agenda, with standard input and output files rather
// than a terminal, on the fixed day 15 March 2026 (a Sunday).
namespace pel::testing {
namespace {

// Holds dated records for the 15th and 16th, a monthly one for the 17th, a daily and a weekly one.
// The comma in "Water plants, twice" shows where the displayed text is cut, and the record
// starting with "xx" must appear in no output.
const char* const kReminders =
    "0315 2026 Dentist at 3\r\n0316 2026 Pay rent\r\n0017 MONT Water plants, twice\r\n0000 DALY Vitamins\r\n"
    "0000 WEEK Choir\r\nxx0316 2026 set aside\r\n";

// Pairs a program with the reminder file it opens when the command line names none.
struct Program {
  std::string name;
  std::string file;
};
// Tests that loop over this table hold both programs to the same behaviour; where they differ, the
// test branches on the name.
const Program kPrograms[] = {{"pelmark", "tolva"}, {"tavrin", "things"}};

PipedRun runAgenda(const std::string& program, std::vector<std::string> arguments) {
  PipedProgram run;
  run.program = programPath(program);
  run.arguments = std::move(arguments);
  // Twenty seconds is the limit for a run that blocks; the test with the pipe reads the result
  // from outcome.hung.
  run.patience = std::chrono::milliseconds(20000);
  return runPipedProgram(run);
}

// The programs differ in one listing rule: pelmark shows the daily Vitamins, tavrin leaves them
// out.
TEST(AgendaProgram, ListsTodayAndTheNextDaysWithNothingElseOnStandardOutput) {
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    std::string expected;
  };
  // With --agenda=3 from 16 March the days are the 16th, 17th and 18th. On the 18th only the daily
  // record applies, so tavrin prints nothing for it: a day without reminders gets no line. Choir
  // appears on Sunday the 15th alone.
  const Case cases[] = {
      {"pelmark", {"--agenda"}, "2026-03-15 Sun Dentist at 3\n2026-03-15 Sun Vitamins\n2026-03-15 Sun Choir\n"},
      {"tavrin", {"--agenda"}, "2026-03-15 Sun Dentist at 3\n2026-03-15 Sun Choir\n"},
      {"pelmark",
       {"--agenda=3", "3/16/2026"},
       "2026-03-16 Mon Pay rent\n2026-03-16 Mon Vitamins\n2026-03-17 Tue Water plants\n2026-03-17 Tue Vitamins\n"
       "2026-03-18 Wed Vitamins\n"},
      {"tavrin", {"--agenda=3", "march", "16"}, "2026-03-16 Mon Pay rent\n2026-03-17 Tue Water plants\n"},
  };
  for (const Case& c : cases) {
    // Must stand before writeFile: the file names are relative, and the program looks for them in
    // the directory set up here.
    TempDir dir;
    const std::string file = c.program == "pelmark" ? "tolva" : "things";
    writeFile(file, kReminders);
    const PipedRun outcome = runAgenda(c.program, c.arguments);
    EXPECT_EQ(outcome.status, exit_status::kSucceeded) << c.program << " " << c.arguments.front() << "\n"
                                                       << outcome.errors;
    EXPECT_EQ(outcome.output, c.expected) << c.program << " " << c.arguments.front();
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(readFile(file), kReminders) << "the agenda only reads the file";
    EXPECT_FALSE(std::filesystem::exists(file + ".bak"));
  }
}

TEST(AgendaProgram, JsonIsOneArrayARealParserReads) {
  for (const Program& program : kPrograms) {
    TempDir dir;
    // The added record carries what JSON cannot take raw: a lone 0xE9 byte, which is not valid
    // UTF-8, double quotes and a tab. The space after \xe9 also ends the hex escape, which would
    // otherwise swallow following hex digits.
    writeFile(program.file, std::string(kReminders) + "0316 YEAR caf\xe9 \"tab\"\there\r\n");
    const PipedRun outcome = runAgenda(program.name, {"--agenda=2", "--json"});
    ASSERT_EQ(outcome.status, exit_status::kSucceeded) << outcome.errors;
    writeFile("agenda.json", outcome.output);
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/python3")) << "the JSON is read back by python3";
    // Opening the file as UTF-8 makes python3 fail on any invalid byte, and ascii() keeps its own
    // output plain whatever the locale.
    const ToolRun parsed = runTool({"/usr/bin/python3", "-c",
                                    "import json, sys\n"
                                    "for e in json.load(open(sys.argv[1], encoding='utf-8')):\n"
                                    "    print(e['date'], e['kind'], ascii(e['text']))\n",
                                    "agenda.json"});
    ASSERT_EQ(parsed.status, exit_status::kSucceeded) << outcome.output;
    const std::string daily = program.name == "pelmark" ? "2026-03-15 daily 'Vitamins'\n" : "";
    const std::string nextDaily = program.name == "pelmark" ? "2026-03-16 daily 'Vitamins'\n" : "";
    // Entries of one day follow the order of the records in the file. The 0xE9 byte comes back as
    // U+FFFD, the replacement character, while the quotes and the tab survive the round trip.
    EXPECT_EQ(parsed.output, "2026-03-15 once 'Dentist at 3'\n" + daily + "2026-03-15 weekly 'Choir'\n" +
                                 "2026-03-16 once 'Pay rent'\n" + nextDaily +
                                 "2026-03-16 yearly 'caf\\ufffd \"tab\"\\there'\n")
        << program.name;
  }
}

// The dates scripts write: ISO, as the agenda prints them, and month first with numbers.
TEST(AgendaProgram, StartsOnTheDateAScriptWrites) {
  const std::string lines = "1225 2026 Christmas\r\n1226 2026 Boxing day\r\n0120 2027 Meeting\r\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string expected;
  };
  // Both programs must give the same text for each case. The three days from 12/25/2026 print only
  // two lines because nothing is due on the 27th, and "--" before the date must not change how it
  // is read.
  const Case cases[] = {
      {{"--agenda=2", "2026-12-25"}, "2026-12-25 Fri Christmas\n2026-12-26 Sat Boxing day\n"},
      {{"--agenda=3", "12/25/2026"}, "2026-12-25 Fri Christmas\n2026-12-26 Sat Boxing day\n"},
      {{"--agenda", "2027-01-20"}, "2027-01-20 Wed Meeting\n"},
      {{"--agenda", "--", "2027-01-20"}, "2027-01-20 Wed Meeting\n"},
  };
  for (const Program& program : kPrograms) {
    for (const Case& c : cases) {
      // The date is the last argument in every case, so it tells the cases apart in a failure
      // message.
      SCOPED_TRACE(program.name + " " + c.arguments.back());
      TempDir dir;
      writeFile(program.file, lines);
      const PipedRun outcome = runAgenda(program.name, c.arguments);
      EXPECT_EQ(outcome.status, exit_status::kSucceeded) << outcome.errors;
      EXPECT_EQ(outcome.output, c.expected);
    }
  }
}

// The screens show a line up to its first comma; a script gets the whole line besides.
TEST(AgendaProgram, JsonGivesTheWholeLineBesideTheShownText) {
  // The second record shows that quotes do not protect a comma: the shown text stops inside them,
  // at "Quoted, while line_text keeps everything after the date fields.
  const std::string lines =
      "0315 2026 Call mum at 10, then lunch\r\n"
      "0315 2026 \"Quoted, with comma\", and more\r\n"
      "0315 2026 Plain\r\n";
  for (const Program& program : kPrograms) {
    TempDir dir;
    writeFile(program.file, lines);
    const PipedRun outcome = runAgenda(program.name, {"--agenda", "--json"});
    ASSERT_EQ(outcome.status, exit_status::kSucceeded) << outcome.errors;
    writeFile("agenda.json", outcome.output);
    const ToolRun parsed = runTool({"/usr/bin/python3", "-c",
                                    "import json, sys\n"
                                    "for e in json.load(open(sys.argv[1], encoding='utf-8')):\n"
                                    "    print(repr(e['text']), repr(e['line_text']))\n",
                                    "agenda.json"});
    ASSERT_EQ(parsed.status, exit_status::kSucceeded) << outcome.output;
    EXPECT_EQ(parsed.output,
              "'Call mum at 10' 'Call mum at 10, then lunch'\n"
              "'\"Quoted' '\"Quoted, with comma\", and more'\n"
              "'Plain' 'Plain'\n")
        << program.name << "\n"
        << outcome.output;
  }
}

// A line longer than any read of the file, due on the day, comes whole, its text after the
// comma too; the lines after it are read as before.
TEST(AgendaProgram, JsonGivesTheWholeLineHoweverLong) {
  // Two different letters make a piece lost or repeated at the comma visible. The whole text is
  // 300000 + 2 + 600000 = 900002 characters, the 2 being the comma and the space.
  const std::string first(300'000, 'a');
  const std::string second(600'000, 'b');
  for (const Program& program : kPrograms) {
    TempDir dir;
    writeFile(program.file, "0315 2026 " + first + ", " + second + "\r\n0316 2026 next, day\r\n");
    const PipedRun outcome = runAgenda(program.name, {"--agenda=2", "--json"});
    ASSERT_EQ(outcome.status, exit_status::kSucceeded) << outcome.errors;
    writeFile("agenda.json", outcome.output);
    // Prints True when the long text matches and otherwise only its last 20 characters, so a
    // mismatch stays readable. The second record never equals the long text, and its 9 characters
    // are shown whole by the same slice.
    const ToolRun parsed = runTool({"/usr/bin/python3", "-c",
                                    "import json, sys\n"
                                    "for e in json.load(open(sys.argv[1], encoding='utf-8')):\n"
                                    "    t = e['line_text']\n"
                                    "    print(e['date'], len(t), t == 'a' * 300000 + ', ' + 'b' * 600000 or t[-20:])\n",
                                    "agenda.json"});
    ASSERT_EQ(parsed.status, exit_status::kSucceeded);
    EXPECT_EQ(parsed.output, "2026-03-15 900002 True\n2026-03-16 9 next, day\n") << program.name;
  }
}

TEST(AgendaProgram, AMissingFileIsNamedAndNotCreated) {
  for (const Program& program : kPrograms) {
    TempDir dir;
    // No file is written first, so anything found in the directory afterwards was made by the
    // program.
    const PipedRun outcome = runAgenda(program.name, {"--agenda=7"});
    EXPECT_EQ(outcome.status, exit_status::kFailed) << program.name;
    EXPECT_EQ(outcome.output, "");
    EXPECT_TRUE(holds(outcome.errors, program.name + ": ")) << outcome.errors;
    EXPECT_TRUE(holds(outcome.errors, program.file)) << outcome.errors;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << program.name;
  }
}

// A pipe would block the read and a folder gives nothing to read: both are refused at once.
TEST(AgendaProgram, AReminderFileThatIsNoRegularFileIsRefused) {
  for (const Program& program : kPrograms) {
    TempDir dir;
    // Nothing ever opens this pipe for writing, so a program that simply opened it for reading
    // would wait until the patience runs out.
    ASSERT_EQ(::mkfifo(program.file.c_str(), 0600), 0);
    PipedRun outcome = runAgenda(program.name, {"--agenda"});
    EXPECT_FALSE(outcome.hung) << program.name;
    EXPECT_EQ(outcome.status, exit_status::kFailed) << program.name;
    EXPECT_EQ(outcome.errors, program.name + ": the reminder file " + program.file + " is not a regular file\n");
    // The pipe has to go first, since a directory cannot be created under a name already in use by
    // something else.
    std::filesystem::remove(program.file);
    std::filesystem::create_directory(program.file);
    outcome = runAgenda(program.name, {"--agenda", "--json"});
    EXPECT_EQ(outcome.status, exit_status::kFailed) << program.name;
    EXPECT_EQ(outcome.output, "");
  }
}

TEST(AgendaProgram, UsageErrorsEndWithStatusTwoAndNoOutput) {
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    std::string complaint;
  };
  // The counts 0 and 3661 lie just outside the two ends of the range. The tavrin dates take
  // different ways to a refusal: "april 31" is read as a day and then fails the calendar check,
  // 2/30/2026 fails as a numeric date, and 2026-02-30 is refused in the ISO form. Given alone,
  // --json must be answered by naming the option it needs.
  const Case cases[] = {
      {"pelmark", {"--agenda=0"}, "the number of days is 1 to 3660"},
      {"tavrin", {"--agenda=3661"}, "the number of days is 1 to 3660"},
      {"pelmark", {"--json"}, "--agenda"},
      {"pelmark", {"--agenda", "2/30/2026"}, "\"2/30/2026\" is not a date"},
      {"pelmark", {"--agenda", "next", "week"}, "\"next week\" is not a date"},
      {"tavrin", {"--agenda", "april", "31"}, "no day of the calendar"},
      {"tavrin", {"--agenda", "2/30/2026"}, "\"2/30/2026\" is no date"},
      {"tavrin", {"--agenda", "2026-02-30"}, "\"2026-02-30\" is not a date"},
      // A bare number could be days or a day: the option's own form for days is named.
      {"pelmark", {"--agenda", "7"}, "'--agenda=7'"},
      {"tavrin", {"--agenda", "7"}, "'--agenda=7'"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // A good reminder file is in place, so the refusal can come only from the command line.
    writeFile(c.program == "pelmark" ? "tolva" : "things", kReminders);
    const PipedRun outcome = runAgenda(c.program, c.arguments);
    EXPECT_EQ(outcome.status, exit_status::kNotRun) << c.complaint;
    EXPECT_EQ(outcome.output, "") << c.complaint;
    // Only a part of the message is compared, so the wording around it may change without breaking
    // the case.
    EXPECT_TRUE(holds(outcome.errors, c.complaint)) << outcome.errors;
  }
}

}  // namespace
}  // namespace pel::testing
