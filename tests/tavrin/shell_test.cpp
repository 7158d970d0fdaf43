/*
 * Runs real shell commands through runCommand and checks what they leave on a console that a
 * scripted backend stands behind. The tests set the cursor, colours or window first, run one or
 * more commands, then read rows, cells and cursor back. They also pin down what a command gets
 * from the program: its working directory, but neither its keys nor its signal settings.
 */
#include "tavrin/shell.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "core/console/console.h"
#include "core/console/scripted_backend.h"
#include "tests/support/temp_dir.h"

namespace pel {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// The screen's 25 rows, trailing blank rows left off, for shorter literals.
std::string shownRows(const Console& console) {
  // A blank row is a second line end in a row, so "done\n\n\n" becomes "done\n" and the last shown
  // row keeps its own.
  std::string text = console.screen().text();
  while (text.size() >= 2 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n') text.pop_back();
  return text;
}

class Shell : public ::testing::Test {
 protected:
  TempDir dir;
  ScriptedBackend backend;
  // Built from backend, so it must be declared after it: members are initialised in declaration
  // order.
  Console console{backend};
};

TEST_F(Shell, OutputAndErrorsLandOnTheScreenLineByLine) {
  console.place(3, 1);
  console.printLine("copy tolva tolva.bak");
  // Tab stops lie at columns 1, 9, 17 and so on. defghijk fills columns 17 to 24, which leaves the
  // cursor on the stop at 25, so the next tab moves on to 33.
  runCommand(console, "printf 'one\\r\\ntwo\\n'; echo oops >&2; printf 'a\\tbc\\tdefghijk\\tl\\n'");
  EXPECT_EQ(shownRows(console),
            "\n"
            "\n"
            "copy tolva tolva.bak\n"
            "one\n"
            "two\n"
            "oops\n"
            "a       bc      defghijk        l\n");
  EXPECT_EQ(console.row(), 8);
  EXPECT_EQ(console.column(), 1);
}

TEST_F(Shell, PrintsInTheCurrentColoursAndLeavesAnUnendedLineOpen) {
  console.setColour(14, 1);
  runCommand(console, "printf 'end'");
  EXPECT_EQ(console.screen().rowText(1), "end");
  EXPECT_EQ(console.screen().at(1, 1), (Cell{U'e', 14, 1}));
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 4);
}

TEST_F(Shell, ATabPastTheLastStopGoesToTheNextRow) {
  console.place(1, 75);
  runCommand(console, "printf '\\tx\\n'");
  EXPECT_EQ(console.screen().rowText(2), "x");
}

TEST_F(Shell, LongOutputScrollsTheWindow) {
  // Nine rows take twelve numbers plus the open row after the last line end, so 1 to 4 scroll out
  // and row 25 stays blank.
  console.setWindow(17, 25);
  runCommand(console, "seq 1 12");
  std::string shown;
  for (int row = 17; row <= 25; ++row) shown += console.screen().rowText(row) + "\n";
  EXPECT_EQ(shown, "5\n6\n7\n8\n9\n10\n11\n12\n\n");
  EXPECT_EQ(console.screen().rowText(16), "");
}

TEST_F(Shell, TheCommandRunsInTheWorkingDirectoryAndItsOutcomeIsNotAnError) {
  writeFile("tolva", "0101 YEAR Happy New Year!!!\r\n");
  runCommand(console, "cp tolva tolva.bak");
  EXPECT_EQ(readFile("tolva.bak"), "0101 YEAR Happy New Year!!!\r\n");
  EXPECT_NO_THROW(runCommand(console, "cp missing missing.bak"));
  EXPECT_NE(console.screen().text().find("missing"), std::string::npos) << console.screen().text();
  EXPECT_NO_THROW(runCommand(console, "exit 3"));
}

TEST_F(Shell, TheCommandReadsNoKeys) {
  backend.type("q\r");
  runCommand(console, "cat; echo done");
  EXPECT_EQ(shownRows(console), "done\n");
  EXPECT_EQ(backend.keysLeft(), 2u);
}

TEST_F(Shell, TheCommandGetsDefaultSignalHandling) {
  // The programs may ignore or block signals for themselves; a command must not inherit
  // that. With SIGPIPE ignored, `yes` would complain about the closed pipe instead of ending.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ::sigaction(SIGPIPE, &ignore, &previous);
  // Ignored signals and the blocked mask both survive fork and exec. Were SIGTERM still blocked,
  // the shell would outlive its own kill and print "survived".
  sigset_t blocked;
  sigset_t previousMask;
  ::sigemptyset(&blocked);
  ::sigaddset(&blocked, SIGTERM);
  ::sigprocmask(SIG_BLOCK, &blocked, &previousMask);

  runCommand(console, "yes | head -n 1; kill -s TERM $$; echo survived");

  ::sigprocmask(SIG_SETMASK, &previousMask, nullptr);
  ::sigaction(SIGPIPE, &previous, nullptr);
  EXPECT_EQ(shownRows(console), "y\n");
}

}  // namespace
}  // namespace pel
