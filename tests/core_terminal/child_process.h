#pragma once

#include <functional>
#include <string>

#include "core/console/console.h"

namespace pel::testing {

// How a child process ended: its exit status, or 128 + the signal that killed it (as a shell
// reports it).
struct ChildRun {
  int status = -1;
  bool signalled = false;
  std::string output;  // standard output (and, on a terminal, everything the child wrote)
  std::string errors;  // standard error when it is a pipe of its own
};

// Runs `program` through runConsoleProgram in a child whose standard input is a pipe fed with
// `input` and whose standard output and error are pipes. With `closeOutputFirst` the output
// pipe is closed before any input is sent, so the child's writes to it fail.
ChildRun runPiped(const std::string& input, const std::function<void(Console&)>& program,
                  bool closeOutputFirst = false);

// A child whose standard input and error are a pseudo-terminal and whose standard output is a
// pipe (`output`); what it writes on the terminal is `errors`.
ChildRun runWithOutputElsewhere(const std::function<void(Console&)>& program);

// A child on a pseudo-terminal of 80x25 with TERM set to `term` (unset when empty): `drive` gets the
// terminal's master side and the child's pid once `program` has painted `ready`, then the rest of what the
// child writes is read until it ends.
struct TerminalRun : ChildRun {
  bool terminalRestored = false;  // the terminal is back in canonical mode with echo
};
TerminalRun runOnTerminal(const std::string& term, const std::function<void(Console&)>& program,
                          const std::string& ready, const std::function<void(int master, int pid)>& drive);

// Blocks until `text` has appeared in what `fd` delivers (appending all to `seen`); false when
// the stream ends first or nothing arrives for several seconds.
bool readUntil(int fd, std::string& seen, const std::string& text);

}  // namespace pel::testing
