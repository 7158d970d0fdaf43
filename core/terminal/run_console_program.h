#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "core/console/console.h"

namespace pel {

// What a program's messages need: its name, which begins each of them ("tavrin: File not
// found: things"), and the lines it may add to the message of an error that ends it (empty for
// none), for instance how to make a missing file.
struct ProgramMessages {
  std::string_view name;
  std::function<std::string(const std::exception&)> advice = {};
};

// Runs a console program on the backend that fits the process: the ncurses terminal when
// standard input and output are terminals, otherwise the non-interactive mode that reads keys
// from standard input and prints the last screen as text when the program ends.
//
// A terminal whose TERM is unset, unknown or cannot place the cursor is driven with a
// description every terminal understands, and a notice says so; when none can be loaded the
// run ends at once with a message saying what to set (status 1). Keys typed on a terminal while
// standard output goes elsewhere would be read blind: the run ends at once with a message on
// how to get the screen as text (status 2).
//
// Ends normally (status 0) when `program` returns or the input ends while it waits. A
// RuntimeError or any other exception ends it with its message on standard error and status
// 1. On every way out the terminal is restored and the last screen stays visible. Returns the
// exit status.
int runConsoleProgram(const ProgramMessages& messages, const std::function<void(Console&)>& program);

}  // namespace pel
