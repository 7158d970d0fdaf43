#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/captured_screen.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_terminal.h"

namespace pel::e2e {

using testing::CapturedScreen;
using testing::CellColours;
using testing::readFile;
using testing::TmuxTerminal;
using testing::writeFile;

// One step of a conversation with a program: wait until the screen shows `prompt`, then type
// `answer` and Enter (or press the key named by `key` instead, when it is set).
struct Step {
  std::string prompt;
  std::string answer;
  std::string key = {};
};

// A fresh directory per test and one real program in a tmux terminal started in it, with
// "today" fixed at 15 March 2026 (a Sunday) unless the test says otherwise.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = testing::missingTerminalTools();
    if (!missing.empty()) GTEST_FAIL() << missing;
  }

  TmuxTerminal& start(const std::string& program, std::vector<std::string> arguments = {}) {
    testing::TerminalProgram run;
    run.program = testing::programPath(program);
    run.arguments = std::move(arguments);
    return start(run);
  }

  TmuxTerminal& start(const testing::TerminalProgram& run) {
    terminal_ = std::make_unique<TmuxTerminal>(dir_.path(), run);
    return *terminal_;
  }

  TmuxTerminal& terminal() { return *terminal_; }

  void converse(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      terminal().waitForText(step.prompt);
      if (!step.key.empty()) {
        terminal().press(step.key);
      } else {
        terminal().typeLine(step.answer);
      }
    }
  }

  // Waits until screen row `row` reads `text` exactly (without trailing blanks).
  CapturedScreen waitForRow(int row, const std::string& text) {
    return terminal().waitUntil([&](const CapturedScreen& screen) { return screen.row(row) == text; },
                                "row " + std::to_string(row) + " as \"" + text + "\"");
  }

  testing::TempDir dir_;
  std::unique_ptr<TmuxTerminal> terminal_;
};

}  // namespace pel::e2e
