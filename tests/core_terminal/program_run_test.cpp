/*
 * Checks how a console program reads its keys and how its run ends: by return, end of input,
 * exception, signal or std::terminate. Most tests run a small program in a child process, since
 * such a run ends the process, and compare its exit status and exact output. On a terminal they
 * wait for a painted word before sending keys or a signal, so the program is known to be running
 * by then. PipedBackend and chooseTerminal are called directly, without a child. Inside namespace
 * pel, `testing::` means the project's own helpers, so the framework's names need the leading
 * `::`.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <exception>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

#include "core/console/keys.h"
#include "core/errors/exit_status.h"
#include "core/errors/runtime_error.h"
#include "core/terminal/terminal.h"
#include "tests/core_terminal/child_process.h"

namespace pel::terminal {
namespace {

using testing::ChildRun;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

// The screen has 25 rows and a piped run prints them all, so the blank rows below the text appear
// as bare newlines: one printed line leaves 24, two leave 23.
std::string emptyLines(int count) { return std::string(static_cast<std::size_t>(count), '\n'); }

// Keys typed on the terminal's master side, all at once.
void typeOn(int master, std::string_view keys) {
  // ASSERT_EQ needs a function returning void, and its failure leaves only this helper, not the
  // calling test.
  ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

TEST(PipedBackend, DeliversTheDecodedKeysThenReportsTheEnd) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Five keys in nine bytes: a letter, CR LF which counts as one Enter, ESC [ D for the left
  // arrow, a two-byte UTF-8 letter, and a lone ESC that must still arrive as a key although
  // nothing follows it.
  const std::string input = "a\r\n\x1b[D\xc3\xa9\x1b";
  // So few bytes fit in the pipe, so writing before anyone reads does not block; closing the write
  // end then lets the backend meet the end of input.
  ASSERT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(fds[1]);
  PipedBackend backend(fds[0]);
  const Screen screen;
  EXPECT_EQ(backend.waitKey(screen), "a");
  EXPECT_EQ(backend.waitKey(screen), "\r");
  EXPECT_EQ(backend.waitKey(screen), keys::special(keys::kScanLeft));
  EXPECT_EQ(backend.waitKey(screen), "\xc3\xa9");
  EXPECT_EQ(backend.waitKey(screen), "\x1b");
  // Asked twice because the end must last: a later wait has to throw again rather than block or
  // return a key.
  EXPECT_THROW(backend.waitKey(screen), InputEnded);
  EXPECT_THROW(backend.waitKey(screen), InputEnded);
  ::close(fds[0]);
}

// Echoes each key it reads until the input ends.
void echoKeys(Console& console) {
  // The loop after this line has no exit of its own, so readKey has to break it off when the input
  // runs out, and the run must still count as a success.
  console.printLine("Keys:");
  while (true) console.print(console.readKey());
}

TEST(PipedRun, EndsNormallyWhenTheInputEndsAndPrintsTheWholeLastScreen) {
  // ESC [ A is the up arrow, a special key sent between plain letters.
  const ChildRun run = testing::runPiped("xy\x1b[Az", echoKeys);
  EXPECT_EQ(run.status, exit_status::kSucceeded);
  // The special key's zero byte shows as a glyph of the console's own choosing.
  const std::string secondLine = run.output.substr(6, run.output.find('\n', 6) - 6);
  // The second line starts at offset 6 because "Keys:\n" is six characters long; only its two ends
  // are checked, as the glyphs between them are left to the console.
  EXPECT_THAT(secondLine, ::testing::StartsWith("xy"));
  EXPECT_THAT(secondLine, EndsWith("z"));
  EXPECT_THAT(run.output, ::testing::StartsWith("Keys:\n"));
  EXPECT_THAT(run.output, EndsWith(secondLine + "\n" + emptyLines(23)));
  // Output to a pipe is plain text, so no escape sequence may appear in it.
  EXPECT_THAT(run.output, Not(HasSubstr("\x1b[")));
  EXPECT_EQ(run.errors, "");
}

TEST(PipedRun, AProgramThatReturnsEndsWithStatusZero) {
  const ChildRun run = testing::runPiped("", [](Console& console) { console.printLine("Bye"); });
  EXPECT_EQ(run.status, exit_status::kSucceeded);
  EXPECT_EQ(run.output, "Bye\n" + emptyLines(24));
}

TEST(PipedRun, AnErrorPrintsTheLastScreenThenTheMessage) {
  // Built before the fork, so the child throws a copy of the same error whose text the parent
  // expects below.
  const RuntimeError error(error_number::kFileNotFound, "tolva");
  const ChildRun run = testing::runPiped("k", [&](Console& console) {
    console.printLine("Working");
    console.readKey();
    throw error;
  });
  EXPECT_EQ(run.status, exit_status::kFailed);
  EXPECT_EQ(run.output, "Working\n" + emptyLines(24));
  // "demo" is the program name that the helpers pass to runConsoleProgram, and it prefixes each
  // message.
  EXPECT_EQ(run.errors, "demo: " + std::string(error.what()) + "\n");
}

TEST(PipedRun, AnyOtherExceptionEndsWithStatusOne) {
  // A logic_error is not a RuntimeError, yet its text must be reported in the same form.
  const ChildRun run = testing::runPiped("", [](Console&) { throw std::logic_error("broken invariant"); });
  EXPECT_EQ(run.status, exit_status::kFailed);
  EXPECT_EQ(run.errors, "demo: broken invariant\n");
}

TEST(PipedRun, AClosedOutputDoesNotKillTheProgram) {
  const ChildRun run = testing::runPiped(
      "k",
      [](Console& console) {
        // Waiting for a key holds the child back until the input arrives, which runPiped sends
        // only after closing the reading end, so no write below can come too early.
        console.readKey();
        console.printLine("done");
        // Written after the reader went away: must fail quietly, not raise SIGPIPE.
        const ssize_t written = ::write(STDOUT_FILENO, "late\n", 5);
        if (written >= 0) throw std::logic_error("a write to a closed pipe went through");
      },
      true);
  EXPECT_FALSE(run.signalled);
  // The last screen found no reader either: a run whose output was lost says so.
  EXPECT_EQ(run.status, exit_status::kFailed);
  // The logic_error above would also end with kFailed, so this message is what shows that the late
  // write failed and that the lost screen was reported.
  EXPECT_EQ(run.errors, "demo: write error: Broken pipe\n");
}

// A program that shows a highlighted word and waits for keys until it is stopped.
void showAndWait(Console& console) {
  console.print("Calm ");
  // Colour 14 on 1 is bright yellow on blue, which a terminal with bright colours gets as 93;44:
  // the escape codes number the colours in another order than the console does.
  console.setColour(14, 1);
  console.print("Hi");
  console.setColour(7, 0);
  console.printLine();
  // Other keys are ignored; the signal tests never type "q", so there only the signal can end the
  // loop.
  while (console.readKey() != "q") {
  }
}

class TerminalSignals : public ::testing::TestWithParam<int> {};

TEST_P(TerminalSignals, RestoreTheTerminalShowTheScreenAndDieOfTheSignal) {
  const int signalNumber = GetParam();
  // The signal waits until "Hi" is painted, so there is a screen to restore and to show again.
  const testing::TerminalRun run = testing::runOnTerminal("xterm-256color", showAndWait, "Hi",
                                                          [&](int, int pid) { ::kill(pid, signalNumber); });
  // A plain exit could carry the same status number, so this checks that the child truly died of
  // the signal.
  EXPECT_TRUE(run.signalled);
  EXPECT_EQ(run.status, exit_status::signalled(signalNumber));
  EXPECT_TRUE(run.terminalRestored);
  // Leaves the alternate screen, then shows the last screen in its colours.
  EXPECT_THAT(run.output, EndsWith("\x1b[?1049l\x1b[23;0;0tCalm \x1b[0;93;44mHi\x1b[0m\r\n"));
}

// Every signal from outside whose default action ends the program.
INSTANTIATE_TEST_SUITE_P(Fatal, TerminalSignals,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
                                           SIGVTALRM, SIGPROF));

// The same highlighted word looks different after the run according to what TERM allows.
struct NormalEndCase {
  std::string term;
  std::string highlighted;  // how "Hi" is printed after the run
};

// How a case is named in test listings and failures.
void PrintTo(const NormalEndCase& c, std::ostream* os) { *os << "TERM=" << c.term; }

class TerminalNormalEnd : public ::testing::TestWithParam<NormalEndCase> {};

// Both keys are typed in one write: "x" must be passed over and "q" must end the program.
TEST_P(TerminalNormalEnd, LeavesTheTerminalAndPrintsTheLastScreenInItsColourMode) {
  const testing::TerminalRun run = testing::runOnTerminal(GetParam().term, showAndWait, "Hi",
                                                          [](int master, int) { typeOn(master, "xq"); });
  EXPECT_EQ(run.status, exit_status::kSucceeded);
  EXPECT_TRUE(run.terminalRestored);
  EXPECT_THAT(run.output, EndsWith("Calm " + GetParam().highlighted + "\r\n"));
}

// Bright yellow on blue by ability: 93;44 where bright colours exist, bold with 33;44 where there
// are only eight, and bold reverse (1;7) where there is no colour.
INSTANTIATE_TEST_SUITE_P(Terms, TerminalNormalEnd,
                         ::testing::Values(NormalEndCase{"xterm-256color", "\x1b[0;93;44mHi\x1b[0m"},
                                           NormalEndCase{"xterm", "\x1b[0;1;33;44mHi\x1b[0m"},
                                           NormalEndCase{"vt100", "\x1b[0;1;7mHi\x1b[0m"}));

TEST(TerminalRun, AnErrorRestoresTheTerminalBeforeItsMessage) {
  const testing::TerminalRun run = testing::runOnTerminal(
      "xterm",
      [](Console& console) {
        console.printLine("Working");
        console.readKey();
        throw RuntimeError(error_number::kIllegalFunctionCall);
      },
      "Working", [](int master, int) { typeOn(master, "k"); });
  EXPECT_EQ(run.status, exit_status::kFailed);
  EXPECT_TRUE(run.terminalRestored);
  // Standard error is the same terminal here, so the order of screen and message can be checked,
  // which two separate pipes could not show. The message follows "Working" directly, without the
  // blank rows a piped run prints, and newlines come out as CR LF.
  EXPECT_THAT(run.output,
              EndsWith("Working\r\ndemo: " +
                       std::string(RuntimeError(error_number::kIllegalFunctionCall).what()) + "\r\n"));
}

TEST(TerminalRun, TerminateRestoresTheTerminalAndShowsTheLastScreen) {
  const testing::TerminalRun run = testing::runOnTerminal(
      "xterm",
      [](Console& console) {
        console.printLine("Working");
        console.readKey();
        // No exception is in flight here, so a catch around the program cannot do the restoring;
        // it has to happen on the way to abort.
        std::terminate();
      },
      "Working", [](int master, int) { typeOn(master, "k"); });
  EXPECT_EQ(run.status, exit_status::signalled(SIGABRT));
  EXPECT_TRUE(run.terminalRestored);
  // Only a part is matched, because ending through std::terminate may add text of its own after
  // the screen.
  EXPECT_THAT(run.output, HasSubstr("\x1b[?1049l\x1b[23;0;0tWorking\r\n"));
}

// A TERM that names no usable description still gives a working screen, through one that
// every terminal understands; the notice after the run says which and what to set.
class UnusableTerm : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(UnusableTerm, IsDrivenAsAnsiWithANotice) {
  const testing::TerminalRun run = testing::runOnTerminal(
      GetParam().first,
      [](Console& console) {
        console.place(3, 10);
        console.print("Ready");
        console.print(console.readKey());
      },
      "Ready", [](int master, int) { typeOn(master, "z"); });
  EXPECT_EQ(run.status, exit_status::kSucceeded);
  EXPECT_TRUE(run.terminalRestored);
  // ansi places the cursor as ESC [ row ; column H.
  EXPECT_THAT(run.output, HasSubstr("\x1b[3;10HReady"));
  // The screen shown after the run: rows 1 and 2 are empty, nine spaces lead to column 10, and the
  // typed "z" follows the word.
  EXPECT_THAT(run.output, HasSubstr("\r\n\r\n         Readyz\r\n"));
  EXPECT_THAT(run.output, HasSubstr(std::string("demo: ") + GetParam().second +
                                    "; using ansi (try TERM=xterm-256color)\r\n"));
}

// Each pair holds the TERM to use and the start of the notice: no TERM, a name without a
// description, and a description that lacks cursor movement.
INSTANTIATE_TEST_SUITE_P(Terms, UnusableTerm,
                         ::testing::Values(std::pair{"", "TERM is not set"},
                                           std::pair{"no-such-terminal",
                                                     "TERM=no-such-terminal is unknown here"},
                                           std::pair{"dumb", "TERM=dumb cannot move the cursor"}));

TEST(TerminalRun, KeysOnATerminalWithTheScreenElsewhereEndAtOnceWithUsageStatus) {
  bool ran = false;
  const testing::ChildRun run = testing::runWithOutputElsewhere([&ran](Console&) { ran = true; });
  EXPECT_EQ(run.status, exit_status::kNotRun);
  EXPECT_EQ(run.output, "");
  // Standard error is still the terminal, so the advice arrives through the master, with CR LF
  // line ends.
  EXPECT_THAT(run.errors,
              HasSubstr("demo: standard output is not a terminal, so the screen cannot be shown\r\n"
                        "demo: for the screen as text, give the keys on standard input:\r\n"
                        "demo:   demo < /dev/null | cat\r\n"));
  EXPECT_FALSE(ran);
}

// One row of the table: what TERM holds (nullopt when unset), which descriptions exist, and the
// name and message that must result. `chosen` is nullopt when nothing usable is left.
struct ChoiceCase {
  const char* name;
  std::optional<std::string_view> term;
  std::vector<std::string> described;  // usable descriptions; "dumb" can be loaded but is not usable
  std::optional<std::string> chosen;
  std::string message;
};

// The framework finds this by argument-dependent lookup, so it has to stay in the namespace of
// ChoiceCase.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class TerminalChoices : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(TerminalChoices, UseTermOrTheFirstFallbackThatLoads) {
  const ChoiceCase& c = GetParam();
  // The lambda takes the place of the system's terminal descriptions, so the result does not
  // depend on what is installed on the machine.
  const TerminalChoice choice = chooseTerminal(c.term, [&c](const std::string& name) {
    // Answered before the list is searched, so "dumb" gives the same result whatever a row
    // describes.
    if (name == "dumb") return TerminalDescription::cannotPlaceCursor;
    return std::find(c.described.begin(), c.described.end(), name) != c.described.end()
               ? TerminalDescription::usable
               : TerminalDescription::missing;
  });
  EXPECT_EQ(choice.name, c.chosen);
  EXPECT_EQ(choice.message, c.message);
}

// Shared by the rows that fall back to ansi; the row that ends at vt100 spells out its own text.
const std::string kTry = "; using ansi (try TERM=xterm-256color)";

// In "unknown_without_ansi", kitty and ansi are both missing, so the search goes on to vt100 and
// the message names that. In "none" every fallback fails, so the message lists them and tells the
// user what to set. The row names become part of the test names, which may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, TerminalChoices,
    ::testing::Values(ChoiceCase{"own", "screen", {"screen", "ansi"}, "screen", ""},
                      ChoiceCase{"unset", std::nullopt, {"ansi"}, "ansi", "TERM is not set" + kTry},
                      ChoiceCase{"empty", "", {"ansi"}, "ansi", "TERM is not set" + kTry},
                      ChoiceCase{"unknown_without_ansi",
                                 "kitty",
                                 {"vt100"},
                                 "vt100",
                                 "TERM=kitty is unknown here; using vt100 (try TERM=xterm-256color)"},
                      ChoiceCase{"dumb", "dumb", {"ansi"}, "ansi", "TERM=dumb cannot move the cursor" + kTry},
                      ChoiceCase{"none",
                                 "kitty",
                                 {},
                                 std::nullopt,
                                 "TERM=kitty is unknown here, and so are ansi, vt100, vt220, xterm\n"
                                 "set TERM to your terminal's name, for instance TERM=xterm-256color"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pel::terminal
