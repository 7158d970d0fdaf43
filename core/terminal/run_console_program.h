#pragma once

#include <functional>

#include "core/console/console.h"

namespace pel {

// Runs a console program on the backend that fits the process: the ncurses terminal when
// standard input and output are terminals, otherwise the non-interactive mode that reads keys
// from standard input and prints the last screen as text when the program ends.
//
// Ends normally (status 0) when `program` returns or the input ends while it waits. A
// RuntimeError or any other exception ends it with its message on standard error and status
// 1. On every way out the terminal is restored and the last screen stays visible. Returns the
// exit status.
int runConsoleProgram(const std::function<void(Console&)>& program);

}  // namespace pel
