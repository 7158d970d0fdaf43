/*
 * Drives the two programs in a terminal and disturbs them while they wait for input. One
 * parameterized test walks each program to a prompt, sends an ending signal there, then checks the
 * exit status, the terminal modes and the folder. The resize tests shrink the window below 80x25,
 * or start below it, and check that the screen returns and still takes keys. Each step waits for
 * expected text before acting, so that keys, signals and resizes arrive in a known state.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/support/terminal_test.h"

namespace pel::e2e {
namespace {

constexpr const char* kTolva = "0301 2026 Past\r\n0210 2026 Also past\r\n0015 MONT Water plants\r\n";
constexpr const char* kThings = "0315 2026 Dentist\r\n0316 2026 Pay rent\r\n0015 MONT Water plants\r\n";
constexpr const char* kTooSmall = "Terminal is smaller than 80x25: enlarge it";

// Looks in the current folder, where the tests write their reminder files. The lock check has to
// come first, because `.tolva.lock` also begins with `.tolva.` and would be counted.
std::vector<std::string> temporaryFiles() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    // The writers' lock files stay; they are no leftovers.
    if (name.ends_with(".lock")) continue;
    if (name.starts_with(".tolva.") || name.starts_with(".things.")) names.push_back(name);
  }
  return names;
}

struct WaitingPrompt {
  std::string name;
  std::string program;
  std::string file;
  std::string content;
  // Pressed at the program's opening screen, before any of the steps.
  std::string firstKey;
  std::vector<Step> steps;  // up to the prompt that is left waiting
  std::string waiting;      // the prompt's text
};

class SignalWhilePrompting : public TerminalTest, public ::testing::WithParamInterface<int> {};

// A signal that ends the program while a prompt waits: the terminal gets its modes back, the
// status says the program did not end normally, and no reminder file is changed, even when
// an answer already given was about to change it.
TEST_P(SignalWhilePrompting, RestoresTheTerminalAndLeavesTheFilesAlone) {
  const int signalNumber = GetParam();
  const std::vector<WaitingPrompt> prompts = {
      {"calendar add, line composed",
       "pelmark",
       "tolva",
       kTolva,
       "A",
       {{"What do you want to be reminded of", "Dentist"}},
       "OK? "},
      {"calendar purge, a line already marked",
       "pelmark",
       "tolva",
       kTolva,
       "P",
       {{"To purge Periodic", ""}, {"To edit any line", ""}, {"0301 2026 Past", "y"}},
       "0210 2026 Also past"},
      {"calendar date prompt", "pelmark", "tolva", kTolva, "N", {}, "offset ? "},
      {"agenda edit, a line already deleted",
       "tavrin",
       "things",
       kThings,
       "P",
       {{"otherwise quit purge", "E"}, {"0315 2026 Dentist", "D"}},
       "0316 2026 Pay rent"},
      {"agenda date prompt", "tavrin", "things", kThings, "D", {}, "What date do you want ? "},
  };
  for (const WaitingPrompt& prompt : prompts) {
    SCOPED_TRACE(prompt.name);
    writeFile(prompt.file, prompt.content);
    // The rows run one after another in the same folder, so a backup from an earlier row must not
    // be there for the next.
    std::filesystem::remove(prompt.file + ".bak");
    start(prompt.program);
    terminal().waitForText(prompt.program == "pelmark" ? "F,S and A" : "Scan or End");
    terminal().press(prompt.firstKey);
    converse(prompt.steps);
    // Seeing this text means the earlier answers were taken: `0210 2026 Also past` is offered only
    // after `0301 2026 Past` was answered with y.
    terminal().waitForText(prompt.waiting);
    terminal().signal(signalNumber);
    const testing::TerminalExit exit = terminal().waitForExit();
    EXPECT_EQ(exit.status, exit_status::signalled(signalNumber));
    // The spaces matter: stty prints a mode that is off with a leading minus, so `-icanon` does
    // not match ` icanon `.
    EXPECT_NE(exit.stty.find(" icanon "), std::string::npos) << exit.stty;
    EXPECT_NE(exit.stty.find(" echo "), std::string::npos) << exit.stty;
    EXPECT_EQ(readFile(prompt.file), prompt.content);
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhilePrompting, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // These become the test name's suffix and must be unique. A further
                           // signal would fall through to Hangup and needs its own branch.
                           return std::string(info.param == SIGINT    ? "Interrupt"
                                              : info.param == SIGTERM ? "Terminate"
                                                                      : "Hangup");
                         });

class Resize : public TerminalTest {};

TEST_F(Resize, ADialogSurvivesASmallTerminalAndComesBackWhole) {
  writeFile("tolva", kTolva);
  start("pelmark");
  terminal().waitForText("F,S and A");
  terminal().press("A");
  // Kept to compare with the whole screen after the window has been small.
  const CapturedScreen before = terminal().waitForText("What do you want to be reminded of (and what time)?");
  terminal().resize(60, 20);
  terminal().waitForText(kTooSmall);
  terminal().resize(80, 25);
  const CapturedScreen after = terminal().waitForScreen(before.text());
  EXPECT_EQ(after.text(), before.text());
  terminal().typeLine("Back again");
  terminal().waitForText("OK? ");
  // One column short with enough rows: the width alone must bring the notice.
  terminal().resize(79, 25);
  terminal().waitForText(kTooSmall);
  terminal().resize(80, 25);
  // Both conditions are needed, so that a screen still showing the notice is not taken for the
  // dialog.
  terminal().waitUntil([](const CapturedScreen& s) { return !s.contains(kTooSmall) && s.contains("OK? "); },
                       "the dialog again");
  terminal().typeLine("");
  // Waits for the dialog to close before the file is read, since the answer is handled by another
  // process.
  terminal().waitUntil([](const CapturedScreen& s) { return s.row(17).empty(); }, "the dialog closed");
  EXPECT_EQ(readFile("tolva"), std::string(kTolva) + "0315 2026 Back again\r\n");
}

TEST_F(Resize, StartingInASmallTerminalShowsTheScreenOnceItIsLargeEnough) {
  writeFile("things", kThings);
  // Sets its own window size, so that the program meets the small terminal at its very start, not
  // through a resize.
  testing::TerminalProgram run;
  run.program = testing::programPath("tavrin");
  run.columns = 70;
  run.rows = 20;
  start(run);
  terminal().waitForText(kTooSmall);
  terminal().resize(80, 25);
  const CapturedScreen screen = terminal().waitUntil(
      [](const CapturedScreen& s) { return !s.contains(kTooSmall) && s.contains("Scan or End"); },
      "the summary");
  EXPECT_EQ(screen.row(1), "           March, 2026");
  EXPECT_EQ(screen.row(13), " Dentist");
  // The keys work as before.
  terminal().press("e");
  EXPECT_EQ(terminal().waitForExit().status, exit_status::kSucceeded);
}

}  // namespace
}  // namespace pel::e2e
