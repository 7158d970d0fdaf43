#pragma once

#include <string>

namespace pel {

class Console;

// Hands a fixed command line to /bin/sh and prints what it writes (standard output and
// error) through the console, so it lands on the emulated screen and scrolls there. Returns
// when the command ends. A shell that cannot be started is a RuntimeError. Only the
// programs' own fixed commands come here; nothing typed by the user.
void runCommand(Console& console, const std::string& commandLine);

}  // namespace pel
