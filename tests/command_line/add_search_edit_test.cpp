/*
 * Starts the built programs with an option or with start-date words and compares output, messages,
 * status and the bytes of the reminder file with what is expected. The programs are given no path,
 * so a test first enters a TempDir and plants the file under the program's default name. The add
 * tests set the option against the dialog, the search tests read one shared list, and the edit
 * tests put a small shell script from editorScript() in the editor's place, so that the test
 * decides what happens to the file while the program waits.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

// The command line's own modes, run through the built programs on the tests' fixed day,
// Sunday 15 March 2026: --add, --search and --edit.
namespace pel::testing {
namespace {

// Planted before a run so that an append can be told from an overwrite: the expected content is
// this line followed by the new one.
const char* const kStart = "0101 YEAR Happy New Year!!!\r\n";

// What the add dialog appends for the answers `keys` on 20 March 2026, and what --add appends
// for the same request: the same bytes, one line each.
TEST(AddOption, WritesTheLineTheDialogWritesForTheSameAnswers) {
  struct Case {
    std::string program;
    std::string dialogKeys;               // after A, up to and including the confirmation
    std::vector<std::string> addOptions;  // beside --add=TEXT and the date
    std::string text;
    std::string line;
  };
  // 20 March 2026 is a Friday, so the option must derive from the date what the dialog is told in
  // answers: 0005 for the week, 0020 for the month, 0320 for the year. A daily line carries 0000
  // whatever the date.
  const Case cases[] = {
      {"pelmark", "Dentist at 3\r\r", {}, "Dentist at 3", "0320 2026 Dentist at 3"},
      {"pelmark", "Call mum, then lunch\r\r", {}, "Call mum, then lunch", "0320 2026 Call mum, then lunch"},
      {"pelmark", "D\rVitamins\r\r", {"--every=day"}, "Vitamins", "0000 DALY Vitamins"},
      {"pelmark", "W\rfri\rChoir at 8\r\r", {"--every=week"}, "Choir at 8", "0005 WEEK Choir at 8"},
      {"pelmark", "M\r20\rWater plants\r\r", {"--every=month"}, "Water plants", "0020 MONT Water plants"},
      {"pelmark", "Y\rmar\r20\rSpring\r\r", {"--every=year"}, "Spring", "0320 YEAR Spring"},
      {"tavrin", "Picnic\r\r", {}, "Picnic", "0320 2026 Picnic"},
      {"tavrin", "W\rfri\rChoir\r\r", {"--every=week"}, "Choir", "0005 WEEK Choir"},
      {"tavrin", "Y\r3\r20\rSpring\r\r", {"--every=year"}, "Spring", "0320 YEAR Spring"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.line);
    const std::string file = reminderFileOf(c.program);
    std::string byDialog;
    {
      // The inner block ends this folder before the second one is made, so the option starts from
      // an untouched file; only byDialog outlives it.
      TempDir dir;
      writeFile(file, kStart);
      // pelmark wants an Enter after Q before it ends; tavrin ends on E alone.
      const std::string quit = c.program == "pelmark" ? "Q\r" : "E";
      const std::vector<std::string> date =
          c.program == "pelmark" ? std::vector<std::string>{"3/20/2026"} : std::vector<std::string>{"march", "20"};
      const PipedRun run = runBuiltProgram(c.program, date, "A" + c.dialogKeys + quit);
      EXPECT_EQ(run.status, exit_status::kSucceeded) << run.errors;
      byDialog = readFile(file);
    }
    TempDir dir;
    writeFile(file, kStart);
    std::vector<std::string> arguments{"--add=" + c.text};
    arguments.insert(arguments.end(), c.addOptions.begin(), c.addOptions.end());
    arguments.push_back("2026-03-20");
    const PipedRun run = runBuiltProgram(c.program, arguments);
    EXPECT_EQ(run.status, exit_status::kSucceeded) << run.errors;
    // The line is echoed with a bare line feed, while the file gets CR LF.
    EXPECT_EQ(run.output, c.line + "\n");
    EXPECT_EQ(readFile(file), std::string(kStart) + c.line + "\r\n");
    EXPECT_EQ(readFile(file), byDialog);
  }
}

TEST(AddOption, ReadsTheDatesPeopleType) {
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
  };
  // Counted from Sunday 15 March: +7 gives the 22nd, -1 the 14th although it begins like an
  // option, and friday the 20th. With --every=week only the weekday is kept, so tue becomes 0002.
  // A date in the past, such as 1991, is taken as well.
  const Case cases[] = {
      {{"--add=Gym"}, "0315 2026 Gym"},
      {{"--add=Gym", "tomorrow"}, "0316 2026 Gym"},
      {{"--add", "Gym", "+7"}, "0322 2026 Gym"},
      {{"--add=Gym", "-1"}, "0314 2026 Gym"},
      {{"--add=Gym", "friday"}, "0320 2026 Gym"},
      {{"--add=Gym", "--every=week", "tue"}, "0002 WEEK Gym"},
      {{"--add=Gym", "march", "15,", "1991"}, "0315 1991 Gym"},
      {{"--add=Gym", "12/25/2026"}, "1225 2026 Gym"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeFile("tolva", kStart);
    const PipedRun run = runBuiltProgram("pelmark", c.arguments);
    EXPECT_EQ(run.status, exit_status::kSucceeded) << run.errors;
    EXPECT_EQ(readFile("tolva"), std::string(kStart) + c.line + "\r\n") << c.line;
  }
}

TEST(AddOption, RefusesWhatTheDialogCannotWriteAndWritesNothing) {
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    std::string problem;
  };
  // Commas are refused here for monthly and yearly lines, whereas a dated line may hold one, as
  // the dialog test shows. The text of 256 bytes is one longer than the 255 characters the console
  // takes into a typed line. The ranges differ by program, and 2079-01-01 and 1899-12-31 each lie
  // one day outside.
  const Case cases[] = {
      {"pelmark", {"--add=Pay, rent", "--every=month"}, "a comma ends the text on the screens; use ';'"},
      {"pelmark", {"--add=a,b", "--every=year"}, "a comma ends the text on the screens; use ';'"},
      {"pelmark", {"--add="}, "option '--add' needs a value after '='"},
      {"pelmark", {"--add", ""}, "the reminder's text is empty"},
      {"pelmark", {"--add=two\nlines"}, "its text cannot hold a line break"},
      {"pelmark", {"--add=bell\a"}, "control character"},
      {"pelmark", {"--add=" + std::string(256, 'x')}, "the text is 256 bytes long"},
      {"tavrin", {"--add=Vitamins", "--every=day"}, "daily reminders are pelmark's alone"},
      {"pelmark", {"--add=x", "someday"}, "\"someday\" is not a date; write 2027-01-20, 1/20/2027"},
      {"pelmark", {"--add=x", "2027-01-05x"}, "is not a date"},
      {"pelmark", {"--add=x", "0099-12-31"}, "lies outside the days it can compute, 1753-01-01 to 2078-12-31"},
      {"pelmark", {"--add=x", "2079-01-01"}, "lies outside the days it can compute"},
      {"tavrin", {"--add=x", "1899-12-31"}, "lies outside the days it can compute, 1900-01-01 to 9999-12-31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.arguments.front());
    TempDir dir;
    const std::string file = reminderFileOf(c.program);
    writeFile(file, kStart);
    const PipedRun run = runBuiltProgram(c.program, c.arguments);
    EXPECT_EQ(run.status, exit_status::kNotRun);
    // Only a part of the message is compared, so a table entry may give just its telling words.
    EXPECT_TRUE(holds(run.errors, c.problem)) << run.errors;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(readFile(file), kStart);
  }
}

TEST(AddOption, NeedsTheFileAndItsLock) {
  TempDir dir;
  const PipedRun missing = runBuiltProgram("tavrin", {"--add=Gym"});
  EXPECT_NE(missing.status, exit_status::kSucceeded);
  EXPECT_TRUE(holds(missing.errors, "things")) << missing.errors;
  EXPECT_FALSE(std::filesystem::exists("things"));
  writeFile("tolva", kStart);
  ::chmod("tolva", 0444);
  PipedProgram readOnly;
  readOnly.program = programPath("pelmark");
  readOnly.arguments = {"--add=Gym"};
  // Root may write to a file whatever its mode bits say, so the read-only file proves something
  // only when the program runs without that privilege.
  readOnly.unprivileged = true;
  const PipedRun refused = runPipedProgram(readOnly);
  EXPECT_NE(refused.status, exit_status::kSucceeded);
  EXPECT_TRUE(holds(refused.errors, "nothing was written")) << refused.errors;
  EXPECT_EQ(readFile("tolva"), kStart);
}

const char* const kSearched =
    "0101 YEAR Happy New Year!!!\r\n"
    "0704 YEAR Bob's birthday, cake\r\n"
    "0301 2026 Bob's party\r\n"
    "0017 MONT bob: pay back\r\n"
    "0002 WEEK Choir\r\n"
    "0229 YEAR Leap BOB\r\n"
    "0000 DALY Vitamins for Bob\r\n"
    "xx0316 2026 set aside bob\r\n"
    "0401 2026 \xc3\x84rger mit \xc3\xbc\r\n";

TEST(SearchOption, ListsEachFoundReminderWithItsNextDayInDayOrder) {
  TempDir dir;
  writeFile("tolva", kSearched);
  writeFile("things", kSearched);
  // Each kind is placed from 15 March 2026: the daily line on that day, the monthly one on the
  // 17th, the leap day only in 2028. A dated reminder gone by keeps its own day and is marked
  // past. The xx line holds "bob" too, yet must not be listed.
  const PipedRun pelmark = runBuiltProgram("pelmark", {"--search=BOB"});
  EXPECT_EQ(pelmark.status, exit_status::kSucceeded) << pelmark.errors;
  EXPECT_EQ(pelmark.output,
            "2026-03-01 Sun past Bob's party\n"
            "2026-03-15 Sun Vitamins for Bob\n"
            "2026-03-17 Tue bob: pay back\n"
            "2026-07-04 Sat Bob's birthday, cake\n"
            "2028-02-29 Tue Leap BOB\n");
  // tavrin keeps no daily lines: its search never names them.
  const PipedRun tavrin = runBuiltProgram("tavrin", {"--search", "bob", "2026-07-05"});
  EXPECT_EQ(tavrin.status, exit_status::kSucceeded) << tavrin.errors;
  // Counted from 5 July 2026, the birthday of 4 July has just gone by and moves to 2027, and the
  // monthly line moves to 17 July.
  EXPECT_EQ(tavrin.output,
            "2026-03-01 Sun past Bob's party\n"
            "2026-07-17 Fri bob: pay back\n"
            "2027-07-04 Sun Bob's birthday, cake\n"
            "2028-02-29 Tue Leap BOB\n");
  EXPECT_EQ(readFile("tolva"), kSearched) << "the search only reads";
}

TEST(SearchOption, FoldsTheCaseOfAnyLetterAndGivesJson) {
  TempDir dir;
  writeFile("tolva", kSearched);
  // The folding is tried in both directions: the small a-umlaut typed here must find the capital
  // in the file, and the capital U-umlaut the small one.
  const PipedRun found = runBuiltProgram("pelmark", {"--search=\xc3\xa4RGER MIT \xc3\x9c", "--json"},
                                         "", kFixedToday);
  EXPECT_EQ(found.status, exit_status::kSucceeded) << found.errors;
  EXPECT_EQ(found.output,
            "[\n{\"date\": \"2026-04-01\", \"kind\": \"once\", \"past\": false, \"line\": 9, \"text\": "
            "\"\xc3\x84rger mit \xc3\xbc\", \"line_text\": \"\xc3\x84rger mit \xc3\xbc\"}\n]\n");
  const PipedRun none = runBuiltProgram("pelmark", {"--search=nobody", "--json"});
  EXPECT_EQ(none.status, exit_status::kSucceeded);
  // Finding nothing is a success and still gives a valid JSON array.
  EXPECT_EQ(none.output, "[]\n");
  PipedProgram inC;
  inC.program = programPath("pelmark");
  inC.arguments = {"--search=\xc3\xa4rger"};
  // LC_ALL outranks LANG and the other locale variables. Only the date is compared, because the
  // letters themselves are printed according to the locale.
  inC.environment = {"LC_ALL=C"};
  const PipedRun c = runPipedProgram(inC);
  EXPECT_TRUE(holds(c.output, "2026-04-01 Wed")) << c.output << c.errors;
}

// tavrin's screen reads its start date as it always did, and the words its reading finds no
// date in as the command line's grammar reads them (the fixed day is Sunday 15 March 2026).
TEST(TavrinStartDate, TakesTheWordsItsOwnReadingFindsNothingIn) {
  struct Case {
    std::vector<std::string> words;
    std::string day;  // what the summary says of the day
  };
  // 15 March is day 31 + 28 + 15 = 74, so tomorrow is 75 and Friday the 20th is 79. "+1" gives day
  // 60, which is 1 March, and not the day after today as it would with --add. Words that neither
  // reading understands leave the start on day 74.
  const Case cases[] = {
      {{"tomorrow"}, "This is day # 75"},
      {{"friday"}, "This is day # 79"},
      {{"yesterday"}, "This is day # 73"},
      {{"2026-12-31"}, "This is day # 365"},
      // Its own reading stands wherever it finds a date: "+1" names the 1st.
      {{"+1"}, "This is day # 60"},
      {{"march", "20"}, "This is day # 79"},
      {{"T"}, "This is day # 74"},
      {{"nonsense"}, "This is day # 74"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // The file may be empty but must exist, since tavrin's screen stops with an error without it.
    writeFile("things", "");
    const PipedRun run = runBuiltProgram("tavrin", c.words, "E");
    EXPECT_EQ(run.status, exit_status::kSucceeded) << run.errors;
    EXPECT_TRUE(holds(run.output, c.day)) << c.words.front() << "\n" << run.output;
  }
}

// An editor that is a small script: it does to the file what its first argument says.
std::string editorScript(const std::string& name, const std::string& body) {
  // The temporary stream closes the script at the end of this statement. That has to come before
  // the script is run, because Linux refuses to execute a file still open for writing.
  std::ofstream(name) << "#!/bin/sh\n" << body << "\n";
  ::chmod(name.c_str(), 0755);
  // An absolute path starts the script without a search through PATH, which need not contain the
  // temporary folder.
  return std::filesystem::absolute(name).string();
}

TEST(EditOption, RunsTheEditorAfterABackupAndNamesTheLinesThatReadAsNoReminder) {
  TempDir dir;
  writeFile("tolva", kStart);
  const std::string editor =
      editorScript("ed.sh", "printf '0315 2026 Fine\\r\\nnot a reminder\\r\\n0230 2026 No such day\\r\\n' >> \"$1\"");
  PipedProgram edit;
  edit.program = programPath("pelmark");
  edit.arguments = {"--edit"};
  edit.environment = {"VISUAL=", "EDITOR=" + editor};
  const PipedRun run = runPipedProgram(edit);
  // The editor itself succeeds; the status is a failure because lines are left that read as no
  // reminder.
  EXPECT_EQ(run.status, exit_status::kFailed) << run.errors;
  EXPECT_EQ(readFile("tolva.bak"), kStart);
  EXPECT_TRUE(holds(run.output, "tolva:3: ")) << run.output;
  EXPECT_TRUE(holds(run.output, "tolva:4: the date 0230 2026 is no day of the calendar")) << run.output;
  EXPECT_FALSE(holds(run.output, "tolva:2:")) << run.output;
}

// The edit backs the file up while it holds the writers' lock: the earlier backups move up
// under that lock, so a second edit keeps what the first one started from.
TEST(EditOption, EachEditKeepsTheEarlierBackups) {
  TempDir dir;
  writeFile("tolva", kStart);
  PipedProgram edit;
  edit.program = programPath("pelmark");
  edit.arguments = {"--edit"};
  edit.environment = {"VISUAL=",
                      "EDITOR=" + editorScript("ed.sh", "printf '0101 YEAR Added\\r\\n' >> \"$1\"")};
  // An assertion, because the backups checked below mean nothing unless both edits ran.
  ASSERT_EQ(runPipedProgram(edit).status, exit_status::kSucceeded);
  ASSERT_EQ(runPipedProgram(edit).status, exit_status::kSucceeded);
  // The second edit started from the file with one added line, so that is the newest backup, and
  // the untouched start has moved on to .bak.1.
  EXPECT_EQ(readFile("tolva.bak"), std::string(kStart) + "0101 YEAR Added\r\n");
  EXPECT_EQ(readFile("tolva.bak.1"), kStart);
}

TEST(EditOption, AFailingEditorIsToldWithWhereTheBackupIs) {
  TempDir dir;
  writeFile("things", kStart);
  const std::string editor = editorScript("bad.sh", ": > \"$1\"; exit 3");
  PipedProgram edit;
  edit.program = programPath("tavrin");
  edit.arguments = {"--edit"};
  // The value is a command with an argument of its own, so it must be split at the blank; taken
  // whole, it would name no program.
  edit.environment = {"VISUAL=" + editor + " --some-flag"};
  const PipedRun run = runPipedProgram(edit);
  EXPECT_EQ(run.status, exit_status::kFailed);
  EXPECT_TRUE(holds(run.errors, "failed; the file as it was before the edit is in things.bak")) << run.errors;
  EXPECT_EQ(readFile("things.bak"), kStart);
  // The copy keeps program and arguments and changes only the editor, to one that does not exist.
  // A failed start has its own message, apart from that of an editor that ran and returned an
  // error.
  PipedProgram missing = edit;
  missing.environment = {"VISUAL=", "EDITOR=no-such-editor-here"};
  const PipedRun notStarted = runPipedProgram(missing);
  EXPECT_EQ(notStarted.status, exit_status::kFailed);
  EXPECT_TRUE(holds(notStarted.errors, "cannot start the editor no-such-editor-here")) << notStarted.errors;
}

TEST(EditOption, HoldsTheWritersLockWhileTheEditorRuns) {
  TempDir dir;
  writeFile("tolva", kStart);
  // The editor tries an add of its own: the lock is held, so it must be turned away.
  const std::string pelmark = programPath("pelmark");
  // The inner run's messages and status go to files, as the outer program's output would not show
  // them plainly. The script ends with echo, so it returns 0 and the outer edit counts as a
  // success even though the add is refused.
  const std::string editor = editorScript("add.sh", "\"" + pelmark + "\" --add=Inside 2026-03-20 2> add.err; echo $? > add.status");
  PipedProgram edit;
  edit.program = pelmark;
  edit.arguments = {"--edit"};
  edit.environment = {"VISUAL=" + editor};
  const PipedRun run = runPipedProgram(edit);
  EXPECT_EQ(run.status, exit_status::kSucceeded) << run.errors;
  // echo ends the number with a line feed, so a successful add would have left "0\n" here.
  EXPECT_NE(readFile("add.status"), "0\n") << readFile("add.err");
  // The script edits nothing itself, so any difference would come from the inner add getting past
  // the lock.
  EXPECT_EQ(readFile("tolva"), kStart);
}

}  // namespace
}  // namespace pel::testing
