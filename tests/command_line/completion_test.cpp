/*
 * Runs the bash completion script in a real bash and compares the lines it prints with a table,
 * then has zsh check the syntax of its own completion file. In the bash half, offered() turns the
 * typed words into one bash command line and returns its output, and the table test calls it once
 * per case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/support/process_run.h"

// The shell completion the package installs, asked as bash asks it: the words typed so far,
// the one being completed, and what it offers.
namespace pel::testing {
namespace {

const std::string kScript = std::string(PEL_TEST_FOLDER) + "/../../packaging/completion/pelmark.bash";

// The last word is the one being completed, so {"pelmark", "--ev"} gives COMP_CWORD=1. `words`
// must hold at least the program name, because front() picks the function to call.
std::string offered(const std::vector<std::string>& words) {
  std::string array;
  for (const std::string& word : words) array += quoted(word) + " ";
  const std::string function = words.front() == "pelmark-sync" ? "_pelmark_sync" : "_pelmark";
  // compopt becomes a do-nothing function because the builtin fails outside a live completion. An
  // empty COMPREPLY still makes printf write one newline, so "no offers" reads as "\n", not "".
  const ToolRun run = runTool({"bash", "-c",
                               "compopt() { :; }; source " + quoted(kScript) + "; COMP_WORDS=(" + array +
                                   "); COMP_CWORD=" + std::to_string(words.size() - 1) + "; " + function +
                                   "; printf '%s\\n' \"${COMPREPLY[@]}\""});
  EXPECT_EQ(run.status, exit_status::kSucceeded) << run.output;
  return run.output;
}

TEST(Completion, OffersTheOptionsTheirValuesAndTheDateWords) {
  struct Case {
    std::vector<std::string> words;
    std::string offered;
  };
  const Case cases[] = {
      {{"pelmark", "--ev"}, "--every=\n"},
      {{"pelmark", "--add=x", "--every=w"}, "--every=week\n"},
      {{"pelmark", "--every="}, "--every=day\n--every=week\n--every=month\n--every=year\n"},
      {{"tavrin", "--every="}, "--every=week\n--every=month\n--every=year\n"},
      {{"tavrin", "--agenda", "tom"}, "tomorrow\n"},
      {{"pelmark", "--se"}, "--search=\n"},
      {{"pelmark", "--ed"}, "--edit\n"},
      {{"pelmark", "--print=x.pdf", "--paper="}, "--paper=a4\n--paper=letter\n"},
      {{"pelmark-sync", "--t"}, "--tavrin\n"},
      {{"pelmark-sync", "--f"}, "--file\n--force-delete\n"},
      {{"pelmark-sync", "--v"}, "--verbose\n--version\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(offered(c.words), c.offered) << c.words.back();
}

TEST(Completion, TheZshFunctionParses) {
  if (!toolAvailable("zsh")) GTEST_SKIP() << "zsh is not installed (tools/install-test-deps installs it)";
  // With -n zsh reads the file without executing it, so this catches syntax errors and says
  // nothing about what is offered.
  const ToolRun run =
      runTool({"zsh", "-n", std::string(PEL_TEST_FOLDER) + "/../../packaging/completion/_pelmark"});
  EXPECT_EQ(run.status, exit_status::kSucceeded) << run.output;
}

}  // namespace
}  // namespace pel::testing
