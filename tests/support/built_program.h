#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/process_run.h"
#include "tests/support/tmux_terminal.h"

namespace pel::testing {

// Runs one of the built programs ("pelmark", "tavrin") in the current directory on `today`
// (kRealClock for the clock the tests run on), with `keys` as its whole standard input.
inline PipedRun runBuiltProgram(const std::string& name, std::vector<std::string> arguments,
                                std::string keys = "", std::string today = kFixedToday) {
  PipedProgram run;
  run.program = programPath(name);
  run.arguments = std::move(arguments);
  run.keys = std::move(keys);
  run.today = std::move(today);
  return runPipedProgram(run);
}

// The reminder file a built program works on by default.
inline std::string reminderFileOf(std::string_view program) {
  return program == "pelmark" ? "tolva" : "things";
}

// Whether a run's output or errors hold `part` somewhere.
inline bool holds(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace pel::testing
