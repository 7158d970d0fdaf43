/*
 * Checks, without starting a program, how a command line is parsed and how the parsed result is
 * answered. Tables of words go through optionsOf() into CommandOptions, whose request, values,
 * usage problem and remaining words are compared with the row. answerFor() carries the result one
 * step further, into answerCommandOptions(), and collects the status and both output streams in an
 * Answer. The last tests look at the help text itself, its layout first and then what differs
 * between the two programs.
 */
#include "core/command_line/command_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "core/errors/exit_status.h"
#include "programs/program_descriptions.h"
#include "tests/support/text_lines.h"

namespace pel {
namespace {

using Request = CommandOptions::Request;
using testing::linesOf;

// The vector is gone when this returns, so the CommandOptions must not point into its array. The
// texts may be pointed at, because the callers pass string literals. There is no null after the
// last word, unlike in main's argv, so the parser has to stop at argc.
CommandOptions optionsOf(std::vector<const char*> words) {
  return CommandOptions(static_cast<int>(words.size()), words.data());
}

// The option a usage problem names as unknown ("unrecognized option '--x'", maybe with what it
// may have meant), or "" for any other problem and for none.
std::string refusedIn(const std::string& problem) {
  const std::string opening = "unrecognized option '";
  if (!problem.starts_with(opening)) return "";
  // The opening is 21 characters long. In "unrecognized option '--hel'; ..." the closing quote is
  // found at 26, so 26 - 21 = 5 characters are taken: "--hel". An option that itself holds a quote
  // would be cut short there.
  return problem.substr(opening.size(), problem.find('\'', opening.size()) - opening.size());
}

// Starts at 1 to skip the program's name, so the result is just what is left for the program to
// read as a date.
std::vector<std::string> wordsOf(const CommandOptions& options) {
  std::vector<std::string> words;
  for (int i = 1; i < options.argc(); ++i) words.emplace_back(options.argv()[i]);
  return words;
}

TEST(CommandOptions, SplitsOptionsFromTheWordsOfTheDate) {
  struct Case {
    std::vector<const char*> argv;
    Request request;
    // Empty also for usage problems of another kind, so it proves nothing without `request` beside
    // it.
    std::string refused;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {{"pelmark"}, Request::run, "", {}},
      {{"pelmark", "12/25/1990"}, Request::run, "", {"12/25/1990"}},
      {{"tavrin", "march", "15,", "1991"}, Request::run, "", {"march", "15,", "1991"}},
      {{"pelmark", "--help"}, Request::help, "", {}},
      {{"tavrin", "--version"}, Request::version, "", {}},
      {{"pelmark", "11/5", "--help"}, Request::help, "", {"11/5"}},
      // The first option decides.
      {{"pelmark", "--version", "--help"}, Request::version, "", {}},
      {{"pelmark", "--help", "--bogus"}, Request::help, "", {}},
      {{"pelmark", "--bogus", "--help"}, Request::usageError, "--bogus", {}},
      // Only exact names count; no abbreviations, no values.
      {{"pelmark", "--hel"}, Request::usageError, "--hel", {}},
      {{"pelmark", "--help=all"}, Request::usageError, "--help=all", {}},
      {{"tavrin", "--HELP"}, Request::usageError, "--HELP", {}},
      {{"tavrin", "---"}, Request::usageError, "---", {}},
      // A dash and a digit, or a dash alone, is a date word: the programs judge it themselves.
      // A dash and a letter is an option, and one neither program knows is refused.
      {{"pelmark", "-5"}, Request::run, "", {"-5"}},
      {{"tavrin", "-h"}, Request::help, "", {}},
      {{"tavrin", "-H"}, Request::usageError, "-H", {}},
      {{"pelmark", "-help"}, Request::usageError, "-help", {}},
      {{"pelmark", "-v"}, Request::usageError, "-v", {}},
      {{"tavrin", "-"}, Request::run, "", {"-"}},
      // After "--" everything is a word, options included.
      {{"tavrin", "--", "--help"}, Request::run, "", {"--help"}},
      {{"pelmark", "--", "11/5/1990", "--"}, Request::run, "", {"11/5/1990", "--"}},
      {{"tavrin", "T", "--"}, Request::run, "", {"T"}},
      {{"tavrin", ""}, Request::run, "", {""}},
  };
  for (const Case& c : cases) {
    const CommandOptions options = optionsOf(c.argv);
    // The words are copied into strings because gtest prints a const char* with its address as
    // well. The leading :: is needed, since plain `testing` inside pel means pel::testing.
    SCOPED_TRACE(::testing::PrintToString(std::vector<std::string>(c.argv.begin(), c.argv.end())));
    EXPECT_EQ(options.request(), c.request);
    // Comparing just the option's name keeps suggestions such as "did you mean" out of this table.
    // The full wording is compared in RefusesExchangesThatMakeNoSense.
    EXPECT_EQ(refusedIn(options.usageProblem()), c.refused) << options.usageProblem();
    EXPECT_EQ(wordsOf(options), c.words);
  }
}

// The rows pin down where a value may stand. --export-ics takes the next word if there is one that
// is no option, and otherwise falls back to "-". --import-ics and --sync accept their value as the
// next word, while --agenda reads its number after "=", so "--agenda=7 11/5/1990" gives 7 days and
// one date word.
TEST(CommandOptions, ReadsTheExchangesAndTheirValues) {
  struct Case {
    std::vector<const char*> argv;
    Request request;
    std::string path;
    // Stays 1 wherever no number is given, even when the request is not an agenda.
    int days;
    bool json;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {{"pelmark", "--export-ics"}, Request::exportIcs, "-", 1, false, {}},
      {{"pelmark", "--export-ics", "out.ics"}, Request::exportIcs, "out.ics", 1, false, {}},
      {{"pelmark", "--export-ics", "-"}, Request::exportIcs, "-", 1, false, {}},
      {{"pelmark", "--export-ics=my file.ics"}, Request::exportIcs, "my file.ics", 1, false, {}},
      {{"tavrin", "--import-ics", "in.ics"}, Request::importIcs, "in.ics", 1, false, {}},
      {{"tavrin", "--import-ics", "-"}, Request::importIcs, "-", 1, false, {}},
      // A required value is the next word, even one that looks like an option.
      {{"tavrin", "--import-ics", "--odd-name.ics"}, Request::importIcs, "--odd-name.ics", 1, false, {}},
      {{"pelmark", "--sync", "cal"}, Request::sync, "cal", 1, false, {}},
      {{"pelmark", "--sync=cal"}, Request::sync, "cal", 1, false, {}},
      {{"pelmark", "--agenda"}, Request::agenda, "", 1, false, {}},
      {{"pelmark", "--agenda=7", "11/5/1990"}, Request::agenda, "", 7, false, {"11/5/1990"}},
      {{"tavrin", "--agenda=3660", "--json", "march", "15,", "1991"},
       Request::agenda,
       "",
       3660,
       true,
       {"march", "15,", "1991"}},
      {{"tavrin", "--json", "--agenda", "--", "-5"}, Request::agenda, "", 1, true, {"-5"}},
      // Help still wins over an exchange.
      {{"pelmark", "--agenda", "--help"}, Request::help, "", 1, false, {}},
      // The export's optional FILE is no option word.
      {{"pelmark", "--export-ics", "-f", "mine"}, Request::exportIcs, "-", 1, false, {}},
      // A date of digits alone after "--" is the agenda's date.
      {{"tavrin", "--agenda", "--", "15"}, Request::agenda, "", 1, false, {"15"}},
  };
  for (const Case& c : cases) {
    const CommandOptions options = optionsOf(c.argv);
    SCOPED_TRACE(::testing::PrintToString(std::vector<std::string>(c.argv.begin(), c.argv.end())));
    EXPECT_EQ(options.request(), c.request) << options.usageProblem();
    EXPECT_EQ(options.exchangePath(), c.path);
    EXPECT_EQ(options.agendaDays(), c.days);
    EXPECT_EQ(options.json(), c.json);
    EXPECT_EQ(wordsOf(options), c.words);
  }
}

// The whole message is compared, so a change of wording has to be made here too. For the days, 0
// and 3661 lie just outside the range, "+5" shows that a sign is refused, and 99999999999 does not
// fit a 32-bit int and must be refused rather than wrapped. In "--sync a b" the folder is "a",
// which leaves "b" as a date word that a sync cannot take.
TEST(CommandOptions, RefusesExchangesThatMakeNoSense) {
  const std::pair<std::vector<const char*>, std::string> cases[] = {
      {{"tavrin", "--import-ics"}, "option '--import-ics' needs a FILE (- for standard input)"},
      {{"pelmark", "--sync"}, "option '--sync' needs a folder DIR"},
      {{"pelmark", "--sync="}, "option '--sync' needs a value after '='"},
      {{"pelmark", "--sync", "a", "b"}, "option '--sync' takes no date"},
      {{"pelmark", "11/5/1990", "--export-ics", "x.ics"}, "option '--export-ics' takes no date"},
      {{"pelmark", "--export-ics", "--import-ics", "x"},
       "options '--export-ics' and '--import-ics' cannot be used together"},
      {{"pelmark", "--agenda", "--agenda=2"}, "option '--agenda' is given twice"},
      {{"pelmark", "--json"}, "option '--json' goes only with '--agenda' or '--search'"},
      {{"pelmark", "--json", "--export-ics"}, "option '--json' goes only with '--agenda' or '--search'"},
      {{"pelmark", "--agenda=0"}, "'--agenda=0': the number of days is 1 to 3660"},
      {{"pelmark", "--agenda=3661"}, "'--agenda=3661': the number of days is 1 to 3660"},
      {{"pelmark", "--agenda=+5"}, "'--agenda=+5': the number of days is 1 to 3660"},
      {{"pelmark", "--agenda=99999999999"}, "'--agenda=99999999999': the number of days is 1 to 3660"},
      {{"pelmark", "--agenda="}, "'--agenda=': the number of days is 1 to 3660"},
      {{"pelmark", "--agenda", "--bogus"}, "unrecognized option '--bogus'"},
      // A typo is refused, naming what it most likely meant.
      {{"pelmark", "-v"}, "unrecognized option '-v'; did you mean '--version'?"},
      {{"tavrin", "--agenda", "-F", "things"},
       "unrecognized option '-F'; did you mean '-f', '--file' or '--force-delete'?"},
      {{"pelmark", "--agneda"}, "unrecognized option '--agneda'; did you mean '--agenda'?"},
      {{"pelmark", "--serch=bob"}, "unrecognized option '--serch=bob'; did you mean '--search'?"},
      {{"pelmark", "--xyz"}, "unrecognized option '--xyz'"},
      // Given twice is said so, whichever option it is.
      {{"pelmark", "--agenda", "--json", "--json"}, "option '--json' is given twice"},
      {{"pelmark", "--add=a", "--add", "b"}, "option '--add' is given twice"},
      // The command line's own modes and what goes with them.
      {{"pelmark", "--add"}, "option '--add' needs the reminder's TEXT"},
      {{"pelmark", "--add=x", "--every=fortnight"}, "'--every=fortnight': the reminder recurs every day, week, month or year"},
      {{"pelmark", "--every=week"}, "option '--every' goes only with '--add'"},
      {{"pelmark", "--search"}, "option '--search' needs a TEXT to look for"},
      {{"pelmark", "--edit=vi"}, "option '--edit' takes no value"},
      {{"pelmark", "--edit", "tomorrow"}, "option '--edit' takes no date"},
      {{"pelmark", "--add=x", "--search=y"}, "options '--add' and '--search' cannot be used together"},
      // A bare number after --agenda could mean days or a day: the words for days are named.
      {{"pelmark", "--agenda", "7"},
       "'--agenda 7': write '--agenda=7' for 7 days, or put a date of digits alone after '--'"},
      {{"tavrin", "--json", "--agenda", "15"},
       "'--agenda 15': write '--agenda=15' for 15 days, or put a date of digits alone after '--'"},
      {{"pelmark", "-f"}, "option '-f' needs a reminder FILE"},
      {{"tavrin", "--file"}, "option '--file' needs a reminder FILE"},
      {{"tavrin", "--file", ""}, "option '--file' needs a reminder FILE"},
      {{"tavrin", "--file="}, "option '--file' needs a reminder FILE"},
  };
  for (const auto& [argv, problem] : cases) {
    const CommandOptions options = optionsOf(argv);
    SCOPED_TRACE(::testing::PrintToString(std::vector<std::string>(argv.begin(), argv.end())));
    EXPECT_EQ(options.request(), Request::usageError);
    EXPECT_EQ(options.usageProblem(), problem);
  }
}

// The option and its value must both vanish from the date words, even from between them: "march
// --file 't x' 15" leaves "march" and "15". The file is independent of the request, so it combines
// with a plain run as well as with an exchange.
TEST(CommandOptions, TakesTheReminderFileInEveryMode) {
  struct Case {
    std::vector<const char*> argv;
    Request request;
    std::string file;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {{"pelmark"}, Request::run, "", {}},
      {{"pelmark", "-f", "work/tolva", "11/5"}, Request::run, "work/tolva", {"11/5"}},
      {{"tavrin", "march", "--file", "t x", "15"}, Request::run, "t x", {"march", "15"}},
      {{"tavrin", "--file=/x/things", "--agenda=2"}, Request::agenda, "/x/things", {}},
      // The file is the next word, whatever it looks like.
      {{"pelmark", "-f", "--odd", "--export-ics", "o.ics"}, Request::exportIcs, "--odd", {}},
      {{"pelmark", "--import-ics", "in.ics", "-f", "-"}, Request::importIcs, "-", {}},
      {{"pelmark", "--sync", "cal", "--file", "a"}, Request::sync, "a", {}},
      // The last one named counts, as with most tools.
      {{"pelmark", "-f", "a", "-f", "b"}, Request::run, "b", {}},
      // After "--" it is a date word.
      {{"pelmark", "--", "-f", "x"}, Request::run, "", {"-f", "x"}},
  };
  for (const Case& c : cases) {
    const CommandOptions options = optionsOf(c.argv);
    SCOPED_TRACE(::testing::PrintToString(std::vector<std::string>(c.argv.begin(), c.argv.end())));
    EXPECT_EQ(options.request(), c.request) << options.usageProblem();
    EXPECT_EQ(options.reminderFile(), c.file);
    EXPECT_EQ(wordsOf(options), c.words);
  }
}

// What remains must still look like main's arguments: the name first, "--" taken out, and a null
// after the last word. The count of 3 leaves out the closing null, so the two words left give argc
// 2.
TEST(CommandOptions, KeepsTheArgvFormForTheProgram) {
  const std::vector<const char*> argv{"/usr/bin/tavrin", "--", "t", nullptr};
  const CommandOptions options(3, argv.data());
  // An assertion that stops the test, because the lines below index the array by this count.
  ASSERT_EQ(options.argc(), 2);
  EXPECT_STREQ(options.argv()[0], "/usr/bin/tavrin");
  // Both sides are const char*, so EXPECT_EQ compares the addresses, not the characters.
  EXPECT_EQ(options.argv()[1], argv[2]);  // the caller's text, not a copy
  EXPECT_EQ(options.argv()[2], nullptr);
}

// With a count of 0 the null pointer must never be read. The parser supplies an empty name
// instead, which lets code that uses argv()[0] work without a check of its own.
TEST(CommandOptions, SurvivesAnEmptyArgv) {
  const CommandOptions options(0, nullptr);
  EXPECT_EQ(options.request(), Request::run);
  // A program started without even its own name still gets one to pass on.
  EXPECT_EQ(options.argc(), 1);
  EXPECT_STREQ(options.argv()[0], "");
  EXPECT_EQ(options.argv()[1], nullptr);
}

struct Answer {
  // Holds no value when there was nothing to answer and the program should go on to run; otherwise
  // it is the exit status to end with.
  std::optional<int> status;
  std::string out;
  std::string err;
};

// Both streams start empty on every call, so a test can also demand that nothing was written to
// the other one.
Answer answerFor(std::vector<const char*> argv, const ReminderProgram& command) {
  std::ostringstream out;
  std::ostringstream err;
  Answer answer;
  answer.status = answerCommandOptions(optionsOf(std::move(argv)), command, out, err);
  answer.out = out.str();
  answer.err = err.str();
  return answer;
}

TEST(AnswerCommandOptions, HelpAndVersionGoToStandardOutputWithStatusZero) {
  const Answer help = answerFor({"pelmark", "--help"}, kPelmarkProgram);
  EXPECT_EQ(help.status, exit_status::kSucceeded);
  EXPECT_EQ(help.out, helpText(kPelmarkProgram));
  EXPECT_EQ(help.err, "");

  const Answer version = answerFor({"tavrin", "--version"}, kTavrinProgram);
  EXPECT_EQ(version.status, exit_status::kSucceeded);
  // MatchesRegex has to match the whole text, so an extra line would fail. The digits are left
  // open so that a new version number does not break the test.
  EXPECT_THAT(version.out, ::testing::MatchesRegex("tavrin [0-9]+\\.[0-9]+\\.[0-9]+\n"));
  EXPECT_EQ(version.err, "");
}

TEST(AnswerCommandOptions, RefusedOptionGoesToStandardErrorWithStatusTwo) {
  const Answer answer = answerFor({"tavrin", "--date=today"}, kTavrinProgram);
  EXPECT_EQ(answer.status, exit_status::kNotRun);
  EXPECT_EQ(answer.out, "");
  EXPECT_EQ(answer.err,
            "tavrin: unrecognized option '--date=today'\n"
            "Try 'tavrin --help' for more information.\n");
}

TEST(AnswerCommandOptions, ARefusedOptionIsQuotedWithoutItsControlCharacters) {
  // Printed raw, these bytes would make many terminals change their window title. The expected
  // text shows a control character as a caret and the character 0x40 higher: 0x1b becomes ^[ and
  // 0x07 becomes ^G.
  const Answer answer = answerFor({"pelmark", "--\x1b]0;owned\x07"}, kPelmarkProgram);
  EXPECT_EQ(answer.status, exit_status::kNotRun);
  EXPECT_EQ(answer.err,
            "pelmark: unrecognized option '--^[]0;owned^G'\n"
            "Try 'pelmark --help' for more information.\n");
}

TEST(AnswerCommandOptions, ARunIsLeftToTheProgram) {
  const Answer answer = answerFor({"pelmark", "11/5/1990"}, kPelmarkProgram);
  EXPECT_EQ(answer.status, std::nullopt);
  EXPECT_EQ(answer.out, "");
  EXPECT_EQ(answer.err, "");
}

// Standard output on a full disk: every write fails.
class FullDisk : public std::streambuf {
 protected:
  // No buffer is set, so a single character lands here and a block of text lands in xsputn. Both
  // must fail, or output written the other way would seem to succeed.
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(AnswerCommandOptions, AHelpThatCannotBeWrittenIsAFailure) {
  for (const char* option : {"--help", "--version"}) {
    FullDisk disk;
    std::ostream out(&disk);
    std::ostringstream err;
    const std::vector<const char*> argv{"pelmark", option};
    // The failure has its own status, different from the one for a refused option, and is reported
    // on the stream that still works.
    EXPECT_EQ(answerCommandOptions(optionsOf(argv), kPelmarkProgram, out, err), exit_status::kFailed)
        << option;
    EXPECT_EQ(err.str(), "pelmark: write error\n") << option;
  }
}

TEST(HelpText, OpensWithTheUsageAndFitsAnEightyColumnTerminal) {
  for (const ReminderProgram* command : {&kPelmarkProgram, &kTavrinProgram}) {
    const std::string name(command->name);
    const std::string text = helpText(*command);
    SCOPED_TRACE(name);
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[0], "Usage: " + name + " [-f FILE] [DATE]");
    EXPECT_EQ(lines[10], "       " + name + " -h | --help | --version");
    EXPECT_EQ(lines[11], "");
    EXPECT_EQ(text.back(), '\n');
    // Three newlines in a row would be two blank lines together.
    EXPECT_EQ(text.find("\n\n\n"), std::string::npos) << text;
    for (const std::string& line : lines) {
      // size() counts bytes, which equals columns as long as the help is plain ASCII.
      EXPECT_LE(line.size(), 80u) << line;
      EXPECT_TRUE(line.empty() || line.back() != ' ') << '"' << line << '"';
    }
    // Kept in a named string so that the c_str() in the list below stays valid for the whole loop.
    const std::string variable(command->fileVariable);
    // The spaces are part of the match: the leading ones tie an option to the start of its entry,
    // and the trailing one keeps a longer name from passing for it.
    for (const char* part :
         {"  -h, --help ", "  --version ", "  --agenda[=N] ", "  --json ", "  --export-ics ",
          "  --import-ics ", "  --sync ", "  -f, --file FILE ", variable.c_str(), "Exit status: 0 ", "(1)",
          "  --notify ", "  --before=MIN ", "  --morning=HH:MM|off ", "  --notify-command=PROGRAM", "  --where ",
          "~/.config/pelmark/config", "  --add=TEXT ", "  --every=KIND ", "  --search=TEXT ", "  --edit ", "tomorrow",
          "  --print=FILE ", "  --months=N ", "  --year ", "  --paper=KIND "}) {
      EXPECT_NE(text.find(part), std::string::npos) << part;
    }
  }
}

// Looks for the file name, sample date and keys that set one program's help apart from the
// other's, which the shared checks above leave out.
TEST(HelpText, NamesEachProgramsFileAndKeys) {
  const std::string pelmark = helpText(kPelmarkProgram);
  for (const char* part : {"tolva", "11/5/1990", "Q quit", "N new date"}) {
    EXPECT_NE(pelmark.find(part), std::string::npos) << part;
  }
  const std::string tavrin = helpText(kTavrinProgram);
  for (const char* part : {"things", "March 15, 1991", "E end", "tavrin < /dev/null"}) {
    EXPECT_NE(tavrin.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace pel
