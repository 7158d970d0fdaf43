#include "core/platform/command_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace pel {
namespace {

using Request = CommandOptions::Request;

CommandOptions optionsOf(std::vector<const char*> words) {
  return CommandOptions(static_cast<int>(words.size()), words.data());
}

std::vector<std::string> wordsOf(const CommandOptions& options) {
  std::vector<std::string> words;
  for (int i = 1; i < options.argc(); ++i) words.emplace_back(options.argv()[i]);
  return words;
}

TEST(CommandOptions, SplitsOptionsFromTheWordsOfTheDate) {
  struct Case {
    std::vector<const char*> argv;
    Request request;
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
      // A single dash is a date word: the programs judge it themselves.
      {{"pelmark", "-5"}, Request::run, "", {"-5"}},
      {{"tavrin", "-h"}, Request::run, "", {"-h"}},
      {{"tavrin", "-"}, Request::run, "", {"-"}},
      // After "--" everything is a word, options included.
      {{"tavrin", "--", "--help"}, Request::run, "", {"--help"}},
      {{"pelmark", "--", "11/5/1990", "--"}, Request::run, "", {"11/5/1990", "--"}},
      {{"tavrin", "T", "--"}, Request::run, "", {"T"}},
      {{"tavrin", ""}, Request::run, "", {""}},
  };
  for (const Case& c : cases) {
    const CommandOptions options = optionsOf(c.argv);
    SCOPED_TRACE(::testing::PrintToString(std::vector<std::string>(c.argv.begin(), c.argv.end())));
    EXPECT_EQ(options.request(), c.request);
    EXPECT_EQ(options.refusedOption(), c.refused);
    EXPECT_EQ(wordsOf(options), c.words);
  }
}

TEST(CommandOptions, KeepsTheArgvFormForTheProgram) {
  const std::vector<const char*> argv{"/usr/bin/tavrin", "--", "t", nullptr};
  const CommandOptions options(3, argv.data());
  ASSERT_EQ(options.argc(), 2);
  EXPECT_STREQ(options.argv()[0], "/usr/bin/tavrin");
  EXPECT_EQ(options.argv()[1], argv[2]);  // the caller's text, not a copy
  EXPECT_EQ(options.argv()[2], nullptr);
}

TEST(CommandOptions, SurvivesAnEmptyArgv) {
  const CommandOptions options(0, nullptr);
  EXPECT_EQ(options.request(), Request::run);
  // A program started without even its own name still gets one to pass on.
  EXPECT_EQ(options.argc(), 1);
  EXPECT_STREQ(options.argv()[0], "");
  EXPECT_EQ(options.argv()[1], nullptr);
}

struct Answer {
  std::optional<int> status;
  std::string out;
  std::string err;
};

Answer answerFor(std::vector<const char*> argv, const CommandDescription& command) {
  std::ostringstream out;
  std::ostringstream err;
  Answer answer;
  answer.status = answerCommandOptions(optionsOf(argv), command, out, err);
  answer.out = out.str();
  answer.err = err.str();
  return answer;
}

TEST(AnswerCommandOptions, HelpAndVersionGoToStandardOutputWithStatusZero) {
  const Answer help = answerFor({"pelmark", "--help"}, pelmarkCommand());
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, helpText(pelmarkCommand()));
  EXPECT_EQ(help.err, "");

  const Answer version = answerFor({"tavrin", "--version"}, tavrinCommand());
  EXPECT_EQ(version.status, 0);
  EXPECT_THAT(version.out, ::testing::MatchesRegex("tavrin [0-9]+\\.[0-9]+\\.[0-9]+\n"));
  EXPECT_EQ(version.err, "");
}

TEST(AnswerCommandOptions, RefusedOptionGoesToStandardErrorWithStatusTwo) {
  const Answer answer = answerFor({"tavrin", "--date=today"}, tavrinCommand());
  EXPECT_EQ(answer.status, 2);
  EXPECT_EQ(answer.out, "");
  EXPECT_EQ(answer.err,
            "tavrin: unrecognized option '--date=today'\n"
            "Try 'tavrin --help' for more information.\n");
}

TEST(AnswerCommandOptions, ARunIsLeftToTheProgram) {
  const Answer answer = answerFor({"pelmark", "11/5/1990"}, pelmarkCommand());
  EXPECT_EQ(answer.status, std::nullopt);
  EXPECT_EQ(answer.out, "");
  EXPECT_EQ(answer.err, "");
}

// Standard output on a full disk: every write fails.
class FullDisk : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(AnswerCommandOptions, AHelpThatCannotBeWrittenIsAFailure) {
  for (const char* option : {"--help", "--version"}) {
    FullDisk disk;
    std::ostream out(&disk);
    std::ostringstream err;
    const std::vector<const char*> argv{"pelmark", option};
    EXPECT_EQ(answerCommandOptions(optionsOf(argv), pelmarkCommand(), out, err), 1) << option;
    EXPECT_EQ(err.str(), "pelmark: write error\n") << option;
  }
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

TEST(HelpText, OpensWithTheUsageAndFitsAnEightyColumnTerminal) {
  for (const CommandDescription* command : {&pelmarkCommand(), &tavrinCommand()}) {
    const std::string name(command->name);
    const std::string text = helpText(*command);
    SCOPED_TRACE(name);
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Usage: " + name + " [DATE]");
    EXPECT_EQ(lines[1], "       " + name + " --help | --version");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find("\n\n\n"), std::string::npos) << text;
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), 80u) << line;
      EXPECT_TRUE(line.empty() || line.back() != ' ') << '"' << line << '"';
    }
    for (const char* part : {"  --help ", "  --version ", "Exit status: 0 ", "(1)"}) {
      EXPECT_NE(text.find(part), std::string::npos) << part;
    }
  }
}

TEST(HelpText, NamesEachProgramsFileAndKeys) {
  const std::string pelmark = helpText(pelmarkCommand());
  for (const char* part : {"tolva", "11/5/1990", "Q quit", "N new date"}) {
    EXPECT_NE(pelmark.find(part), std::string::npos) << part;
  }
  const std::string tavrin = helpText(tavrinCommand());
  for (const char* part : {"things", "March 15, 1991", "E end", "tavrin < /dev/null"}) {
    EXPECT_NE(tavrin.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace pel
