#pragma once

#include <string>

#include "core/terminal/terminal.h"

// Internals shared by the terminal module's sources.
namespace pel::terminal::detail {

// The "colors" capability of the terminal TERM names, without taking the terminal over: 0 when
// its description has none, -1 when there is no description.
int terminfoColours();

// What the terminfo database holds for `name`, looked up without taking the terminal over.
TerminalDescription describeTerminal(const std::string& name);

}  // namespace pel::terminal::detail
